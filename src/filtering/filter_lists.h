// The lists the program filters with: each shipped with the program, or, when the user
// put a newer copy of the same name in the data folder's "filters" folder, that copy.
// A list is input like any other: one that cannot be read, is larger than the limits,
// or holds no rule the engines apply is refused with a word, and the shipped one kept.
#pragma once

#include "filtering/filter_rules.h"
#include "history/list_file_store.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace zefra {

// What one list may hold: what the engines compile in reasonable time and memory.
inline constexpr std::size_t kMaxListBytes = 16u << 20;
inline constexpr std::size_t kMaxListRules = 150'000;

// The lists the program ships, by file name, in the order they are applied.
inline constexpr const char* kShippedListNames[] = {"easylist.txt", "adguard-chinese.txt"};

// Why `list` (read from `size` bytes) cannot be used; empty when it can.
std::string ListProblem(const FilterList& list, std::size_t size);

struct LoadedLists {
    std::vector<FilterList> lists;
    // One line per list refused or missing: "NAME: why".
    std::vector<std::string> problems;
};

// Reads the lists of `shippedFolder`, each replaced by a usable copy of the same name in
// `userFolder`.
LoadedLists LoadFilterLists(ListFileStore& files, const std::filesystem::path& shippedFolder,
                            const std::filesystem::path& userFolder);

// The rules of `list` that decide on a page's new windows: those for pop-ups, and the
// exceptions that let a whole page through. A small part of a list, for the process that
// opens windows and loads no page.
FilterList PopupRules(const FilterList& list);

} // namespace zefra
