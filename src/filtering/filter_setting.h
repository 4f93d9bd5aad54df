// The user's choice of ad filtering, remembered across starts in the data folder's
// "settings.txt" as the line "ad-filter=off" or "ad-filter=on". On by default, and
// whenever the file says nothing readable about it. Other lines of the file are kept.
#pragma once

#include "history/list_file_store.h"

#include <filesystem>

namespace zefra {

inline constexpr char kSettingsFileName[] = "settings.txt";

bool ReadFilteringOn(ListFileStore& files, const std::filesystem::path& settings);
// False when the file could not be written.
bool SaveFilteringOn(ListFileStore& files, const std::filesystem::path& settings, bool on);

} // namespace zefra
