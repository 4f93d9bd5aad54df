#include "fakes/fake_list_file_store.h"
#include "history/recent_links.h"

#include <gtest/gtest.h>
#include <string>

namespace zefra {
namespace {

using Links = std::vector<std::string>;

class RecentLinksTest : public ::testing::Test {
protected:
    Links Reloaded() {
        RecentLinks again(store, file);
        again.Load();
        return again.Items();
    }

    fakes::FakeListFileStore store;
    const std::filesystem::path file = "data/recent-links.txt";
};

TEST_F(RecentLinksTest, NewestFirstEachOnceAndKeptAcrossRuns) {
    RecentLinks links(store, file);
    links.Load();
    EXPECT_TRUE(links.Items().empty());
    EXPECT_TRUE(links.Add("http://a/1"));
    links.Add("http://a/2");
    links.Add("http://a/1");
    links.Add("http://a/中文");
    EXPECT_EQ(links.Items(), (Links{"http://a/中文", "http://a/1", "http://a/2"}));
    EXPECT_EQ(store.files[file], "http://a/中文\nhttp://a/1\nhttp://a/2\n");
    EXPECT_EQ(Reloaded(), links.Items());
    EXPECT_EQ(store.writesUnderLock, 4);
}

TEST_F(RecentLinksTest, KeepsTheNewestFifty) {
    RecentLinks links(store, file);
    for (int i = 1; i <= 55; ++i) {
        links.Add("http://a/" + std::to_string(i));
    }
    ASSERT_EQ(links.Items().size(), kMaxRecentLinks);
    EXPECT_EQ(links.Items().front(), "http://a/55");
    EXPECT_EQ(links.Items().back(), "http://a/6");
    EXPECT_EQ(Reloaded(), links.Items());
}

TEST_F(RecentLinksTest, WhatIsNoLinkIsNotKept) {
    RecentLinks links(store, file);
    // The last one reads exactly as the list's entry that clears it.
    for (const std::string& link :
         Links{"", "   ", "a\nb", "a\rb", "tab\there", "\xFF\xFE", "\xC0\xAF", "\xED\xA0\x80",
               std::string(9000, 'x'), kClearRecentLinksText}) {
        links.Add(link);
    }
    EXPECT_TRUE(links.Items().empty());
    EXPECT_FALSE(store.files.contains(file));
}

// What an editor, another program or a damaged disk may leave: the good lines survive,
// once each, and nothing fails.
TEST_F(RecentLinksTest, ReadsOnlyTheLinksOfWhatIsThere) {
    const std::string longLine(9000, 'x');
    const struct {
        const char* what;
        std::string content;
        Links links;
    } cases[] = {
        {"junk between links",
         std::string("http://a/1\n\xFF\xFE junk\n\0\0\nhttp://a/1\r\nhttp://a/2\r\n", 45),
         {"http://a/1", "http://a/2"}},
        {"a byte-order mark", "\xEF\xBB\xBFhttp://a/1\nhttp://a/2\n", {"http://a/1", "http://a/2"}},
        {"a last line without its end", "http://a/1\nhttp://a/2", {"http://a/1", "http://a/2"}},
        {"an overlong line",
         "http://a/1\n" + longLine + "\nhttp://a/2\n",
         {"http://a/1", "http://a/2"}},
        {"the clearing entry's text", "清除记录\nhttp://a/1\n", {"http://a/1"}},
        {"a file beyond any list: the line the limit cuts is dropped",
         "http://a/1\n" + std::string(500'000, 'y'),
         {"http://a/1"}},
    };
    for (const auto& c : cases) {
        store.files[file] = c.content;
        EXPECT_EQ(Reloaded(), c.links) << c.what;
    }
    // No more than a full list can hold is ever asked for.
    EXPECT_LT(store.largestRead, 3 + kMaxRecentLinks * (8192 + 2) + 2);
}

// Two windows on one file: each change is made to what the file holds, so neither loses
// the other's links, and clearing in one clears the shared list.
TEST_F(RecentLinksTest, WindowsSharingTheFileKeepEachOthersLinks) {
    RecentLinks first(store, file);
    RecentLinks second(store, file);
    first.Load();
    second.Load();
    first.Add("http://a/1");
    second.Add("http://b/1");
    first.Add("http://a/2");
    EXPECT_EQ(first.Items(), (Links{"http://a/2", "http://b/1", "http://a/1"}));
    EXPECT_EQ(Reloaded(), first.Items());

    second.Clear();
    first.Add("http://a/3");
    EXPECT_EQ(Reloaded(), Links{"http://a/3"});
}

TEST_F(RecentLinksTest, AFileThatCannotBeReadOrWrittenLeavesTheWindowsOwnList) {
    store.unreadable.insert(file);
    store.unwritable.insert(file);
    RecentLinks links(store, file);
    links.Load();
    EXPECT_TRUE(links.Items().empty());
    EXPECT_FALSE(links.TakeSaveFailureNotice()); // nothing failed yet
    EXPECT_FALSE(links.Add("http://a/1"));
    EXPECT_FALSE(links.Add("http://a/2"));
    EXPECT_EQ(links.Items(), (Links{"http://a/2", "http://a/1"}));
    // Told once, not on every play.
    EXPECT_TRUE(links.TakeSaveFailureNotice());
    EXPECT_FALSE(links.TakeSaveFailureNotice());
    links.Add("http://a/3");
    EXPECT_FALSE(links.TakeSaveFailureNotice());
}

TEST_F(RecentLinksTest, ClearForgetsEverything) {
    RecentLinks links(store, file);
    links.Add("http://a/1");
    EXPECT_TRUE(links.Clear());
    EXPECT_TRUE(links.Items().empty());
    EXPECT_TRUE(Reloaded().empty());
}

TEST_F(RecentLinksTest, WithoutAFileTheListLivesInMemory) {
    RecentLinks links(store);
    EXPECT_TRUE(links.Add("http://a/1"));
    EXPECT_EQ(links.Items(), Links{"http://a/1"});
    EXPECT_TRUE(store.files.empty());
}

} // namespace
} // namespace zefra
