// Windows on Linux are widgets: a handle is the widget, its class name is its type
// name, the child walk follows the widget tree, and the web view is the document
// window, whose document is reached through the automation bridge.
#pragma once

#include "backends/linux/webkit_automation.h"
#include "page/window_system.h"

#include <map>
#include <memory>

namespace zefra::linux_backend {

class WebKitWindowSystem final : public WindowSystem {
public:
    Text ClassName(WindowHandle window) override;
    WindowHandle NextChild(WindowHandle parent, WindowHandle previous) override;
    Text DocumentWindowClass() override;
    AutomationObject AcquireDocument(WindowHandle window, int timeoutMs) override;
    // The page registers its document with the automation's next exchange.
    AutomationObject RequestDocument(WindowHandle window, int timeoutMs) override;

    // The automation of a web view (made on first use; lives as long as this object).
    WebKitAutomation& AutomationFor(WebKitWebView* view);

private:
    // The document of a web view's page as `ask` gets it from the view's automation.
    template <typename Ask>
    AutomationObject DocumentOf(WindowHandle window, Ask ask);

    std::map<WebKitWebView*, std::unique_ptr<WebKitAutomation>> automations_;
};

WebKitWindowSystem& SystemWebKitWindowSystem();

} // namespace zefra::linux_backend
