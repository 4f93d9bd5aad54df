#include "filtering/filter_lists.h"

#include <optional>

namespace zefra {

namespace {

// The list of `file`, or why there is none.
std::optional<FilterList> ReadList(ListFileStore& files, const std::filesystem::path& file,
                                   std::string& problem) {
    const std::optional<std::string> text = files.Read(file, kMaxListBytes + 1);
    if (!text) {
        problem = "cannot be read";
        return std::nullopt;
    }
    if (text->empty()) {
        problem = "is empty or missing";
        return std::nullopt;
    }
    FilterList list = ParseFilterList(*text);
    problem = ListProblem(list, text->size());
    if (!problem.empty()) {
        return std::nullopt;
    }
    return list;
}

} // namespace

std::string ListProblem(const FilterList& list, std::size_t size) {
    if (size > kMaxListBytes) {
        return "is larger than " + std::to_string(kMaxListBytes >> 20) + " MiB";
    }
    if (list.Kept() > kMaxListRules) {
        return "holds more than " + std::to_string(kMaxListRules) + " rules";
    }
    if (list.Kept() == 0) {
        return "holds no rule that can be applied";
    }
    return {};
}

FilterList PopupRules(const FilterList& list) {
    FilterList popups;
    for (const NetworkRule& rule : list.network) {
        if ((rule.kinds & MaskOf(RequestKind::Popup)) != 0 ||
            (rule.exception && (rule.kinds & MaskOf(RequestKind::Document)) != 0)) {
            popups.network.push_back(rule);
        }
    }
    return popups;
}

LoadedLists LoadFilterLists(ListFileStore& files, const std::filesystem::path& shippedFolder,
                            const std::filesystem::path& userFolder) {
    LoadedLists loaded;
    for (const char* name : kShippedListNames) {
        std::string problem;
        const std::filesystem::path user = userFolder / name;
        std::error_code error;
        if (!userFolder.empty() && std::filesystem::exists(user, error)) {
            if (std::optional<FilterList> list = ReadList(files, user, problem)) {
                loaded.lists.push_back(std::move(*list));
                continue;
            }
            loaded.problems.push_back(user.string() + " " + problem +
                                      "; the list shipped with the program is used");
        }
        if (std::optional<FilterList> list = ReadList(files, shippedFolder / name, problem)) {
            loaded.lists.push_back(std::move(*list));
        } else {
            loaded.problems.push_back((shippedFolder / name).string() + " " + problem);
        }
    }
    return loaded;
}

} // namespace zefra
