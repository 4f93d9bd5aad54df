// The links the user played, for the link box to offer again: newest first, each once,
// at most kMaxRecentLinks. Kept in a file of the user's data folder, one link a line
// (UTF-8, the GUI's own text), replaced as a whole so that a crash mid-write leaves the
// previous file. A file that cannot be read, or is not such a list, is ignored and
// replaced by the next save: the history is a convenience, never a reason to fail.
//
// Several windows (processes) may share the file. Each change (a link played, the list
// cleared) is made to what the file holds at that moment, under the list's lock, and
// the window's list becomes the result: no window's link is lost to another's save, and
// clearing in one window clears the shared list. A window's list shows the others'
// links as of its start and its own last change. Where the file cannot be read, the
// window's own list is the basis.
#pragma once

#include "history/list_file_store.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace zefra {

inline constexpr std::size_t kMaxRecentLinks = 50;
// The entry after the links that forgets them; a link of this text is not kept, so that
// no link looks like it.
inline constexpr char kClearRecentLinksText[] = "清除记录";

class RecentLinks {
public:
    // An empty path keeps the history in memory only.
    explicit RecentLinks(ListFileStore& store, std::filesystem::path file = {});

    // Reads the file, when there is one; what cannot be read leaves the list empty.
    void Load();
    // Puts `link` first (taking it from where it was), drops the oldest beyond the
    // limit, and saves. Blank links, links with control characters (a line break would
    // split the line), links that are not UTF-8, and the clearing entry's text are not
    // kept. False when the file could not be written; the window's list is changed all
    // the same.
    bool Add(const std::string& link);
    bool Clear();
    const std::vector<std::string>& Items() const { return items_; }

    // True once, after the first save that failed: the user is told once, not on every
    // play.
    bool TakeSaveFailureNotice();

private:
    template <typename Change>
    bool Update(Change change);
    void ReadFromFile();

    ListFileStore& store_;
    std::filesystem::path file_;
    std::vector<std::string> items_;
    bool saveFailed_ = false;
    bool failureNoticed_ = false;
};

} // namespace zefra
