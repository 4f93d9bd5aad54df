#include "page/element_collection.h"

namespace zefra {

std::unique_ptr<ElementCollection> ElementCollection::Clone() const {
    return std::make_unique<ElementCollection>(*this);
}

int ElementCollection::SetObject(const AutomationObject& object) {
    handle_ = object;
    return handle_.IsEmpty() ? 0 : 1;
}

int ElementCollection::GetLength() {
    return TruncateToInt32(GetNumberProperty(handle_, "length"));
}

int ElementCollection::GetIe8Length() {
    return TruncateToInt32(GetNumberProperty(handle_, "ie8_length"));
}

int ElementCollection::SetLength(int length) {
    return PutProperty(handle_, "length", std::int32_t{length}) ? 1 : 0;
}

Text ElementCollection::ToString() {
    return CallTextMethod(handle_, "toString");
}

AutomationObject ElementCollection::Item(int index, int second) {
    return CallObjectMethod(handle_, "item", {std::int32_t{index}, std::int32_t{second}});
}

AutomationObject ElementCollection::Tags(const Text& tag) {
    return CallObjectMethod(handle_, "tags", {tag});
}

AutomationObject ElementCollection::Urns(const Variant& behaviour) {
    return CallObjectMethod(handle_, "urns", {behaviour});
}

AutomationObject ElementCollection::NamedItem(const Text& name) {
    return CallObjectMethod(handle_, "namedItem", {name});
}

AutomationObject ElementCollection::Ie8Item(int index) {
    return CallObjectMethod(handle_, "ie8_item", {std::int32_t{index}});
}

AutomationObject ElementCollection::Ie8NamedItem(const Text& name) {
    return CallObjectMethod(handle_, "ie8_namedItem", {name});
}

} // namespace zefra
