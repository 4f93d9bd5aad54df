/*
 * Reads and saves the ad-filter switch in a settings file shared through ListFileStore. Reading
 * lets the last recognised line win and defaults to on. Saving rewrites the file under the list
 * lock, keeps every other non-empty line and puts one fresh key line at the end.
 */
#include "filtering/filter_setting.h"

#include <string>
#include <string_view>

namespace zefra {

namespace {

constexpr std::string_view kKey = "ad-filter=";
// A settings file is a few short lines; anything beyond is not one.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

} // namespace

bool ReadFilteringOn(ListFileStore& files, const std::filesystem::path& settings) {
    const auto text = files.Read(settings, kMaxSettingsBytes);
    if (!text) {
        return true;
    }
    // Only the two exact values count, and the last one wins: "ad-filter=off" followed by
    // "ad-filter=yes" stays off.
    bool on = true;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line == "ad-filter=off") {
            on = false;
        } else if (line == "ad-filter=on") {
            on = true;
        }
    }
    return on;
}

bool SaveFilteringOn(ListFileStore& files, const std::filesystem::path& settings, bool on) {
    // Holding the lock across both the read and the replace keeps another process's save from
    // being lost between them.
    const auto lock = files.LockList(settings);
    const auto text = files.Read(settings, kMaxSettingsBytes);
    std::string content;
    std::string_view rest = text ? std::string_view(*text) : std::string_view();
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        // Every old key line, whatever its value, is dropped along with blank lines, so the saved
        // file holds exactly one key line.
        if (!line.starts_with(kKey) && !line.empty()) {
            content += line;
            content += '\n';
        }
    }
    content += kKey;
    content += on ? "on\n" : "off\n";
    return files.Replace(settings, content);
}

} // namespace zefra
