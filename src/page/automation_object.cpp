#include "page/automation_object.h"

#include <charconv>
#include <cmath>
#include <string>

namespace zefra {

AutomationObject::AutomationObject(Automation& automation, ObjectId id)
    : automation_(id == kNoObject ? nullptr : &automation), id_(id) {}

AutomationObject::AutomationObject(const AutomationObject& other)
    : automation_(other.automation_), id_(other.id_) {
    if (automation_ != nullptr) {
        automation_->AddRef(id_);
    }
}

AutomationObject::AutomationObject(AutomationObject&& other) noexcept
    : automation_(other.automation_), id_(other.id_) {
    other.automation_ = nullptr;
    other.id_ = kNoObject;
}

AutomationObject& AutomationObject::operator=(AutomationObject other) noexcept {
    std::swap(automation_, other.automation_);
    std::swap(id_, other.id_);
    return *this;
}

AutomationObject::~AutomationObject() {
    Clear();
}

void AutomationObject::Clear() {
    if (automation_ != nullptr) {
        automation_->Release(id_);
    }
    automation_ = nullptr;
    id_ = kNoObject;
}

bool AutomationObject::IsEmpty() const {
    return automation_ == nullptr || !automation_->IsLive(id_);
}

Text GetTextProperty(const AutomationObject& object, const Text& name) {
    return VariantToText(GetVariantProperty(object, name));
}

double GetNumberProperty(const AutomationObject& object, const Text& name) {
    return VariantToNumber(GetVariantProperty(object, name));
}

AutomationObject GetObjectProperty(const AutomationObject& object, const Text& name) {
    if (object.automation() == nullptr) {
        return {};
    }
    return AutomationObject(*object.automation(),
                            object.automation()->GetObject(object.id(), name));
}

Variant GetVariantProperty(const AutomationObject& object, const Text& name) {
    if (object.automation() == nullptr) {
        return {};
    }
    return object.automation()->Get(object.id(), name);
}

std::vector<Variant> GetVariantPropertyOfEach(const std::vector<AutomationObject>& objects,
                                              const Text& name) {
    std::vector<Variant> values(objects.size());
    // The handles of the first automation go in one read; any other's one by one.
    Automation* shared = nullptr;
    std::vector<ObjectId> ids(objects.size(), kNoObject);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        Automation* automation = objects[i].automation();
        if (automation == nullptr) {
            continue; // an empty handle reads as the empty value
        }
        if (shared != nullptr && automation != shared) {
            values[i] = GetVariantProperty(objects[i], name);
            continue;
        }
        shared = automation;
        ids[i] = objects[i].id();
    }
    if (shared != nullptr) {
        const std::vector<Variant> read = shared->GetEachOf(ids, name);
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (ids[i] != kNoObject) {
                values[i] = read[i];
            }
        }
    }
    return values;
}

std::vector<Text> GetTextPropertyOfEach(const std::vector<AutomationObject>& objects,
                                        const Text& name) {
    std::vector<Text> texts;
    for (const Variant& value : GetVariantPropertyOfEach(objects, name)) {
        texts.push_back(VariantToText(value));
    }
    return texts;
}

std::vector<double> GetNumberPropertyOfEach(const std::vector<AutomationObject>& objects,
                                            const Text& name) {
    std::vector<double> numbers;
    for (const Variant& value : GetVariantPropertyOfEach(objects, name)) {
        numbers.push_back(VariantToNumber(value));
    }
    return numbers;
}

bool PutProperty(const AutomationObject& object, const Text& name, const Variant& value) {
    return object.automation() != nullptr && object.automation()->Put(object.id(), name, value);
}

void CallMethod(const AutomationObject& object, const Text& name,
                const std::vector<Variant>& arguments) {
    if (object.automation() != nullptr) {
        object.automation()->Call(object.id(), name, arguments);
    }
}

Text CallTextMethod(const AutomationObject& object, const Text& name,
                    const std::vector<Variant>& arguments) {
    if (object.automation() == nullptr) {
        return {};
    }
    return VariantToText(object.automation()->Call(object.id(), name, arguments));
}

AutomationObject CallObjectMethod(const AutomationObject& object, const Text& name,
                                  const std::vector<Variant>& arguments) {
    if (object.automation() == nullptr) {
        return {};
    }
    return AutomationObject(*object.automation(),
                            object.automation()->CallObject(object.id(), name, arguments));
}

double VariantToNumber(const Variant& value) {
    if (const auto* b = std::get_if<bool>(&value)) {
        return *b ? -1.0 : 0.0;
    }
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return *d;
    }
    if (const auto* t = std::get_if<Text>(&value)) {
        // The whole text, blanks around it aside, must be a number.
        const auto first = t->find_first_not_of(" \t");
        const auto last = t->find_last_not_of(" \t");
        if (first == Text::npos) {
            return 0.0;
        }
        std::string_view number(t->data() + first, last - first + 1);
        if (!number.empty() && number.front() == '+') {
            number.remove_prefix(1);
        }
        double parsed = 0.0;
        const auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), parsed);
        return error == std::errc() && end == number.data() + number.size() && std::isfinite(parsed)
                   ? parsed
                   : 0.0;
    }
    return 0.0;
}

Text VariantToText(const Variant& value) {
    if (const auto* t = std::get_if<Text>(&value)) {
        return *t;
    }
    if (const auto* b = std::get_if<bool>(&value)) {
        return *b ? "True" : "False";
    }
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        return std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        char buffer[32];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *d);
        return error == std::errc() ? Text(buffer, end) : Text();
    }
    return {};
}

} // namespace zefra
