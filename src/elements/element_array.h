// ElementArray: the handles of a set of elements, positions 1 to Count(). It owns its
// handles: copying copies each (one more reference), releasing releases each.
#pragma once

#include "page/automation_object.h"

#include <vector>

namespace zefra {

class ElementArray {
public:
    int Count() const { return static_cast<int>(handles_.size()); }
    // The handle at a 1-based position; an empty handle outside 1..Count().
    AutomationObject At(int position) const {
        return position >= 1 && position <= Count()
                   ? handles_[static_cast<std::size_t>(position - 1)]
                   : AutomationObject();
    }
    void Append(const AutomationObject& handle) { handles_.push_back(handle); }
    // Takes the caller's reference instead of adding one.
    void Append(AutomationObject&& handle) { handles_.push_back(std::move(handle)); }
    void Clear() { handles_.clear(); }
    bool Empty() const { return handles_.empty(); }

private:
    std::vector<AutomationObject> handles_;
};

} // namespace zefra
