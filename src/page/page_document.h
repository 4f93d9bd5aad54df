// PageDocument: the library's wrapper over the document shown by the hosted browser.
// Attach finds the document window below a window handle and acquires its document;
// ExecuteScript runs script in the document's window.
#pragma once

#include "page/automation_object.h"
#include "page/window_system.h"

#include <memory>

namespace zefra {

enum class ScriptLanguage { JavaScript = 1, VBScript = 2 };

class PageDocument {
public:
    // A new document with an empty handle, over the platform's window system.
    PageDocument();
    explicit PageDocument(WindowSystem& windows);
    virtual ~PageDocument();
    virtual std::unique_ptr<PageDocument> Clone() const;

    // 1 when the document was acquired (and the inventory refreshed), else 0; a failed
    // attach leaves the document, the inventory and the global lists as they were.
    virtual int Attach(WindowHandle window);
    // The document window at or below `window` (depth first, siblings in the platform's
    // order, a child's subtree before its next sibling), or kNoWindow.
    virtual WindowHandle FindBrowserWindow(WindowHandle window);
    // 1 and the document in `document` when `window` is a document window that answers
    // within 1000 ms; else 0, with `document` untouched when the window is of another
    // class.
    virtual int AcquireDocument(WindowHandle window, AutomationObject& document);

    // Runs `code` in the document's window: JavaScript for 1 (the default), VBScript
    // for any other value. Failures are not reported.
    virtual void ExecuteScript(const Text& code, int language = 1);

    const AutomationObject& document() const { return document_; }

protected:
    // Where each successful Attach refreshes the element inventory and the global
    // element lists.
    virtual void RefreshInventory();

private:
    WindowSystem* windows_;
    AutomationObject document_;
};

// How long AcquireDocument waits for the document window's answer.
inline constexpr int kAcquireTimeoutMs = 1000;

} // namespace zefra
