// PageDocument: the library's wrapper over the document shown by the hosted browser.
// Attach finds the document window below a window handle and acquires its document;
// ExecuteScript runs script in the document's window.
#pragma once

#include "elements/element_array.h"
#include "elements/element_kinds.h"
#include "page/automation_object.h"
#include "page/element_collection.h"
#include "page/window_system.h"

#include <array>
#include <memory>

namespace zefra {

class PageDocument {
public:
    // A new document with an empty handle, over the given window system.
    explicit PageDocument(WindowSystem& windows);
    virtual ~PageDocument();
    virtual std::unique_ptr<PageDocument> Clone() const;

    // 1 when the document was acquired (and the inventory refreshed), else 0; a failed
    // attach leaves the inventory and the global lists as they were, and the document
    // too when no document window was found.
    virtual int Attach(WindowHandle window);
    // Attach, and where it succeeds ExecuteScript(code) as JavaScript, after the new
    // inventory is taken. Where the backend batches, the script goes to the page in the
    // attach's own exchange and runs only where the document answered there.
    int AttachAndExecute(WindowHandle window, const Text& code);
    // The document window at or below `window` (depth first, siblings in the platform's
    // order, a child's subtree before its next sibling), or kNoWindow.
    virtual WindowHandle FindBrowserWindow(WindowHandle window);
    // 1 and the document in `document` when `window` is a document window that answers
    // within 1000 ms; else 0, with `document` untouched when the window is of another
    // class.
    virtual int AcquireDocument(WindowHandle window, AutomationObject& document);

    // The element inventory. The list operations hand out a new object of their kind
    // loaded with a copy of the array.
    virtual std::unique_ptr<TextFieldElement> GetTextFields();
    virtual std::unique_ptr<ButtonElement> GetButtons();
    // Sorts the document's elements into the arrays: inputs by "type", the rest by tag.
    virtual void EnumerateElements();
    // Empties all thirteen arrays.
    virtual void ResetElementArrays();
    virtual std::unique_ptr<RadioElement> GetRadios();
    virtual std::unique_ptr<CheckBoxElement> GetCheckBoxes();
    virtual std::unique_ptr<TextAreaElement> GetTextAreas();
    virtual std::unique_ptr<LinkElement> GetLinks();
    virtual std::unique_ptr<ImageElement> GetImages();
    virtual std::unique_ptr<SelectElement> GetSelects();
    virtual std::unique_ptr<DivElement> GetDivs();
    virtual std::unique_ptr<HiddenElement> GetHiddenFields();
    virtual std::unique_ptr<TableElement> GetTables();
    virtual std::unique_ptr<SpanElement> GetSpans();
    virtual std::unique_ptr<ListItemElement> GetListItems();

    // Document properties and page helpers.
    // Replaces the page's alert, confirm, prompt and showModalDialog by functions that
    // return at once.
    virtual void SuppressDialogs();
    // The selection's "htmlText" for a mode above 0, else its "Text".
    virtual Text GetSelectionText(int mode = 0);
    virtual Text GetDomain();
    virtual Text GetUrl();
    // Runs `code` in the document's window: JavaScript for 1 (the default), VBScript
    // for any other value. Failures are not reported.
    virtual void ExecuteScript(const Text& code, int language = 1);
    virtual Text GetOuterHtml();
    virtual Text GetOuterText();
    virtual Text GetTitle();
    virtual Text GetCookie();
    virtual void Navigate(const Text& address);
    virtual void SetTitle(const Text& title);
    virtual void SetCookie(const Text& cookie);
    virtual Text GetReferrer();
    virtual Text GetCharset();

    const AutomationObject& document() const { return document_; }
    const ElementCollection& allElements() const { return allElements_; }

private:
    // The inventory's collection and arrays, set aside while an attach takes a new one.
    static constexpr std::size_t kArrayCount = 13;
    struct Inventory;
    void SwapInventory(Inventory& other);
    std::array<ElementArray*, kArrayCount> ElementArrays();
    bool IsDocumentWindow(WindowHandle window);
    // Attach, with a script to run after it (none for nullptr).
    int AttachThen(WindowHandle window, const Text* script);

    WindowSystem* windows_;
    AutomationObject document_;
    ElementCollection allElements_;
    ElementArray buttons_, radios_, checkBoxes_, textFields_, hiddenFields_, images_, tables_,
        selects_, links_, divs_, textAreas_, spans_, listItems_;
};

// How long AcquireDocument waits for the document window's answer.
inline constexpr int kAcquireTimeoutMs = 1000;

} // namespace zefra
