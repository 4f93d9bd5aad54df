#include "page/automation.h"

#include "page/automation_object.h"

namespace zefra {

std::vector<Variant> Automation::GetEachOf(const std::vector<ObjectId>& ids, const Text& name) {
    std::vector<ObjectId> live;
    for (const ObjectId id : ids) {
        if (id != kNoObject) {
            live.push_back(id);
        }
    }
    const std::vector<Variant> read = live.empty() ? std::vector<Variant>() : GetEach(live, name);
    std::vector<Variant> values(ids.size());
    for (std::size_t i = 0, k = 0; i < ids.size() && k < read.size(); ++i) {
        if (ids[i] != kNoObject) {
            values[i] = read[k++];
        }
    }
    return values;
}

std::vector<CollectionItems> Automation::ItemsOfEach(const std::vector<ObjectId>& collections,
                                                     const std::vector<bool>& withValues,
                                                     const Text& valueName) {
    const std::vector<Variant> lengths = GetEachOf(collections, "length");
    std::vector<CollectionItems> found(collections.size());
    for (std::size_t k = 0; k < collections.size(); ++k) {
        const std::int32_t n = TruncateToInt32(VariantToNumber(lengths[k]));
        for (std::int32_t i = 0; i < n; ++i) {
            found[k].items.push_back(
                CallObject(collections[k], "item", {std::int32_t{i}, std::int32_t{0}}));
        }
    }
    for (std::size_t k = 0; k < collections.size() && k < withValues.size(); ++k) {
        if (withValues[k]) {
            found[k].values = GetEachOf(found[k].items, valueName);
        }
    }
    return found;
}

} // namespace zefra
