// The link box's recent links on the real Win32 window under Wine: 播放 records the link
// before the play request, in a UTF-8 file of the roaming application-data folder; the
// autocompletion's enumerator gives the links holding the typed text, newest first, then
// 清除记录; and through the host's own loop and Wine's own drop-down list, picking
// 清除记录 (Enter or a click) forgets the links and gives back the typed text, while
// Escape picks nothing.
#include "backends/windows/gbk_wide.h"
#include "backends/windows/recent_links_box.h"
#include "backends/windows/win32_gui_host.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <objidl.h>
#include <shlobj.h>
#include <sstream>
#include <string>
#include <vector>
#include <windows.h>
// After windows.h, which it needs.
#include "backends/windows/gui/window_test_support.h"

#include <knownfolders.h>

namespace zefra {
namespace {

namespace fs = std::filesystem;
using testing::PostKey;
using testing::RunSteps;
using testing::TextOf;
using windows_backend::DefaultRecentLinksFile;
using windows_backend::HostOptions;
using windows_backend::kClearRecentLinks;
using windows_backend::RecentLinkEntries;
using windows_backend::Win32GuiHost;
using Entries = std::vector<std::wstring>;
using Links = std::vector<std::string>;

// The links keep the order they are given in, and matching ignores case: "A.TEST" picks both
// "a.test" and "A.test" links, each offered in its stored spelling. The clearing entry always
// comes last, even when no link matches.
TEST(RecentLinkEntries, TheLinksHoldingTheTypedTextThenTheClearingEntry) {
    const Links links{"http://a.test/2", "http://A.test/1", "http://b.test/视频"};
    struct Case {
        const wchar_t* typed;
        Entries entries;
    };
    const Case cases[] = {
        {L"", {L"http://a.test/2", L"http://A.test/1", L"http://b.test/视频", kClearRecentLinks}},
        {L"A.TEST", {L"http://a.test/2", L"http://A.test/1", kClearRecentLinks}},
        {L"视", {L"http://b.test/视频", kClearRecentLinks}},
        {L"nothing like it", {kClearRecentLinks}},
    };
    // The typed text goes into the failure message as UTF-8, so a failure names the case that
    // broke.
    for (const Case& c : cases) {
        EXPECT_EQ(RecentLinkEntries(links, c.typed), c.entries)
            << windows_backend::Utf8FromWide(c.typed);
    }
    // With no links at all, even the clearing entry is left out.
    EXPECT_EQ(RecentLinkEntries({}, L""), Entries{});
}

TEST(RecentLinksFile, IsZefrasInTheRoamingApplicationDataFolder) {
    PWSTR roaming = nullptr;
    // SHGetKnownFolderPath allocates the string with the COM task allocator, so it is freed with
    // CoTaskMemFree once the path has copied it.
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming), S_OK);
    const fs::path folder(roaming);
    CoTaskMemFree(roaming);
    EXPECT_EQ(DefaultRecentLinksFile(), folder / L"Zefra" / L"recent-links.txt");
}

class RecentLinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a folder named after itself. The folder is wiped first, so links left by
        // an earlier run cannot show up as recorded ones.
        folder = fs::temp_directory_path() /
                 (std::string("zefra-recent-") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        // Only the path is set here; nothing creates the file. A first Load therefore starts with
        // no links, as the play test checks with its first Offered().
        file = folder / "Zefra" / "recent-links.txt";
    }
    void TearDown() override {
        // The host is destroyed before the folder is removed, so everything it does while tearing
        // down happens before its files go.
        host.reset();
        fs::remove_all(folder);
    }

    // Load can be called again after host.reset() to act as the next start of the program, reading
    // the same file.
    void Load() {
        host = std::make_unique<Win32GuiHost>(&windows_backend::CreateSystemBrowser,
                                              HostOptions{file});
        ASSERT_TRUE(host->Initialise());
        MainWindowEvents events;
        events.playClicked = [this] {
            ++plays;
            // Snapshotting the links inside the play event shows whether a link was recorded
            // before the play request ran.
            linksAtPlay = host->LinkBox()->Links().Items();
        };
        host->LoadMainWindow(events);
        ASSERT_NE(host->Window(Control::MainWindow), nullptr);
        ASSERT_NE(host->LinkBox(), nullptr);
    }

    HWND Edit() { return host->Window(Control::Edit1); }

    void Play(const wchar_t* link) {
        SetWindowTextW(Edit(), link);
        // BM_CLICK is sent, not posted, so the click handling, the recording and the play event
        // have all finished when Play returns.
        SendMessageW(host->Window(Control::Button1), BM_CLICK, 0, 0);
    }

    Links FileLines() const {
        // Reading in binary compares the stored UTF-8 bytes as they are. A file that does not
        // exist yet reads as no lines.
        std::ifstream in(file, std::ios::binary);
        Links lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // All the enumerator gives in one pass.
    Entries Offered() {
        IEnumString* offer = host->LinkBox()->Enumerator();
        offer->Reset();
        Entries entries;
        // Entries are fetched eight at a time, and each string is copied before being freed. A
        // short last batch still counts as success, so the loop stops only on the next call, which
        // fetches zero.
        LPOLESTR strings[8] = {};
        ULONG fetched = 0;
        while (SUCCEEDED(offer->Next(8, strings, &fetched)) && fetched > 0) {
            for (ULONG i = 0; i < fetched; ++i) {
                entries.emplace_back(strings[i]);
                CoTaskMemFree(strings[i]);
            }
        }
        return entries;
    }

    fs::path folder;
    fs::path file;
    std::unique_ptr<Win32GuiHost> host;
    int plays = 0;
    Links linksAtPlay;
};

TEST_F(RecentLinksTest, PlayRecordsTheLinkBeforeThePlayRequestNewestFirstEachOnce) {
    Load();
    EXPECT_EQ(Offered(), Entries{});
    Play(L"http://a.test/1");
    EXPECT_EQ(linksAtPlay, Links{"http://a.test/1"});
    Play(L"http://a.test/视频");
    Play(L"http://a.test/1");
    // A blank link still raises the play event (plays is 4) but is not recorded.
    Play(L"   ");
    EXPECT_EQ(plays, 4);
    const Links expected{"http://a.test/1", "http://a.test/视频"};
    EXPECT_EQ(FileLines(), expected);
    EXPECT_EQ(Offered(), (Entries{L"http://a.test/1", L"http://a.test/视频", kClearRecentLinks}));

    // A pass can be cut short, skipped along and copied where it stands.
    IEnumString* offer = host->LinkBox()->Enumerator();
    offer->Reset();
    // Skipping one entry passes the first link. The clone starts where the original stands, so
    // both give the second link next.
    EXPECT_EQ(offer->Skip(1), S_OK);
    IEnumString* copy = nullptr;
    ASSERT_EQ(offer->Clone(&copy), S_OK);
    for (IEnumString* pass : {offer, copy}) {
        LPOLESTR next = nullptr;
        ASSERT_EQ(pass->Next(1, &next, nullptr), S_OK);
        EXPECT_STREQ(next, L"http://a.test/视频");
        CoTaskMemFree(next);
    }
    // After that Next, only the clearing entry is left in the copy, so skipping five runs out and
    // returns S_FALSE.
    EXPECT_EQ(copy->Skip(5), S_FALSE);
    copy->Release();

    // The next start offers the same.
    host.reset();
    Load();
    EXPECT_EQ(host->LinkBox()->Links().Items(), expected);
    // Three entries: the two links read back from the file, plus the clearing entry.
    EXPECT_EQ(Offered().size(), 3u);
}

// The drop-down list that Wine's autocompletion shows: a top-level window of this thread
// holding a list box (Windows' own list is made differently; this check is Wine's).
HWND DropDownList() {
    HWND found = nullptr;
    // The search walks this thread's top-level windows and stops at the first visible one holding
    // a list box. If there is none, the result stays null; a message sent to null returns 0, so
    // the count step simply keeps failing.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM result) -> BOOL {
            const HWND list = FindWindowExW(window, nullptr, L"ListBox", nullptr);
            if (list != nullptr && IsWindowVisible(window)) {
                *reinterpret_cast<HWND*>(result) = list;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

enum class Pick { Enter, Click, Escape };

struct PickCase {
    const char* name;
    const wchar_t* typed; // empty: Down opens the list
    Pick pick;
    // Whether the pick should empty the links and the file.
    bool clears;
};

class RecentLinksPick : public RecentLinksTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(RecentLinksPick, TheClearingEntryPickedForgetsTheLinksAndGivesBackTheTypedText) {
    const PickCase& c = GetParam();
    Load();
    Play(L"http://a.test/1");
    Play(L"http://a.test/2");
    // The box is emptied and the play count reset, so the checks below see only what opening and
    // picking do. Picking must never start a play.
    SetWindowTextW(Edit(), L"");
    plays = 0;
    SetFocus(Edit());
    int listed = 0;
    std::wstring previewed;
    std::wstring textAfter;

    const std::size_t done = RunSteps(
        host->Window(Control::MainWindow), [&] { host->RunMessageLoop(); },
        {
            [&] {
                // With no typed text, Down opens the full list. Otherwise each character is posted
                // as WM_CHAR, as typing would send it.
                if (*c.typed == L'\0') {
                    PostKey(Edit(), VK_DOWN);
                }
                for (const wchar_t* k = c.typed; *k != L'\0'; ++k) {
                    PostMessageW(Edit(), WM_CHAR, *k, 1);
                }
                return true;
            },
            [&] {
                listed = static_cast<int>(SendMessageW(DropDownList(), LB_GETCOUNT, 0, 0));
                // Three rows means both links matched, plus the clearing entry. The text must
                // still be exactly what was typed, so the opening alone changed nothing.
                return host->LinkBox()->ListShown() && TextOf(Edit()) == c.typed && listed == 3;
            },
            [&] {
                // Wine sorts the list: the two links, then the clearing entry.
                for (int i = 0; i < 3; ++i) {
                    PostKey(Edit(), VK_DOWN);
                }
                return true;
            },
            [&] {
                previewed = TextOf(Edit());
                // Moving onto a row previews its text in the box while the list stays open.
                return previewed == kClearRecentLinks && host->LinkBox()->ListShown();
            },
            [&] {
                const HWND list = DropDownList();
                RECT item{};
                // Row 2 is the third row, the clearing entry. The click lands two pixels inside
                // its top-left corner, in the list's client coordinates.
                SendMessageW(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
                switch (c.pick) {
                case Pick::Enter:
                    PostKey(Edit(), VK_RETURN);
                    break;
                case Pick::Click:
                    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON,
                                 MAKELPARAM(item.left + 2, item.top + 2));
                    PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(item.left + 2, item.top + 2));
                    break;
                case Pick::Escape:
                    PostKey(Edit(), VK_ESCAPE);
                    break;
                }
                return true;
            },
            [&] {
                // For a clearing pick, the box must hold the typed text again rather than the
                // clearing entry's preview.
                textAfter = TextOf(Edit());
                return !host->LinkBox()->ListShown();
            },
        });
    // Reaching all six steps means every stage happened. Otherwise the message shows how far the
    // list got.
    EXPECT_EQ(done, 6u) << "listed " << listed << ", previewed "
                        << windows_backend::Utf8FromWide(previewed);
    EXPECT_EQ(plays, 0);
    if (c.clears) {
        EXPECT_TRUE(host->LinkBox()->Links().Items().empty());
        EXPECT_EQ(FileLines(), Links{});
        EXPECT_EQ(textAfter, c.typed);
    } else {
        // Escape keeps both links, newest first.
        EXPECT_EQ(host->LinkBox()->Links().Items(), (Links{"http://a.test/2", "http://a.test/1"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecentLinksPick,
    ::testing::Values(PickCase{"TypedThenEnter", L"a.test", Pick::Enter, true},
                      PickCase{"DownThenClick", L"", Pick::Click, true},
                      PickCase{"TypedThenEscape", L"a.test", Pick::Escape, false}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace zefra
