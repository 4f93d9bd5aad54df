// A small document object model in-process, for running the page library over real COM
// late binding where the system's browser control cannot run (under Wine). Objects
// implement IDispatch: names match without regard to case, and each member answers
// only the forms (read, write, reference write, method) it has, as typed members do.
// Every reference taken on any object of any model is counted, so that a test can tell
// that none is left when it ends. Objects hold references downwards only (document to
// elements to their parts), so releasing the document frees the whole model.
//
// Limits: the members are the ones the page library uses, with a modern engine's values
// (lower-case markup, addresses as the page gives them).
#pragma once

#include "backends/windows/com_ptr.h"
#include "page_cases/page_cases.h"

#include <functional>
#include <memory>
#include <ole2.h>
#include <string>
#include <vector>

namespace zefra::testing {

using windows_backend::ComPtr;

// The references held now on objects of every model in the process.
long DomReferences();

class OwnedVariant {
public:
    OwnedVariant() { VariantInit(&value_); }
    explicit OwnedVariant(const std::wstring& text);
    explicit OwnedVariant(bool flag);
    explicit OwnedVariant(int number);
    ~OwnedVariant() { VariantClear(&value_); }
    OwnedVariant(const OwnedVariant& other);
    OwnedVariant& operator=(const OwnedVariant& other);

    VARIANT& get() { return value_; }
    const VARIANT& get() const { return value_; }

private:
    VARIANT value_;
};

// Every invocation of a model's members, answered or not, in order, as "name form"
// ("title get", "execScript method", "checked put", "x putref").
using DomLog = std::vector<std::string>;

class DomObject : public IDispatch {
public:
    // What a member is given: the arguments in the order the caller wrote them (for a
    // write, the value last), where its result goes (none for writes), and where an
    // exception is described.
    struct Call {
        std::vector<const VARIANT*> arguments;
        VARIANT* result;
        EXCEPINFO* exception;
    };
    using Handler = std::function<HRESULT(Call&)>;
    struct Forms {
        Handler get = {};
        Handler put = {};
        Handler putRef = {};
        Handler method = {};
    };

    explicit DomObject(std::shared_ptr<DomLog> log);
    DomObject(const DomObject&) = delete;
    DomObject& operator=(const DomObject&) = delete;

    void Add(const std::wstring& name, Forms forms);
    // A member of that name is replaced. A stored property: a read gives a copy, a
    // write converts the value to the stored value's type (as a typed member's does) or
    // fails.
    void AddProperty(const std::wstring& name, OwnedVariant initial, bool writable = true);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override;

protected:
    virtual ~DomObject();
    virtual bool Answers(REFIID iid) const;
    const std::shared_ptr<DomLog>& log() const { return log_; }

private:
    struct Member {
        std::wstring name;
        Forms forms;
    };
    long references_ = 1;
    std::vector<Member> members_;
    std::vector<std::unique_ptr<OwnedVariant>> stored_;
    std::shared_ptr<DomLog> log_;
};

template <typename Object, typename... Arguments>
ComPtr<Object> MakeDom(Arguments&&... arguments) {
    return ComPtr<Object>::Adopt(new Object(std::forward<Arguments>(arguments)...));
}

// Results and arguments of members.
HRESULT ReturnText(DomObject::Call& call, const std::wstring& text);
HRESULT ReturnNumber(DomObject::Call& call, int number);
HRESULT ReturnObject(DomObject::Call& call, IDispatch* object);
HRESULT ReturnNull(DomObject::Call& call);
// DISP_E_EXCEPTION with a description, as a member that raises answers.
HRESULT Raise(DomObject::Call& call, const std::wstring& description);
// The argument as a number or text, converted as a typed parameter would be; false
// when it does not convert.
bool NumberArgument(const VARIANT& argument, int& number);
bool TextArgument(const VARIANT& argument, std::wstring& text);

std::wstring Wide(const std::string& utf8);

// An element of a page, built with its descendants.
class DomElement final : public DomObject {
public:
    DomElement(std::shared_ptr<DomLog> log, const page_cases::Node& node);

    const std::wstring& tag() const { return tag_; }
    const std::vector<ComPtr<DomElement>>& children() const { return children_; }
    // The element and its descendants, in document order.
    void Flatten(std::vector<ComPtr<DomElement>>& into);

private:
    ~DomElement() override = default;
    // Descendants of `tag` (not looking inside one that matches).
    void Descendants(const std::wstring& tag, std::vector<ComPtr<DomElement>>& into);

    std::wstring tag_;
    std::vector<ComPtr<DomElement>> children_;
};

// An ordered collection: length, item (a position, or a name), namedItem, tags,
// toString.
class DomCollection final : public DomObject {
public:
    DomCollection(std::shared_ptr<DomLog> log, std::vector<ComPtr<DomElement>> items);

private:
    ~DomCollection() override = default;
    IDispatch* Named(const std::wstring& name) const;

    std::vector<ComPtr<DomElement>> items_;
};

// The document's window: the scripts run in it and the addresses it was sent to are
// recorded, not run.
class DomWindow final : public DomObject {
public:
    struct Script {
        std::wstring code;
        std::wstring language;
    };
    explicit DomWindow(std::shared_ptr<DomLog> log);

    std::vector<Script> scripts;
    std::vector<std::wstring> navigations;

private:
    ~DomWindow() override = default;
};

class DomDocument final : public DomObject {
public:
    explicit DomDocument(const page_cases::Page& page);

    DomWindow& window() { return *window_.get(); }
    // What the selection's range reads; empty text: nothing is selected, and the
    // selection makes no range.
    void Select(const std::wstring& text, const std::wstring& html);
    const DomLog& invocations() const { return *log(); }

private:
    ~DomDocument() override = default;
    // Its IDispatch part stands for IHTMLDocument, which adds one member to it (the
    // script engine) that nothing here calls.
    bool Answers(REFIID iid) const override;

    struct Selection {
        std::wstring text;
        std::wstring html;
    };
    ComPtr<DomWindow> window_;
    ComPtr<DomElement> root_;
    ComPtr<DomCollection> all_;
    ComPtr<DomObject> selection_;
    std::shared_ptr<Selection> selected_ = std::make_shared<Selection>();
    std::vector<std::wstring> cookies_;
};

} // namespace zefra::testing
