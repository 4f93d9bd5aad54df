#include "elements/element_kinds.h"

namespace zefra {

namespace {

int Length(const AutomationObject& collection) {
    return TruncateToInt32(GetNumberProperty(collection, "length"));
}

// "item" of a collection with one position counted from 1, passed 0-based as a double.
AutomationObject ItemAt(const AutomationObject& collection, int position) {
    return CallObjectMethod(collection, "item", {static_cast<double>(position) - 1.0});
}

} // namespace

RadioElement::RadioElement() : target_(GetElement()) {}

std::unique_ptr<PageElement> RadioElement::Clone() const {
    return std::make_unique<RadioElement>(*this);
}

bool RadioElement::Select(const Text& key) {
    return SelectFollowing(key, target_);
}

bool RadioElement::IsChecked() {
    return TruncateToInt32(VariantToNumber(GetVariantProperty(target_, "checked"))) == -1;
}

void RadioElement::Check() {
    PutProperty(target_, "checked", 1.0);
}
void RadioElement::Uncheck() {
    PutProperty(target_, "checked", 0.0);
}

std::unique_ptr<PageElement> CheckBoxElement::Clone() const {
    return std::make_unique<CheckBoxElement>(*this);
}

std::unique_ptr<PageElement> SelectElement::Clone() const {
    return std::make_unique<SelectElement>(*this);
}

bool SelectElement::Select(const Text& key) {
    return SelectFollowing(key, target_);
}

int SelectElement::GetOptionCount() {
    return Length(GetObjectProperty(target_, "options"));
}

int SelectElement::GetSelectedPosition() {
    return TruncateToInt32(VariantToNumber(GetVariantProperty(target_, "selectedIndex")) + 1.0);
}

Text SelectElement::GetOptionText(int position) {
    return GetTextProperty(ItemAt(GetObjectProperty(target_, "options"), position), "text");
}

bool SelectElement::SetSelectedPosition(int position) {
    return PutProperty(target_, "selectedIndex", static_cast<double>(position) - 1.0);
}

std::unique_ptr<PageElement> TableElement::Clone() const {
    return std::make_unique<TableElement>(*this);
}

bool TableElement::Select(const Text& key) {
    return SelectFollowing(key, target_);
}

int TableElement::GetCellCount() {
    return Length(GetObjectProperty(target_, "cells"));
}
int TableElement::GetRowCount() {
    return Length(GetObjectProperty(target_, "rows"));
}

int TableElement::GetRowCellCount(int row) {
    return Length(GetObjectProperty(ItemAt(GetObjectProperty(target_, "rows"), row), "cells"));
}

AutomationObject TableElement::Cell(int row, int column) {
    return ItemAt(GetObjectProperty(ItemAt(GetObjectProperty(target_, "rows"), row), "cells"),
                  column);
}

Text TableElement::GetCellText(int row, int column) {
    return GetTextProperty(Cell(row, column), "outerText");
}
Text TableElement::GetCellHtml(int row, int column) {
    return GetTextProperty(Cell(row, column), "outerHTML");
}

} // namespace zefra
