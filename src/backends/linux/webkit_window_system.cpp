/*
 * Maps window handles onto GTK widgets: a handle is a GObject pointer that is checked to be a
 * widget before each use, its class name is its GObject type name, and the child walk follows the
 * widget tree. A web view's document comes from that view's automation, which is made on first
 * request and then kept in a map for reuse.
 */
#include "backends/linux/webkit_window_system.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace zefra::linux_backend {

namespace {

GtkWidget* Widget(WindowHandle window) {
    auto* object = reinterpret_cast<GObject*>(window);
    // The kNoWindow test comes first, so GTK_IS_WIDGET never sees that handle; a handle that is
    // not a widget yields null, and every caller then gives an empty answer.
    return window != kNoWindow && GTK_IS_WIDGET(object) ? GTK_WIDGET(object) : nullptr;
}

} // namespace

Text WebKitWindowSystem::ClassName(WindowHandle window) {
    GtkWidget* widget = Widget(window);
    // Type names are cut to at most 255 characters.
    return widget == nullptr ? Text() : Text(G_OBJECT_TYPE_NAME(widget)).substr(0, 255);
}

WindowHandle WebKitWindowSystem::NextChild(WindowHandle parent, WindowHandle previous) {
    GtkWidget* child = nullptr;
    // With no previous handle the walk starts at the parent's first child; otherwise it moves to
    // the previous child's next sibling, and the end of the walk is a null pointer cast to a
    // handle.
    if (previous == kNoWindow) {
        GtkWidget* widget = Widget(parent);
        child = widget == nullptr ? nullptr : gtk_widget_get_first_child(widget);
    } else {
        GtkWidget* sibling = Widget(previous);
        child = sibling == nullptr ? nullptr : gtk_widget_get_next_sibling(sibling);
    }
    return reinterpret_cast<WindowHandle>(child);
}

Text WebKitWindowSystem::DocumentWindowClass() {
    return g_type_name(WEBKIT_TYPE_WEB_VIEW);
}

AutomationObject WebKitWindowSystem::AcquireDocument(WindowHandle window, int timeoutMs) {
    return DocumentOf(window, [timeoutMs](WebKitAutomation& automation) {
        return automation.AcquireDocument(timeoutMs);
    });
}

AutomationObject WebKitWindowSystem::RequestDocument(WindowHandle window, int timeoutMs) {
    return DocumentOf(window, [timeoutMs](WebKitAutomation& automation) {
        return automation.RequestDocument(timeoutMs);
    });
}

template <typename Ask>
AutomationObject WebKitWindowSystem::DocumentOf(WindowHandle window, Ask ask) {
    GtkWidget* widget = Widget(window);
    if (widget == nullptr || !WEBKIT_IS_WEB_VIEW(widget)) {
        return {};
    }
    WebKitAutomation& automation = AutomationFor(WEBKIT_WEB_VIEW(widget));
    const ObjectId document = ask(automation);
    // A kNoObject answer from the automation becomes an empty AutomationObject.
    return document == kNoObject ? AutomationObject() : AutomationObject(automation, document);
}

WebKitAutomation& WebKitWindowSystem::AutomationFor(WebKitWebView* view) {
    // operator[] inserts an empty pointer for a view not seen before, so each view's automation is
    // made exactly once.
    auto& automation = automations_[view];
    if (!automation) {
        automation = std::make_unique<WebKitAutomation>(view);
    }
    return *automation;
}

} // namespace zefra::linux_backend
