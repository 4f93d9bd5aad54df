#include "page/page_document.h"

#include "elements/global_lists.h"

#include <string_view>

namespace zefra {

PageDocument::PageDocument(WindowSystem& windows) : windows_(&windows) {}

PageDocument::~PageDocument() = default;

std::unique_ptr<PageDocument> PageDocument::Clone() const {
    return std::make_unique<PageDocument>(*this);
}

namespace {

// Each global takes the document's list of its kind; the old object is destroyed.
void RenewGlobalLists(PageDocument& document) {
    g_Divs = document.GetDivs();
    g_Spans = document.GetSpans();
    g_ListItems = document.GetListItems();
    g_Buttons = document.GetButtons();
    g_Radios = document.GetRadios();
    g_CheckBoxes = document.GetCheckBoxes();
    g_Links = document.GetLinks();
    g_Images = document.GetImages();
    g_TextFields = document.GetTextFields();
    g_TextAreas = document.GetTextAreas();
    g_Selects = document.GetSelects();
}

} // namespace

struct PageDocument::Inventory {
    ElementCollection all;
    std::array<ElementArray, kArrayCount> arrays;
};

void PageDocument::SwapInventory(Inventory& other) {
    std::swap(allElements_, other.all);
    const auto arrays = ElementArrays();
    for (std::size_t k = 0; k < arrays.size(); ++k) {
        std::swap(*arrays[k], other.arrays[k]);
    }
}

std::array<ElementArray*, PageDocument::kArrayCount> PageDocument::ElementArrays() {
    return {&divs_,  &spans_,  &listItems_,  &buttons_, &radios_,       &textAreas_, &checkBoxes_,
            &links_, &images_, &textFields_, &selects_, &hiddenFields_, &tables_};
}

int PageDocument::Attach(WindowHandle window) {
    return AttachThen(window, nullptr);
}

int PageDocument::AttachAndExecute(WindowHandle window, const Text& code) {
    return AttachThen(window, &code);
}

namespace {

// The arguments of the window's "execScript": the code and its language's name.
std::vector<Variant> ScriptArguments(const Text& code, int language) {
    return {code, Text(language == 1 ? "JavaScript" : "VBScript")};
}

} // namespace

int PageDocument::AttachThen(WindowHandle window, const Text* script) {
    const WindowHandle documentWindow = FindBrowserWindow(window);
    if (!IsDocumentWindow(documentWindow)) {
        return 0;
    }
    // Where the backend can, the request for the document travels with the inventory's
    // exchange: the inventory is taken over the requested document and kept only when
    // the document answered; otherwise the earlier one is put back.
    document_ = windows_->RequestDocument(documentWindow, kAcquireTimeoutMs);
    if (!document_.HoldsReference()) {
        return 0;
    }
    AutomationObject scriptWindow;
    bool scriptSent = false;
    if (script != nullptr) {
        scriptWindow = GetObjectProperty(document_, "parentWindow");
        scriptSent = document_.automation()->CallWithNextExchange(scriptWindow.id(), "execScript",
                                                                  ScriptArguments(*script, 1));
    }
    Inventory earlier;
    SwapInventory(earlier);
    EnumerateElements();
    if (!document_.automation()->DocumentFound(document_.id())) {
        SwapInventory(earlier);
        document_.Clear();
        return 0;
    }
    RenewGlobalLists(*this);
    if (script != nullptr && !scriptSent) {
        CallMethod(scriptWindow, "execScript", ScriptArguments(*script, 1));
    }
    return 1;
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

bool PageDocument::IsDocumentWindow(WindowHandle window) {
    return window != kNoWindow && windows_->ClassName(window) == windows_->DocumentWindowClass();
}

int PageDocument::AcquireDocument(WindowHandle window, AutomationObject& document) {
    if (!IsDocumentWindow(window)) {
        return 0;
    }
    // The window system answers an empty handle when the document did not answer.
    AutomationObject acquired = windows_->AcquireDocument(window, kAcquireTimeoutMs);
    const bool ok = acquired.HoldsReference();
    document = std::move(acquired);
    return ok ? 1 : 0;
}

void PageDocument::ExecuteScript(const Text& code, int language) {
    AutomationObject window = GetObjectProperty(document_, "parentWindow");
    CallMethod(window, "execScript", ScriptArguments(code, language));
    window.Clear();
}

namespace {

template <typename Kind>
std::unique_ptr<Kind> ListOf(const ElementArray& array) {
    auto list = std::make_unique<Kind>();
    list->SetList(array);
    return list;
}

} // namespace

std::unique_ptr<TextFieldElement> PageDocument::GetTextFields() {
    return ListOf<TextFieldElement>(textFields_);
}
std::unique_ptr<ButtonElement> PageDocument::GetButtons() {
    return ListOf<ButtonElement>(buttons_);
}
std::unique_ptr<RadioElement> PageDocument::GetRadios() {
    return ListOf<RadioElement>(radios_);
}
std::unique_ptr<CheckBoxElement> PageDocument::GetCheckBoxes() {
    return ListOf<CheckBoxElement>(checkBoxes_);
}
std::unique_ptr<TextAreaElement> PageDocument::GetTextAreas() {
    return ListOf<TextAreaElement>(textAreas_);
}
std::unique_ptr<LinkElement> PageDocument::GetLinks() {
    return ListOf<LinkElement>(links_);
}
std::unique_ptr<ImageElement> PageDocument::GetImages() {
    return ListOf<ImageElement>(images_);
}
std::unique_ptr<SelectElement> PageDocument::GetSelects() {
    return ListOf<SelectElement>(selects_);
}
std::unique_ptr<DivElement> PageDocument::GetDivs() {
    return ListOf<DivElement>(divs_);
}
std::unique_ptr<HiddenElement> PageDocument::GetHiddenFields() {
    return ListOf<HiddenElement>(hiddenFields_);
}
std::unique_ptr<TableElement> PageDocument::GetTables() {
    return ListOf<TableElement>(tables_);
}
std::unique_ptr<SpanElement> PageDocument::GetSpans() {
    return ListOf<SpanElement>(spans_);
}
std::unique_ptr<ListItemElement> PageDocument::GetListItems() {
    return ListOf<ListItemElement>(listItems_);
}

void PageDocument::ResetElementArrays() {
    for (ElementArray* array : ElementArrays()) {
        array->Clear();
    }
}

void PageDocument::EnumerateElements() {
    ResetElementArrays();
    allElements_.Hold(CallObjectMethod(document_, "all"));

    // The inputs' collection and each tag's, in the order they are appended. Their
    // items, and the inputs' types, are found in one exchange; the order in which
    // elements reach the arrays is the inventory's own.
    const std::pair<const char*, ElementArray*> tags[] = {
        {"input", nullptr},        {"image", &images_}, {"img", &images_},
        {"button", &buttons_},     {"table", &tables_}, {"select", &selects_},
        {"textarea", &textAreas_}, {"a", &links_},      {"div", &divs_},
        {"span", &spans_},         {"li", &listItems_},
    };
    constexpr std::size_t kCount = std::size(tags);
    std::vector<ElementCollection> collections(kCount);
    std::vector<ObjectId> handles;
    for (std::size_t k = 0; k < kCount; ++k) {
        collections[k].Hold(allElements_.Tags(tags[k].first));
        handles.push_back(collections[k].handle().id());
    }
    Automation* automation = document_.automation();
    std::vector<CollectionItems> found(kCount);
    if (automation != nullptr) {
        found = automation->ItemsOfEach(handles, {true}, "type");
        found.resize(kCount);
    }
    // Each item's reference is the caller's, adopted here (items come only from an
    // automation). The inputs go first, each to the array its type names; an input of
    // another type is released.
    const std::vector<ObjectId>& inputs = found[0].items;
    const std::vector<Variant>& types = found[0].values;
    const auto arrayFor = [this](const Variant& value) -> ElementArray* {
        const auto* text = std::get_if<Text>(&value);
        const std::string_view type = text != nullptr ? std::string_view(*text) : "";
        if (type == "button" || type == "submit" || type == "reset") {
            return &buttons_;
        }
        if (type == "radio") {
            return &radios_;
        }
        if (type == "checkbox") {
            return &checkBoxes_;
        }
        if (type == "text" || type == "password" || type == "file") {
            return &textFields_;
        }
        if (type == "hidden") {
            return &hiddenFields_;
        }
        return type == "image" ? &images_ : nullptr;
    };
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        AutomationObject input(*automation, inputs[i]);
        if (ElementArray* array = i < types.size() ? arrayFor(types[i]) : nullptr) {
            array->Append(std::move(input));
        }
    }
    for (std::size_t k = 1; k < kCount; ++k) {
        for (const ObjectId id : found[k].items) {
            tags[k].second->Append(AutomationObject(*automation, id));
        }
    }
    // Every handle stands for the element it names now, not at the page's next call: a
    // backend that yields the items lazily resolves them here (where the exchange that
    // found them resolved them, this costs nothing).
    if (automation != nullptr) {
        automation->ResolvePending();
    }
}

void PageDocument::SuppressDialogs() {
    for (const char* script :
         {"function alert(){return;}", "function confirm(){return;}", "function prompt(){return;}",
          "function showModalDialog(){return;}"}) {
        ExecuteScript(script);
    }
}

Text PageDocument::GetSelectionText(int mode) {
    AutomationObject selection = GetObjectProperty(document_, "selection");
    AutomationObject range = CallObjectMethod(selection, "createRange");
    selection.Clear();
    if (range.IsEmpty()) {
        return {};
    }
    return GetTextProperty(range, mode > 0 ? "htmlText" : "Text");
}

Text PageDocument::GetDomain() {
    return GetTextProperty(document_, "domain");
}
Text PageDocument::GetUrl() {
    return GetTextProperty(document_, "url");
}
Text PageDocument::GetTitle() {
    return GetTextProperty(document_, "title");
}
Text PageDocument::GetCookie() {
    return GetTextProperty(document_, "cookie");
}
Text PageDocument::GetReferrer() {
    return GetTextProperty(document_, "referrer");
}
Text PageDocument::GetCharset() {
    return GetTextProperty(document_, "charset");
}

Text PageDocument::GetOuterHtml() {
    return GetTextProperty(GetObjectProperty(document_, "documentElement"), "outerHTML");
}

Text PageDocument::GetOuterText() {
    return GetTextProperty(GetObjectProperty(document_, "documentElement"), "outerText");
}

void PageDocument::Navigate(const Text& address) {
    CallMethod(GetObjectProperty(document_, "parentwindow"), "navigate", {address});
}

void PageDocument::SetTitle(const Text& title) {
    PutProperty(document_, "title", title);
}
void PageDocument::SetCookie(const Text& cookie) {
    PutProperty(document_, "cookie", cookie);
}

} // namespace zefra
