// PageElement: the elements of one kind that the inventory gathered, and one of them,
// the current element, selected by a key (a position, an id or a name). Virtual
// operations are declared in the library's slot order; Clone is the copy slot.
#pragma once

#include "elements/element_array.h"
#include "page/automation_object.h"

#include <memory>

namespace zefra {

class PageElement {
public:
    PageElement() = default;
    virtual ~PageElement() = default;
    virtual std::unique_ptr<PageElement> Clone() const;

    // The position in `array` of the element that `key` names, or 0: a key that reads
    // as a number from 1 to the count is that position; otherwise the first element
    // whose id, then name, equals the key (byte by byte). Keys below 1 go to the id
    // and name match.
    virtual int FindPosition(const Text& key, const ElementArray& array);
    virtual bool Select(const Text& key);
    virtual AutomationObject GetElement();
    virtual Text GetName();
    virtual Text GetId();
    virtual Text GetValue();
    virtual bool SetValue(const Text& value);
    virtual int GetCount();
    virtual void Focus();
    virtual void Click();
    // With write false: the state read, `show` unused.
    virtual bool Visible(bool show, bool write);
    virtual bool Disabled(bool disable, bool write);
    virtual bool SetList(const ElementArray& array);
    virtual Text GetHref();
    virtual Text GetSrc();
    virtual int GetWidth();
    virtual int GetHeight();
    virtual Text GetTitle();
    virtual Text GetOuterHtml();
    virtual Text GetOuterText();
    virtual Text GetInnerHtml();
    virtual Text GetInnerText();
    virtual Text GetType();

    int position() const { return position_; }
    const AutomationObject& current() const { return current_; }

protected:
    // Select of the base class, for kinds that replace Select.
    bool SelectCurrent(const Text& key);
    // The base Select; on success `target` becomes a new handle to the new current
    // element, else it keeps what it held.
    bool SelectFollowing(const Text& key, AutomationObject& target);

private:
    AutomationObject current_;
    int position_ = 0;
    int count_ = 0;
    ElementArray elements_;
};

} // namespace zefra
