// The link box's offer of the links played before: the system's autocompletion
// (IAutoComplete2) over the edit control, its list opened as the user types and by Down,
// fed by an enumerator of the links that hold the typed text anywhere, newest first, and
// after them one entry that forgets them all, as on Linux. The system's own matching (the
// start of an entry) is off: it would hide the clearing entry whenever text is typed.
// The links are kept in a UTF-8 file (RecentLinks); the box shows them through the wide
// functions.
#pragma once

#include "history/recent_links.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct HWND__;
struct IEnumString;
struct tagMSG;

namespace zefra::windows_backend {

// The entry after the links that forgets them.
inline constexpr wchar_t kClearRecentLinks[] = L"清除记录";

// What the box offers for `links` (UTF-8, newest first) while `typed` is in the edit: the
// links that hold it anywhere, regardless of case, then the clearing entry whenever there
// are links at all.
std::vector<std::wstring> RecentLinkEntries(const std::vector<std::string>& links,
                                            std::wstring_view typed);

class RecentLinksBox {
public:
    // Reads the links of `file` (an empty path keeps them in memory) and offers them in
    // `edit`; where the system cannot make the autocompletion, nothing is offered and the
    // links are still kept.
    RecentLinksBox(HWND__* edit, std::filesystem::path file);
    ~RecentLinksBox();
    RecentLinksBox(const RecentLinksBox&) = delete;
    RecentLinksBox& operator=(const RecentLinksBox&) = delete;

    // A link that is played goes first.
    void Record(std::wstring_view link);
    const RecentLinks& Links() const { return links_; }
    // True once, after the first save of the links that failed.
    bool TakeSaveFailureNotice() { return links_.TakeSaveFailureNotice(); }

    // The user changed the edit's text (typing, pasting, deleting): what the links are
    // matched against, and what the box gets back when the clearing entry is picked.
    // Texts that the autocompletion puts in as a whole (the entry the user moves to) are
    // not typed.
    void NoteTyped();
    // Whether `message`, about to be handled, may pick an entry of the open list: Enter
    // in the edit, or a mouse button on the list (a window outside the edit's top-level
    // window). Escape and a click elsewhere close the list without picking.
    bool MayPick(const tagMSG& message) const;
    // After such a message: when the list closed with the clearing entry in the edit, it
    // was picked, so the links are forgotten and the edit gets back what the user had
    // typed. True if so.
    bool ClearIfPicked();
    // The edit holds the clearing entry while there are links to clear.
    bool HoldsClearEntry() const;

    // The offer's enumerator (not counted for the caller), and whether its list shows.
    IEnumString* Enumerator() const;
    bool ListShown() const;

private:
    struct Parts;
    // Hands the enumerator the links and the typed text, and has the list read it again.
    void Refresh();
    std::wstring Text() const;

    HWND__* edit_;
    RecentLinks links_;
    std::wstring typed_;
    std::unique_ptr<Parts> parts_;
};

} // namespace zefra::windows_backend
