#include "elements/page_element.h"

#include <cmath>

namespace zefra {

std::unique_ptr<PageElement> PageElement::Clone() const {
    return std::make_unique<PageElement>(*this);
}

int PageElement::FindPosition(const Text& key, const ElementArray& array) {
    if (key.empty()) {
        return 0;
    }
    const int n = TruncateToInt32(ReadNumber(key));
    if (n >= 1 && n <= array.Count()) {
        return n;
    }
    for (int p = 1; p <= array.Count(); ++p) {
        const AutomationObject element = array.At(p);
        if (GetTextProperty(element, "id") == key || GetTextProperty(element, "name") == key) {
            return p;
        }
    }
    return 0;
}

bool PageElement::SelectCurrent(const Text& key) {
    position_ = FindPosition(key, elements_);
    if (position_ == 0) {
        return false;
    }
    current_ = elements_.At(position_);
    return true;
}

bool PageElement::SelectFollowing(const Text& key, AutomationObject& target) {
    if (!SelectCurrent(key)) {
        return false;
    }
    target = GetElement();
    return true;
}

bool PageElement::Select(const Text& key) {
    return SelectCurrent(key);
}

AutomationObject PageElement::GetElement() {
    return current_;
}
Text PageElement::GetName() {
    return GetTextProperty(current_, "name");
}
Text PageElement::GetId() {
    return GetTextProperty(current_, "id");
}
Text PageElement::GetValue() {
    return GetTextProperty(current_, "value");
}
bool PageElement::SetValue(const Text& value) {
    return PutProperty(current_, "value", value);
}
int PageElement::GetCount() {
    return count_;
}
void PageElement::Focus() {
    CallMethod(current_, "focus");
}
void PageElement::Click() {
    CallMethod(current_, "click");
}

bool PageElement::Visible(bool show, bool write) {
    AutomationObject style = GetObjectProperty(current_, "style");
    if (write) {
        return PutProperty(style, "display", Text(show ? "block" : "none"));
    }
    return GetTextProperty(style, "display") != "none";
}

bool PageElement::Disabled(bool disable, bool write) {
    if (write) {
        return PutProperty(current_, "disabled", std::int32_t{disable ? -1 : 0});
    }
    const double x = VariantToNumber(GetVariantProperty(current_, "disabled"));
    return std::fabs(x + 1.0) <= 1e-7;
}

bool PageElement::SetList(const ElementArray& array) {
    count_ = array.Count();
    elements_ = array;
    return count_ != 0;
}

Text PageElement::GetHref() {
    return GetTextProperty(current_, "href");
}
Text PageElement::GetSrc() {
    return GetTextProperty(current_, "src");
}
int PageElement::GetWidth() {
    return TruncateToInt32(GetNumberProperty(current_, "width"));
}
int PageElement::GetHeight() {
    return TruncateToInt32(GetNumberProperty(current_, "height"));
}
Text PageElement::GetTitle() {
    return GetTextProperty(current_, "title");
}
Text PageElement::GetOuterHtml() {
    return GetTextProperty(current_, "outerHTML");
}
Text PageElement::GetOuterText() {
    return GetTextProperty(current_, "outerText");
}
Text PageElement::GetInnerHtml() {
    return GetTextProperty(current_, "innerHTML");
}
Text PageElement::GetInnerText() {
    return GetTextProperty(current_, "innerText");
}
Text PageElement::GetType() {
    return GetTextProperty(current_, "type");
}

} // namespace zefra
