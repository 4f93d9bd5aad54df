// The links the user played, for the link box to offer again: newest first, each once,
// at most kMaxRecentLinks. Kept in a file of the user's data folder, one link a line
// (UTF-8, the GUI's own text), replaced as a whole so that a crash mid-write leaves the
// previous file. A file that cannot be read, or is not such a list, is ignored and
// replaced by the next save: the history is a convenience, never a reason to fail.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace zefra {

inline constexpr std::size_t kMaxRecentLinks = 50;

class RecentLinks {
public:
    // An empty path keeps the history in memory only.
    explicit RecentLinks(std::filesystem::path file = {});

    // Reads the file, when there is one; what cannot be read leaves the list empty.
    void Load();
    // Puts `link` first (taking it from where it was), drops the oldest beyond the
    // limit, and saves. Blank links, and links with control characters (a line break
    // would split the line) or that are not UTF-8, are not kept.
    void Add(const std::string& link);
    void Clear();
    const std::vector<std::string>& Items() const { return items_; }
    // False when the file could not be written; the list in memory stays as it is.
    bool Save() const;

private:
    std::filesystem::path file_;
    std::vector<std::string> items_;
};

} // namespace zefra
