// The platform's store of the recent links' file: whole replacements that leave nothing
// else touched, bounded reads, and a lock that lets windows saving at the same moment
// keep each other's links.
#include "backends/system_ports.h"
#include "history/recent_links.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zefra {
namespace {

namespace fs = std::filesystem;

class ListFileStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("zefra-list-" + std::to_string(std::random_device{}()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        file = folder / "recent-links.txt";
    }
    void TearDown() override { fs::remove_all(folder); }

    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    ListFileStore& store = SystemListFileStore();
    fs::path folder;
    fs::path file;
};

TEST_F(ListFileStoreTest, ReplacesTheWholeFileAndLeavesNothingBehind) {
    EXPECT_EQ(store.Read(file, 100), std::string()); // nothing there yet
    ASSERT_TRUE(store.Replace(file, "http://a/1\n"));
    ASSERT_TRUE(store.Replace(file, "http://a/2\nhttp://a/1\n"));
    EXPECT_EQ(store.Read(file, 100), "http://a/2\nhttp://a/1\n");
    EXPECT_EQ(store.Read(file, 5), "http:");
    EXPECT_EQ(Names(), std::set<std::string>{"recent-links.txt"});
}

// What stands where the file or the old fixed temporary name would be is not the
// store's: a folder at the file's name is neither read nor replaced, and nothing at the
// temporary name is removed or written.
TEST_F(ListFileStoreTest, LeavesAloneWhatStandsInItsPlace) {
    fs::create_directories(folder / "recent-links.txt.new" / "inside");
    std::ofstream(folder / "recent-links.txt.tmp") << "someone else's";
    ASSERT_TRUE(store.Replace(file, "http://a/1\n"));
    EXPECT_TRUE(fs::is_directory(folder / "recent-links.txt.new" / "inside"));
    EXPECT_EQ(fs::file_size(folder / "recent-links.txt.tmp"), 14u);

    const fs::path taken = folder / "taken.txt";
    fs::create_directories(taken / "inside");
    EXPECT_EQ(store.Read(taken, 100), std::nullopt);
    EXPECT_FALSE(store.Replace(taken, "http://a/1\n"));
    EXPECT_TRUE(fs::is_directory(taken / "inside"));
}

TEST_F(ListFileStoreTest, MakesTheListsFolderForItsLock) {
    const fs::path deeper = folder / "new" / "data" / "recent-links.txt";
    {
        const auto lock = store.LockList(deeper);
        EXPECT_NE(lock, nullptr);
        EXPECT_TRUE(store.Replace(deeper, "http://a/1\n"));
    }
    EXPECT_EQ(store.Read(deeper, 100), "http://a/1\n");
}

// Two windows playing at the same moment, over and over, while another program reads
// the file without the lock, a thousand times a second: every save succeeds, no reader
// sees a part of a list, and no window's link is lost. (A reader that never lets go of
// the file would starve the saves on Windows, which replaces no open file.)
TEST_F(ListFileStoreTest, WindowsSavingAtOnceKeepEveryLinkAndNeverShowAPart) {
    constexpr int kRounds = 4;
    constexpr int kLinksEach = 25; // two windows' links together fill the list exactly
    std::atomic<bool> done{false};
    std::atomic<int> partsSeen{0};
    std::thread reader([&] {
        while (!done) {
            const auto text = store.Read(file, 1 << 20);
            if (text && !text->empty() && text->back() != '\n') {
                ++partsSeen;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        RecentLinks(store, file).Clear();
        std::atomic<int> failures{0};
        const auto window = [&](char name) {
            RecentLinks links(store, file);
            links.Load();
            for (int i = 0; i < kLinksEach; ++i) {
                failures +=
                    links.Add("http://" + std::string(1, name) + "/" + std::to_string(i)) ? 0 : 1;
            }
        };
        std::thread first(window, 'a');
        std::thread second(window, 'b');
        first.join();
        second.join();
        EXPECT_EQ(failures, 0) << "round " << round;
        RecentLinks shared(store, file);
        shared.Load();
        EXPECT_EQ(shared.Items().size(), 2u * kLinksEach) << "round " << round;
    }
    done = true;
    reader.join();
    EXPECT_EQ(partsSeen, 0);
    EXPECT_EQ(Names(), std::set<std::string>{"recent-links.txt"});
}

} // namespace
} // namespace zefra
