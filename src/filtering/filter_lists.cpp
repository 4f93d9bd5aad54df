/*
 * Loads each shipped list by name. A usable same-named copy in the user folder is taken first,
 * otherwise the shipped file. One problem line is collected for each copy refused or list left
 * out. ListOf and ListProblem decide whether a text is usable; PopupRules cuts a loaded list down
 * to its window rules.
 */
#include "filtering/filter_lists.h"

#include <optional>

namespace zefra {

namespace {

// The list of `text` (nothing when it could not be read), or why there is none.
std::optional<FilterList> ListOf(const std::optional<std::string>& text, std::string& problem) {
    if (!text) {
        problem = "cannot be read";
        return std::nullopt;
    }
    // The size is checked before parsing, so an oversized text is not parsed. ListProblem then
    // gets an empty list and reports only the size.
    if (text->size() > kMaxListBytes) { // refused before it is read through
        problem = ListProblem({}, text->size());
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
        // 16u << 20 shifted back by 20 is 16, so the message reads "16 MiB".
        return "is larger than " + std::to_string(kMaxListBytes >> 20) + " MiB";
    }
    // Size comes first, then too many rules, then none kept, so only the first problem found is
    // reported.
    if (list.Kept() > kMaxListRules) {
        return "holds more than " + std::to_string(kMaxListRules) + " rules";
    }
    if (list.Kept() == 0) {
        return "holds no rule that can be applied";
    }
    return {};
}

// Hiding rules are left out. E.g. a rule with $popup is kept, and so is "@@||site.com^$document",
// an exception that covers Document.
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
        if (!userFolder.empty()) {
            // Nothing there (or an empty file): the shipped list, without a word.
            const std::optional<std::string> text =
                files.Read(userFolder / name, kMaxListBytes + 1);
            // A failed read reaches ListOf and is reported as "cannot be read". An empty text is
            // passed over with no problem line.
            if (!text || !text->empty()) {
                if (std::optional<FilterList> list = ListOf(text, problem)) {
                    loaded.lists.push_back(std::move(*list));
                    continue;
                }
                loaded.problems.push_back((userFolder / name).string() + " " + problem +
                                          "; the list shipped with the program is used");
            }
        }
        const std::optional<std::string> text = files.Read(shippedFolder / name, kMaxListBytes + 1);
        // An empty shipped text is reported as missing, and the list is left out of `lists`.
        if (text && text->empty()) {
            problem = "is missing";
        } else if (std::optional<FilterList> list = ListOf(text, problem)) {
            loaded.lists.push_back(std::move(*list));
            continue;
        }
        loaded.problems.push_back((shippedFolder / name).string() + " " + problem);
    }
    return loaded;
}

} // namespace zefra
