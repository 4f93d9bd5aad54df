/*
 * Implements the in-process object model. DomObject keeps a table of named members, each with up
 * to four handlers (get, put, putref, method); its GetIDsOfNames maps a name, ignoring case, to a
 * 1-based DISPID, and its Invoke maps a dispatch flag to one of that member's handlers.
 * DomElement, DomCollection, DomWindow and DomDocument fill that table in their constructors,
 * mostly through AddProperty for stored values and through lambdas that hand out child objects
 * with ReturnObject. A DomDocument builds the element tree from a page case, then a collection of
 * every element, and passes one shared log to every object it creates, so each Invoke on any of
 * them lands in one list. A process-wide counter moves with every object's own reference count,
 * which lets DomReferences report the references still held across all models.
 */
#include "support/test_dom.h"

#include "backends/windows/win32_window_system.h"

#include <atomic>
#include <cwctype>

namespace zefra::testing {

namespace {

// One counter for the whole process, shared by every object of every model. It rises on
// construction (the first reference) and on each AddRef, and falls on each Release, so it equals
// the sum of the live objects' reference counts.
std::atomic<long>& ReferenceCount() {
    static std::atomic<long> count{0};
    return count;
}

// Ordinal comparison that ignores case, over null-terminated strings, so "TagName" and "tagname"
// match; GetIDsOfNames and the tags method rely on it.
bool SameName(const std::wstring& a, const wchar_t* b) {
    return CompareStringOrdinal(a.c_str(), -1, b, -1, TRUE) == CSTR_EQUAL;
}

// Spells the dispatch flags for the log in a fixed order, joined by '|':
// DISPATCH_METHOD|DISPATCH_PROPERTYGET gives "method|get", and flags with none of the four give an
// empty string.
std::string FormsOf(WORD flags) {
    std::string forms;
    const std::pair<WORD, const char*> names[] = {{DISPATCH_METHOD, "method"},
                                                  {DISPATCH_PROPERTYGET, "get"},
                                                  {DISPATCH_PROPERTYPUT, "put"},
                                                  {DISPATCH_PROPERTYPUTREF, "putref"}};
    for (const auto& [flag, name] : names) {
        if ((flags & flag) != 0) {
            forms += (forms.empty() ? "" : "|") + std::string(name);
        }
    }
    return forms;
}

std::string Narrow(const std::wstring& name) {
    return std::string(name.begin(), name.end()); // member names are ASCII
}

// Maps case one character at a time; used for tagName, so a node tagged "input" reads as "INPUT".
std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    return text;
}

// A method that does nothing. Invoke has already initialised the result, so the caller gets
// VT_EMPTY.
DomObject::Handler Action() {
    return [](DomObject::Call&) { return S_OK; };
}

} // namespace

long DomReferences() {
    return ReferenceCount().load();
}

// Each constructor first delegates to the default one, so value_ is initialised before it is
// filled and the destructor's VariantClear always sees a valid VARIANT.
OwnedVariant::OwnedVariant(const std::wstring& text) : OwnedVariant() {
    V_VT(&value_) = VT_BSTR;
    V_BSTR(&value_) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

OwnedVariant::OwnedVariant(bool flag) : OwnedVariant() {
    V_VT(&value_) = VT_BOOL;
    V_BOOL(&value_) = flag ? VARIANT_TRUE : VARIANT_FALSE;
}

OwnedVariant::OwnedVariant(int number) : OwnedVariant() {
    V_VT(&value_) = VT_I4;
    V_I4(&value_) = number;
}

// VariantCopy duplicates a BSTR and adds a reference to an interface, so each copy can be cleared
// on its own. Because a copy constructor is declared and no move constructor is, std::move of an
// OwnedVariant also lands here.
OwnedVariant::OwnedVariant(const OwnedVariant& other) : OwnedVariant() {
    VariantCopy(&value_, const_cast<VARIANT*>(&other.value_));
}

// VariantCopy clears the old contents of value_ before copying, so the previous string or
// reference is released.
OwnedVariant& OwnedVariant::operator=(const OwnedVariant& other) {
    if (this != &other) {
        VariantCopy(&value_, const_cast<VARIANT*>(&other.value_));
    }
    return *this;
}

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    // Two passes: the first call, with no buffer, returns the number of UTF-16 units needed, and
    // the second fills a string of exactly that size. Empty input returns early because a zero
    // length is an error for this call.
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

// Each Return helper writes nothing when result is null (a write, or a caller that wants no
// result) and still reports success.
HRESULT ReturnText(DomObject::Call& call, const std::wstring& text) {
    if (call.result != nullptr) {
        V_VT(call.result) = VT_BSTR;
        V_BSTR(call.result) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }
    return S_OK;
}

HRESULT ReturnNumber(DomObject::Call& call, int number) {
    if (call.result != nullptr) {
        V_VT(call.result) = VT_I4;
        V_I4(call.result) = number;
    }
    return S_OK;
}

HRESULT ReturnObject(DomObject::Call& call, IDispatch* object) {
    if (call.result != nullptr) {
        // The VARIANT gets its own reference, released when the caller clears it. The model's
        // objects keep theirs, so handing out a child never moves its ownership.
        object->AddRef();
        V_VT(call.result) = VT_DISPATCH;
        V_DISPATCH(call.result) = object;
    }
    return S_OK;
}

HRESULT ReturnNull(DomObject::Call& call) {
    if (call.result != nullptr) {
        V_VT(call.result) = VT_NULL;
    }
    return S_OK;
}

// The caller owns the two strings placed in EXCEPINFO. Without an EXCEPINFO the call still fails
// with DISP_E_EXCEPTION, only without a description.
HRESULT Raise(DomObject::Call& call, const std::wstring& description) {
    if (call.exception != nullptr) {
        call.exception->scode = E_FAIL;
        call.exception->bstrSource = SysAllocString(L"test document");
        call.exception->bstrDescription = SysAllocString(description.c_str());
    }
    return DISP_E_EXCEPTION;
}

bool NumberArgument(const VARIANT& argument, int& number) {
    OwnedVariant converted;
    // Uses the system's conversion to VT_I4, so a VT_BSTR of "3" gives 3 and a VT_BOOL true gives
    // -1. The converted copy is cleared when converted goes out of scope.
    if (FAILED(VariantChangeType(&converted.get(), const_cast<VARIANT*>(&argument), 0, VT_I4))) {
        return false;
    }
    number = V_I4(&converted.get());
    return true;
}

bool TextArgument(const VARIANT& argument, std::wstring& text) {
    OwnedVariant converted;
    if (FAILED(VariantChangeType(&converted.get(), const_cast<VARIANT*>(&argument), 0, VT_BSTR))) {
        return false;
    }
    const BSTR value = V_BSTR(&converted.get());
    // The length comes from SysStringLen rather than the first null, so the whole string is kept.
    text.assign(value, SysStringLen(value));
    return true;
}

DomObject::DomObject(std::shared_ptr<DomLog> log) : log_(std::move(log)) {
    // references_ starts at 1 for the reference MakeDom adopts, and the counter is raised to
    // match.
    ++ReferenceCount();
}

DomObject::~DomObject() = default;

// Names are compared exactly here. Replacing keeps the member's position, and the position is its
// DISPID, so an id a caller has already resolved still reaches the member.
void DomObject::Add(const std::wstring& name, Forms forms) {
    for (Member& member : members_) {
        if (member.name == name) {
            member.forms = std::move(forms);
            return;
        }
    }
    members_.push_back({name, std::move(forms)});
}

void DomObject::AddProperty(const std::wstring& name, OwnedVariant initial, bool writable) {
    // Each value lives in its own heap block, so its address stays fixed as stored_ grows. The
    // handlers keep that raw pointer, and it lives as long as the object.
    stored_.push_back(std::make_unique<OwnedVariant>(std::move(initial)));
    VARIANT* value = &stored_.back()->get();
    Forms forms;
    forms.get = [value](Call& call) {
        if (!call.arguments.empty()) {
            return DISP_E_BADPARAMCOUNT;
        }
        return call.result == nullptr ? S_OK : VariantCopy(call.result, value);
    };
    // Without a put form, a write finds no handler and Invoke answers DISP_E_MEMBERNOTFOUND.
    if (writable) {
        forms.put = [value](Call& call) {
            if (call.arguments.size() != 1) {
                return DISP_E_BADPARAMCOUNT;
            }
            OwnedVariant converted;
            // The written value takes the stored value's type: writing the number 5 to a text
            // property stores "5", and writing 1 to a VT_BOOL property stores true. Text that does
            // not parse as the stored type fails with DISP_E_TYPEMISMATCH.
            if (FAILED(VariantChangeType(&converted.get(), const_cast<VARIANT*>(call.arguments[0]),
                                         0, V_VT(value)))) {
                return DISP_E_TYPEMISMATCH;
            }
            return VariantCopy(value, &converted.get());
        };
    }
    Add(name, std::move(forms));
}

// Only IUnknown and IDispatch are answered here; DomDocument widens this.
bool DomObject::Answers(REFIID iid) const {
    return iid == IID_IUnknown || iid == IID_IDispatch;
}

HRESULT STDMETHODCALLTYPE DomObject::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (!Answers(iid)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The returned pointer carries a new reference, which also moves the process-wide counter.
    AddRef();
    *object = static_cast<IDispatch*>(this);
    return S_OK;
}

ULONG STDMETHODCALLTYPE DomObject::AddRef() {
    ++ReferenceCount();
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG STDMETHODCALLTYPE DomObject::Release() {
    --ReferenceCount();
    const long left = InterlockedDecrement(&references_);
    // Through the virtual destructor, delete this reaches the most derived one. Its ComPtr members
    // then release the children in turn, which is how releasing a document frees its whole model.
    if (left == 0) {
        delete this;
    }
    return static_cast<ULONG>(left);
}

// There is no type information, so callers have to resolve names through GetIDsOfNames.
HRESULT STDMETHODCALLTYPE DomObject::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DomObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info != nullptr) {
        *info = nullptr;
    }
    return DISP_E_BADINDEX;
}

HRESULT STDMETHODCALLTYPE DomObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                                   DISPID* ids) {
    if (names == nullptr || ids == nullptr || count == 0) {
        return E_INVALIDARG;
    }
    HRESULT answer = S_OK;
    // Every id is set to DISPID_UNKNOWN first, so a caller that also passes named parameters gets
    // an answer in each slot.
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
    }
    // Only names[0] is looked up, ignoring case. The loop does not stop at a match, so when two
    // members differ only in case the later one wins. Ids are positions plus one, so 0 and
    // negative ids never come out.
    for (std::size_t m = 0; m < members_.size(); ++m) {
        if (SameName(members_[m].name, names[0])) {
            ids[0] = static_cast<DISPID>(m + 1);
        }
    }
    // Named parameters are not part of any member here.
    if (ids[0] == DISPID_UNKNOWN || count > 1) {
        answer = DISP_E_UNKNOWNNAME;
    }
    return answer;
}

HRESULT STDMETHODCALLTYPE DomObject::Invoke(DISPID member, REFIID, LCID, WORD flags,
                                            DISPPARAMS* parameters, VARIANT* result,
                                            EXCEPINFO* exception, UINT*) {
    // Ids outside 1..size, including DISPID_VALUE and DISPID_UNKNOWN, name no member.
    if (member < 1 || static_cast<std::size_t>(member) > members_.size()) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // Copied: a member may add members, which may move the table.
    const Member called = members_[static_cast<std::size_t>(member) - 1];
    // The call is logged before a form is chosen, so calls the member cannot answer are recorded
    // too.
    log_->push_back(Narrow(called.name) + " " + FormsOf(flags));
    const Forms& forms = called.forms;
    const Handler* handler = nullptr;
    bool write = false;
    // One form is chosen: method first, then get, put, putref. A call flagged method|get runs the
    // method if there is one and otherwise the getter.
    if ((flags & DISPATCH_METHOD) != 0 && forms.method) {
        handler = &forms.method;
    } else if ((flags & DISPATCH_PROPERTYGET) != 0 && forms.get) {
        handler = &forms.get;
    } else if ((flags & DISPATCH_PROPERTYPUT) != 0 && forms.put) {
        handler = &forms.put;
        write = true;
    } else if ((flags & DISPATCH_PROPERTYPUTREF) != 0 && forms.putRef) {
        handler = &forms.putRef;
        write = true;
    }
    if (handler == nullptr) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (parameters == nullptr) {
        return E_INVALIDARG;
    }
    if (write) {
        // A write must carry its value as the single named argument DISPID_PROPERTYPUT, as the
        // automation rules require; reads and methods take no named arguments.
        if (parameters->cNamedArgs != 1 || parameters->rgdispidNamedArgs == nullptr ||
            parameters->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT || parameters->cArgs < 1) {
            return DISP_E_PARAMNOTFOUND;
        }
    } else if (parameters->cNamedArgs != 0) {
        return DISP_E_NONAMEDARGS;
    }
    // Writes get no result slot, so a Return helper writes nothing for them.
    Call call{{}, write ? nullptr : result, exception};
    // rgvarg holds the arguments last first, so walking it from the end gives caller order: with
    // cArgs 2 and rgvarg {b, a}, arguments becomes {a, b}. The put value, rgvarg[0], ends up last.
    for (UINT i = parameters->cArgs; i > 0; --i) {
        call.arguments.push_back(&parameters->rgvarg[i - 1]);
    }
    // Initialised so that a handler which returns nothing, such as Action, leaves VT_EMPTY for the
    // caller to clear.
    if (call.result != nullptr) {
        VariantInit(call.result);
    }
    return (*handler)(call);
}

DomElement::DomElement(std::shared_ptr<DomLog> log, const page_cases::Node& node)
    : DomObject(std::move(log)), tag_(Wide(node.tag)) {
    // The children are built first and share this log, so the table case below can search them.
    for (const page_cases::Node& child : node.children) {
        children_.push_back(MakeDom<DomElement>(this->log(), child));
    }
    const std::wstring text = Wide(page_cases::TextOf(node));
    // tagName and outerHTML are read-only. The other text properties are separate writable copies:
    // writing innerText leaves outerText as it was.
    AddProperty(L"tagName", OwnedVariant(Upper(tag_)), false);
    AddProperty(L"id", OwnedVariant(std::wstring()));
    AddProperty(L"title", OwnedVariant(std::wstring()));
    AddProperty(L"innerText", OwnedVariant(text));
    AddProperty(L"outerText", OwnedVariant(text));
    AddProperty(L"innerHTML", OwnedVariant(Wide(page_cases::InnerMarkup(node))));
    AddProperty(L"outerHTML", OwnedVariant(Wide(page_cases::Markup(node))), false);
    AddProperty(L"disabled", OwnedVariant(false));
    Add(L"click", {.method = Action()});
    Add(L"focus", {.method = Action()});

    // The style object is held only by the getter's captured ComPtr, so it lives as long as this
    // element's member table. display is read from the style attribute only when it begins with
    // exactly "display:": "display:none" gives "none", and "color:red;display:none" gives an empty
    // value.
    auto style = MakeDom<DomObject>(this->log());
    const std::string declared = node.Attribute("style");
    const std::string displayPrefix = "display:";
    style->AddProperty(L"display", OwnedVariant(Wide(declared.starts_with(displayPrefix)
                                                         ? declared.substr(displayPrefix.size())
                                                         : std::string())));
    Add(L"style", {.get = [style](Call& call) { return ReturnObject(call, style.get()); }});

    if (tag_ == L"input" || tag_ == L"button" || tag_ == L"textarea" || tag_ == L"select") {
        AddProperty(L"name", OwnedVariant(std::wstring()));
        // A textarea's value starts as its text; the other controls start empty.
        AddProperty(L"value", OwnedVariant(tag_ == L"textarea" ? text : std::wstring()));
    }
    if (tag_ == L"input") {
        AddProperty(L"type", OwnedVariant(std::wstring(L"text")));
        AddProperty(L"checked", OwnedVariant(false));
    } else if (tag_ == L"button") {
        AddProperty(L"type", OwnedVariant(std::wstring(L"submit")));
    } else if (tag_ == L"textarea") {
        AddProperty(L"type", OwnedVariant(std::wstring(L"textarea")));
    } else if (tag_ == L"option") {
        AddProperty(L"text", OwnedVariant(text));
        AddProperty(L"selected", OwnedVariant(false));
    } else if (tag_ == L"a") {
        AddProperty(L"href", OwnedVariant(std::wstring()));
    } else if (tag_ == L"img") {
        AddProperty(L"src", OwnedVariant(std::wstring()));
        AddProperty(L"width", OwnedVariant(0));
        AddProperty(L"height", OwnedVariant(0));
    }
    // Attributes come after the defaults, and Add replaces a member of the same name, so <input
    // type="checkbox"> turns the default "text" type into "checkbox" at the same DISPID. The three
    // flag attributes become true whatever their value, width and height are stored as numbers,
    // and any other attribute is stored as writable text.
    for (const auto& [name, value] : node.attributes) {
        if (name == "style") {
            continue;
        }
        if (name == "checked" || name == "selected" || name == "disabled") {
            AddProperty(Wide(name), OwnedVariant(true));
        } else if (name == "width" || name == "height") {
            AddProperty(Wide(name), OwnedVariant(std::stoi(value)));
        } else {
            AddProperty(Wide(name), OwnedVariant(Wide(value)));
        }
    }

    if (tag_ == L"select") {
        // Set after the attributes, so a select's type is "select-one" even when the page gives
        // another.
        AddProperty(L"type", OwnedVariant(std::wstring(L"select-one")));
        // The first child is chosen by default, or -1 when there are none, and the last child with
        // a selected attribute wins: with three children and the second selected, chosen is 1.
        int chosen = children_.empty() ? -1 : 0;
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            if (node.children[i].Has("selected")) {
                chosen = static_cast<int>(i);
            }
        }
        // Held by shared_ptr because Invoke copies the member, handlers included, before calling
        // it. A value captured by copy would change only in that copy and be lost.
        auto selectedIndex = std::make_shared<int>(chosen);
        const int count = static_cast<int>(children_.size());
        Add(L"selectedIndex",
            {.get = [selectedIndex](Call& call) { return ReturnNumber(call, *selectedIndex); },
             .put =
                 [selectedIndex, count](Call& call) {
                     int index = 0;
                     if (call.arguments.size() != 1 || !NumberArgument(*call.arguments[0], index)) {
                         return DISP_E_TYPEMISMATCH;
                     }
                     *selectedIndex = index >= 0 && index < count ? index : -1;
                     return S_OK;
                 }});
        // options lists every child, whatever its tag.
        auto options = MakeDom<DomCollection>(this->log(), children_);
        Add(L"options",
            {.get = [options](Call& call) { return ReturnObject(call, options.get()); }});
    } else if (tag_ == L"table") {
        // Rows are the tr elements under the table, not searched for inside another tr. Cells are
        // the td elements under each row, in row order.
        std::vector<ComPtr<DomElement>> rows;
        Descendants(L"tr", rows);
        std::vector<ComPtr<DomElement>> cells;
        for (const auto& row : rows) {
            row->Descendants(L"td", cells);
        }
        auto rowCollection = MakeDom<DomCollection>(this->log(), std::move(rows));
        auto cellCollection = MakeDom<DomCollection>(this->log(), std::move(cells));
        Add(L"rows", {.get = [rowCollection](Call& call) {
                return ReturnObject(call, rowCollection.get());
            }});
        Add(L"cells", {.get = [cellCollection](Call& call) {
                return ReturnObject(call, cellCollection.get());
            }});
    } else if (tag_ == L"tr") {
        std::vector<ComPtr<DomElement>> cells;
        Descendants(L"td", cells);
        auto cellCollection = MakeDom<DomCollection>(this->log(), std::move(cells));
        Add(L"cells", {.get = [cellCollection](Call& call) {
                return ReturnObject(call, cellCollection.get());
            }});
    }
}

// Pre-order: the element, then each child's subtree, which is document order. all_ is built from
// the root this way, so it starts with the html element.
void DomElement::Flatten(std::vector<ComPtr<DomElement>>& into) {
    into.push_back(ComPtr<DomElement>::Share(this));
    for (const auto& child : children_) {
        child->Flatten(into);
    }
}

// A matching child is taken whole and not searched further, so a tr inside a matched tr is not
// collected.
void DomElement::Descendants(const std::wstring& tag, std::vector<ComPtr<DomElement>>& into) {
    for (const auto& child : children_) {
        if (child->tag_ == tag) {
            into.push_back(child);
        } else {
            child->Descendants(tag, into);
        }
    }
}

DomCollection::DomCollection(std::shared_ptr<DomLog> log, std::vector<ComPtr<DomElement>> items)
    : DomObject(std::move(log)), items_(std::move(items)) {
    // The handlers capture this. They are held in this object's own member table, so they never
    // outlive it.
    Add(L"length", {.get = [this](Call& call) {
            return ReturnNumber(call, static_cast<int>(items_.size()));
        }});
    Add(L"item", {.method = [this](Call& call) {
            if (call.arguments.empty() || call.arguments.size() > 2) {
                return DISP_E_BADPARAMCOUNT;
            }
            const VARIANT& first = *call.arguments[0];
            IDispatch* found = nullptr;
            int index = 0;
            // A text first argument is a name, looked up as id or name, and anything else is
            // converted to a position: item("3") as text looks for an element named "3", while
            // item(3) returns the fourth item. A second argument is accepted and ignored, and a
            // position out of range answers null.
            if (V_VT(&first) == VT_BSTR) {
                found = Named(std::wstring(V_BSTR(&first), SysStringLen(V_BSTR(&first))));
            } else if (NumberArgument(first, index)) {
                if (index >= 0 && static_cast<std::size_t>(index) < items_.size()) {
                    found = items_[static_cast<std::size_t>(index)].get();
                }
            } else {
                return DISP_E_TYPEMISMATCH;
            }
            return found == nullptr ? ReturnNull(call) : ReturnObject(call, found);
        }});
    Add(L"namedItem", {.method = [this](Call& call) {
            std::wstring name;
            // Any argument that converts to text is taken as the name; anything else fails with
            // DISP_E_BADPARAMCOUNT.
            if (call.arguments.size() != 1 || !TextArgument(*call.arguments[0], name)) {
                return DISP_E_BADPARAMCOUNT;
            }
            IDispatch* found = Named(name);
            return found == nullptr ? ReturnNull(call) : ReturnObject(call, found);
        }});
    Add(L"tags", {.method = [this](Call& call) {
            std::wstring tag;
            if (call.arguments.size() != 1 || !TextArgument(*call.arguments[0], tag)) {
                return DISP_E_BADPARAMCOUNT;
            }
            std::vector<ComPtr<DomElement>> matching;
            for (const auto& item : items_) {
                // Tag names match without regard to case, so tags("TD") finds td elements.
                if (SameName(item->tag(), tag.c_str())) {
                    matching.push_back(item);
                }
            }
            // Each call makes a new collection. After ReturnObject gives the caller its reference,
            // filtered releases its own at the end of scope, so the collection lives only as long
            // as the caller's result.
            auto filtered = MakeDom<DomCollection>(this->log(), std::move(matching));
            return ReturnObject(call, filtered.get());
        }});
    Add(L"toString", {.method = [](Call& call) {
            return call.arguments.empty() ? ReturnText(call, L"[object HTMLCollection]")
                                          : DISP_E_BADPARAMCOUNT;
        }});
}

IDispatch* DomCollection::Named(const std::wstring& name) const {
    for (const auto& item : items_) {
        // Reads the id, then the name, of each item through the item's own GetIDsOfNames and
        // Invoke, so these reads also appear in the shared log as "id get" and "name get". The
        // comparison is exact, and the first matching item in order is returned with no reference
        // added.
        for (const wchar_t* member : {L"id", L"name"}) {
            OwnedVariant value;
            DISPPARAMS none{};
            LPOLESTR names[] = {const_cast<LPOLESTR>(member)};
            DISPID id = DISPID_UNKNOWN;
            if (SUCCEEDED(item->GetIDsOfNames(IID_NULL, names, 1, 0, &id)) &&
                SUCCEEDED(item->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value.get(),
                                       nullptr, nullptr)) &&
                V_VT(&value.get()) == VT_BSTR &&
                name == std::wstring(V_BSTR(&value.get()), SysStringLen(V_BSTR(&value.get())))) {
                return item.get();
            }
        }
    }
    return nullptr;
}

DomWindow::DomWindow(std::shared_ptr<DomLog> log) : DomObject(std::move(log)) {
    Add(L"execScript", {.method = [this](Call& call) {
            // JScript is the language when the caller gives none; a second argument replaces it.
            Script script{{}, L"JScript"};
            if (call.arguments.empty() || call.arguments.size() > 2 ||
                !TextArgument(*call.arguments[0], script.code) ||
                (call.arguments.size() == 2 &&
                 !TextArgument(*call.arguments[1], script.language))) {
                return DISP_E_BADPARAMCOUNT;
            }
            // The script is only recorded; nothing runs it.
            scripts.push_back(std::move(script));
            return S_OK;
        }});
    Add(L"navigate", {.method = [this](Call& call) {
            std::wstring address;
            if (call.arguments.size() != 1 || !TextArgument(*call.arguments[0], address)) {
                return DISP_E_BADPARAMCOUNT;
            }
            navigations.push_back(std::move(address));
            return S_OK;
        }});
}

DomDocument::DomDocument(const page_cases::Page& page)
    : DomObject(std::make_shared<DomLog>()), window_(MakeDom<DomWindow>(log())) {
    // Wraps the page's body nodes in an html element whose head holds a title and a charset meta,
    // so a page case yields a whole tree.
    const page_cases::Node html{
        "html",
        {},
        "",
        {{"head",
          {},
          "",
          {{"title", {}, page.title, {}}, {"meta", {{"charset", page.charset}}, "", {}}}},
         {"body", {}, "", page.body}}};
    root_ = MakeDom<DomElement>(log(), html);
    std::vector<ComPtr<DomElement>> everything;
    root_->Flatten(everything);
    all_ = MakeDom<DomCollection>(log(), std::move(everything));

    selection_ = MakeDom<DomObject>(log());
    // createRange captures the shared selection state and the log, not this, so a later Select is
    // seen by the next call. Each call builds a new range with read-only text and htmlText, and
    // with no text selected it answers null.
    selection_->Add(L"createRange", {.method = [selected = selected_, log = log()](Call& call) {
                        if (selected->text.empty()) {
                            return ReturnNull(call);
                        }
                        auto range = MakeDom<DomObject>(log);
                        range->AddProperty(L"text", OwnedVariant(selected->text), false);
                        range->AddProperty(L"htmlText", OwnedVariant(selected->html), false);
                        return ReturnObject(call, range.get());
                    }});

    AddProperty(L"title", OwnedVariant(Wide(page.title)));
    AddProperty(L"URL", OwnedVariant(Wide(page.url)), false);
    AddProperty(L"domain", OwnedVariant(Wide(page.domain)), false);
    AddProperty(L"referrer", OwnedVariant(std::wstring()), false);
    AddProperty(L"charset", OwnedVariant(Wide(page.charset)));
    // These getters hand out the document's own objects, with one new reference per read.
    Add(L"all", {.get = [this](Call& call) { return ReturnObject(call, all_.get()); }});
    Add(L"documentElement",
        {.get = [this](Call& call) { return ReturnObject(call, root_.get()); }});
    Add(L"parentWindow", {.get = [this](Call& call) { return ReturnObject(call, window_.get()); }});
    Add(L"selection", {.get = [this](Call& call) { return ReturnObject(call, selection_.get()); }});
    Add(L"cookie",
        {.get =
             [this](Call& call) {
                 // Cookies are joined with "; " in the order they were first set: {"a=1", "b=2"}
                 // reads as "a=1; b=2", and none gives empty text.
                 std::wstring jar;
                 for (const std::wstring& cookie : cookies_) {
                     jar += (jar.empty() ? L"" : L"; ") + cookie;
                 }
                 return ReturnText(call, jar);
             },
         .put =
             [this](Call& call) {
                 std::wstring cookie;
                 if (call.arguments.size() != 1 || !TextArgument(*call.arguments[0], cookie)) {
                     return DISP_E_TYPEMISMATCH;
                 }
                 // The name is the text before the first '=', or all of it when there is none. A
                 // cookie of the same name is replaced in place, so writing "a=3" over {"a=1",
                 // "b=2"} gives {"a=3", "b=2"}; any other name is appended.
                 const std::wstring name = cookie.substr(0, cookie.find(L'='));
                 for (std::wstring& held : cookies_) {
                     if (held.substr(0, held.find(L'=')) == name) {
                         held = cookie;
                         return S_OK;
                     }
                 }
                 cookies_.push_back(cookie);
                 return S_OK;
             }});
}

// Changes the state shared with the selection's createRange handler.
void DomDocument::Select(const std::wstring& text, const std::wstring& html) {
    selected_->text = text;
    selected_->html = html;
}

bool DomDocument::Answers(REFIID iid) const {
    // kHtmlDocumentIid is answered with the same IDispatch pointer as the other interfaces.
    return DomObject::Answers(iid) || iid == windows_backend::kHtmlDocumentIid;
}

} // namespace zefra::testing
