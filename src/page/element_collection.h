// ElementCollection: one collection of the document (its "all" collection, or one
// filtered by tag name), offering its members by name.
#pragma once

#include "page/automation_object.h"

#include <memory>

namespace zefra {

class ElementCollection {
public:
    ElementCollection() = default;
    virtual ~ElementCollection() = default;
    virtual std::unique_ptr<ElementCollection> Clone() const;

    // Holds a copy of `object`; 1 when it holds an object, 0 when it is empty.
    virtual int SetObject(const AutomationObject& object);
    // "length" (and "ie8_length"), truncated toward zero.
    virtual int GetLength();
    virtual int GetIe8Length();
    // 1 when the write succeeded.
    virtual int SetLength(int length);
    virtual Text ToString();
    // 0-based index; both integers are always passed.
    virtual AutomationObject Item(int index, int second = 0);
    virtual AutomationObject Tags(const Text& tag);
    virtual AutomationObject Urns(const Variant& behaviour);
    virtual AutomationObject NamedItem(const Text& name);
    virtual AutomationObject Ie8Item(int index);
    virtual AutomationObject Ie8NamedItem(const Text& name);

    const AutomationObject& handle() const { return handle_; }
    // SetObject without its answer, which may cost a round trip to tell: for callers
    // that do not use it.
    void Hold(const AutomationObject& object) { handle_ = object; }

private:
    AutomationObject handle_;
};

} // namespace zefra
