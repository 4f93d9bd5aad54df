// The thirteen element kinds. Nine add nothing to PageElement; the checkable, select
// and table kinds keep a second handle, `target`, that follows each successful
// selection and that their own operations act on.
#pragma once

#include "elements/page_element.h"

namespace zefra {

// A kind that adds nothing: its own class, so that copies keep their kind.
template <typename Tag>
class PlainElement : public PageElement {
public:
    std::unique_ptr<PageElement> Clone() const override {
        return std::make_unique<PlainElement>(*this);
    }
};

using TextFieldElement = PlainElement<struct TextFieldTag>;
using ButtonElement = PlainElement<struct ButtonTag>;
using TextAreaElement = PlainElement<struct TextAreaTag>;
using LinkElement = PlainElement<struct LinkTag>;
using ImageElement = PlainElement<struct ImageTag>;
using DivElement = PlainElement<struct DivTag>;
using HiddenElement = PlainElement<struct HiddenTag>;
using SpanElement = PlainElement<struct SpanTag>;
using ListItemElement = PlainElement<struct ListItemTag>;

class RadioElement : public PageElement {
public:
    // Construction ends by taking `target` from the (still empty) current element.
    RadioElement();
    std::unique_ptr<PageElement> Clone() const override;
    bool Select(const Text& key) override;
    virtual bool IsChecked();
    virtual void Check();
    virtual void Uncheck();

    const AutomationObject& target() const { return target_; }

private:
    AutomationObject target_;
};

class CheckBoxElement : public RadioElement {
public:
    std::unique_ptr<PageElement> Clone() const override;
};

class SelectElement : public PageElement {
public:
    std::unique_ptr<PageElement> Clone() const override;
    bool Select(const Text& key) override;
    virtual int GetOptionCount();
    // 1-based; 0 when no option is chosen.
    virtual int GetSelectedPosition();
    virtual Text GetOptionText(int position);
    virtual bool SetSelectedPosition(int position);

    const AutomationObject& target() const { return target_; }

private:
    AutomationObject target_;
};

class TableElement : public PageElement {
public:
    std::unique_ptr<PageElement> Clone() const override;
    bool Select(const Text& key) override;
    virtual int GetCellCount();
    virtual int GetRowCount();
    virtual int GetRowCellCount(int row);
    // Cell `column` (from 1) of row `row` (from 1): outer text and outer HTML.
    virtual Text GetCellText(int row, int column);
    virtual Text GetCellHtml(int row, int column);

    const AutomationObject& target() const { return target_; }

private:
    AutomationObject Cell(int row, int column);
    AutomationObject target_;
};

} // namespace zefra
