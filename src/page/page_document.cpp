#include "page/page_document.h"

namespace zefra {

PageDocument::PageDocument() : PageDocument(SystemWindowSystem()) {}

PageDocument::PageDocument(WindowSystem& windows) : windows_(&windows) {}

PageDocument::~PageDocument() = default;

std::unique_ptr<PageDocument> PageDocument::Clone() const {
    return std::make_unique<PageDocument>(*this);
}

int PageDocument::Attach(WindowHandle window) {
    const WindowHandle documentWindow = FindBrowserWindow(window);
    const int result = AcquireDocument(documentWindow, document_);
    if (result == 0) {
        return 0;
    }
    RefreshInventory();
    return result;
}

WindowHandle PageDocument::FindBrowserWindow(WindowHandle window) {
    const Text documentClass = windows_->DocumentWindowClass();
    if (windows_->ClassName(window) == documentClass) {
        return window;
    }
    for (WindowHandle child = windows_->NextChild(window, kNoWindow); child != kNoWindow;
         child = windows_->NextChild(window, child)) {
        if (windows_->ClassName(child) == documentClass) {
            return child;
        }
        const WindowHandle found = FindBrowserWindow(child);
        if (found != kNoWindow) {
            return found;
        }
    }
    return kNoWindow;
}

int PageDocument::AcquireDocument(WindowHandle window, AutomationObject& document) {
    if (window == kNoWindow || windows_->ClassName(window) != windows_->DocumentWindowClass()) {
        return 0;
    }
    // The window system answers an empty handle when the document did not answer.
    AutomationObject acquired = windows_->AcquireDocument(window, kAcquireTimeoutMs);
    const bool ok = acquired.HoldsReference();
    document = std::move(acquired);
    return ok ? 1 : 0;
}

void PageDocument::ExecuteScript(const Text& code, int language) {
    const Text languageName = language == 1 ? "JavaScript" : "VBScript";
    AutomationObject window = GetObjectProperty(document_, "parentWindow");
    CallMethod(window, "execScript", {code, languageName});
    window.Clear();
}

void PageDocument::RefreshInventory() {
    // The element inventory and the global element lists are renewed here.
}

} // namespace zefra
