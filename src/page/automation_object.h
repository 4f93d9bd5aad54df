// AutomationObject: a handle that is empty or holds one counted reference to an
// automation object. Copies add a reference; Clear and destruction release it.
#pragma once

#include "page/automation.h"

namespace zefra {

class AutomationObject {
public:
    AutomationObject() = default;
    // Adopts one reference that the caller already holds.
    AutomationObject(Automation& automation, ObjectId id);
    AutomationObject(const AutomationObject& other);
    AutomationObject(AutomationObject&& other) noexcept;
    AutomationObject& operator=(AutomationObject other) noexcept;
    ~AutomationObject();

    void Clear();
    // True when nothing is held, or what is held stands for no object (which may take
    // a round trip to the automation layer to tell).
    bool IsEmpty() const;
    // Whether a reference is held at all; no round trip.
    bool HoldsReference() const { return automation_ != nullptr; }

    Automation* automation() const { return automation_; }
    ObjectId id() const { return id_; }

private:
    Automation* automation_ = nullptr;
    ObjectId id_ = kNoObject;
};

// The operations of the library over handles (empty handles and failures give the
// empty value of the result; nothing is thrown).
Text GetTextProperty(const AutomationObject& object, const Text& name);
double GetNumberProperty(const AutomationObject& object, const Text& name);
AutomationObject GetObjectProperty(const AutomationObject& object, const Text& name);
Variant GetVariantProperty(const AutomationObject& object, const Text& name);
// GetVariantProperty of each handle, read together where the handles share a backend;
// and the same as texts and as numbers.
std::vector<Variant> GetVariantPropertyOfEach(const std::vector<AutomationObject>& objects,
                                              const Text& name);
std::vector<Text> GetTextPropertyOfEach(const std::vector<AutomationObject>& objects,
                                        const Text& name);
std::vector<double> GetNumberPropertyOfEach(const std::vector<AutomationObject>& objects,
                                            const Text& name);
bool PutProperty(const AutomationObject& object, const Text& name, const Variant& value);
void CallMethod(const AutomationObject& object, const Text& name,
                const std::vector<Variant>& arguments = {});
Text CallTextMethod(const AutomationObject& object, const Text& name,
                    const std::vector<Variant>& arguments = {});
AutomationObject CallObjectMethod(const AutomationObject& object, const Text& name,
                                  const std::vector<Variant>& arguments = {});

// The standard variant conversion to a number: true -1, false and empty 0, a text that
// is a number its value, anything else 0.
double VariantToNumber(const Variant& value);
// A variant as text: texts as they are, numbers in decimal, booleans "True"/"False".
Text VariantToText(const Variant& value);

} // namespace zefra
