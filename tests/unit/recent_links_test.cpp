#include "history/recent_links.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace zefra {
namespace {

namespace fs = std::filesystem;
using Links = std::vector<std::string>;

class RecentLinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder =
            fs::temp_directory_path() /
            ("zefra-recent-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        file = folder / "data" / "recent-links.txt";
    }
    void TearDown() override { fs::remove_all(folder); }

    Links Reloaded() const {
        RecentLinks again(file);
        again.Load();
        return again.Items();
    }
    void Write(const std::string& content) const {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    fs::path folder;
    fs::path file;
};

TEST_F(RecentLinksTest, NewestFirstEachOnceAndKeptAcrossRuns) {
    RecentLinks links(file);
    links.Load();
    EXPECT_TRUE(links.Items().empty()); // no file yet: the folder is made on the first save
    links.Add("http://a/1");
    links.Add("http://a/2");
    links.Add("http://a/1");
    links.Add("http://a/中文");
    EXPECT_EQ(links.Items(), (Links{"http://a/中文", "http://a/1", "http://a/2"}));
    EXPECT_EQ(Reloaded(), links.Items());
    EXPECT_FALSE(fs::exists(file.string() + ".new"));
}

TEST_F(RecentLinksTest, KeepsTheNewestFifty) {
    RecentLinks links(file);
    for (int i = 1; i <= 55; ++i) {
        links.Add("http://a/" + std::to_string(i));
    }
    ASSERT_EQ(links.Items().size(), kMaxRecentLinks);
    EXPECT_EQ(links.Items().front(), "http://a/55");
    EXPECT_EQ(links.Items().back(), "http://a/6");
    EXPECT_EQ(Reloaded(), links.Items());
}

TEST_F(RecentLinksTest, WhatIsNoLinkIsNotKept) {
    RecentLinks links(file);
    for (const std::string& link : Links{"", "   ", "a\nb", "a\rb", "tab\there", "\xFF\xFE",
                                         "\xC0\xAF", "\xED\xA0\x80", std::string(9000, 'x')}) {
        links.Add(link);
    }
    EXPECT_TRUE(links.Items().empty());
}

TEST_F(RecentLinksTest, AnUnreadableFileIsIgnoredAndReplaced) {
    // Junk between good lines: the good ones survive, once each, and nothing fails.
    Write(std::string("http://a/1\n\xFF\xFE junk\n\0\0\nhttp://a/1\r\nhttp://a/2\r\n", 45));
    EXPECT_EQ(Reloaded(), (Links{"http://a/1", "http://a/2"}));

    // A folder where the file should be: nothing is read, and saving fails quietly.
    fs::remove(file);
    fs::create_directories(file / "x");
    RecentLinks links(file);
    links.Load();
    EXPECT_TRUE(links.Items().empty());
    links.Add("http://a/3");
    EXPECT_EQ(links.Items(), Links{"http://a/3"});
    EXPECT_FALSE(links.Save());
}

// The save is a rename over the file that is there; on Windows the standard library
// renames with the system's replace (MoveFileExW with MOVEFILE_REPLACE_EXISTING).
TEST_F(RecentLinksTest, SavingReplacesAFileThatIsThere) {
    Write("http://old/1\nhttp://old/2\n");
    RecentLinks links(file);
    links.Load();
    links.Add("http://new");
    EXPECT_EQ(Reloaded(), (Links{"http://new", "http://old/1", "http://old/2"}));
    EXPECT_FALSE(fs::exists(file.string() + ".new"));
}

TEST_F(RecentLinksTest, ClearForgetsEverything) {
    RecentLinks links(file);
    links.Add("http://a/1");
    links.Clear();
    EXPECT_TRUE(links.Items().empty());
    EXPECT_TRUE(Reloaded().empty());
}

} // namespace
} // namespace zefra
