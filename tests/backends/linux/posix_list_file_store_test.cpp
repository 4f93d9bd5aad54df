// What only a POSIX store shows: links planted beside the file are not followed, a link
// that the user made to the file stays and its target gets the list, the list is private
// and keeps the mode the user gave it, and a pipe in the file's place blocks nothing.
#include "backends/linux/posix_list_file_store.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zefra::linux_backend {
namespace {

namespace fs = std::filesystem;

class PosixListFileStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zefra-posix-list-XXXXXX";
        folder = ::mkdtemp(pattern);
        file = folder / "recent-links.txt";
        oldMask = ::umask(022);
    }
    void TearDown() override {
        ::umask(oldMask);
        fs::remove_all(folder);
    }

    static std::string Content(const fs::path& path) {
        std::ostringstream text;
        text << std::ifstream(path, std::ios::binary).rdbuf();
        return text.str();
    }
    static unsigned Mode(const fs::path& path) {
        struct stat status {};
        ::stat(path.c_str(), &status);
        return status.st_mode & 07777;
    }

    PosixListFileStore store;
    fs::path folder;
    fs::path file;
    mode_t oldMask = 0;
};

TEST_F(PosixListFileStoreTest, APlantedLinkAtTheOldTemporaryNameIsNotFollowed) {
    const fs::path victim = folder / "victim.txt";
    std::ofstream(victim) << "precious\n";
    fs::create_symlink(victim, folder / "recent-links.txt.new");
    ASSERT_TRUE(store.Replace(file, "http://a/1\n"));
    EXPECT_EQ(Content(victim), "precious\n");
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(Content(file), "http://a/1\n");
}

TEST_F(PosixListFileStoreTest, TheUsersLinkToTheFileStaysAndItsTargetGetsTheList) {
    fs::create_directories(folder / "elsewhere");
    const fs::path target = folder / "elsewhere" / "links.txt";
    std::ofstream(target) << "http://old\n";
    fs::create_symlink("elsewhere/links.txt", file); // relative, as users make them
    ASSERT_TRUE(store.Replace(file, "http://a/1\n"));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(Content(target), "http://a/1\n");
    EXPECT_EQ(store.Read(file, 100), "http://a/1\n");

    // A link whose target is not there yet makes it.
    const fs::path dangling = folder / "dangling.txt";
    fs::create_symlink(folder / "elsewhere" / "new.txt", dangling);
    ASSERT_TRUE(store.Replace(dangling, "http://a/2\n"));
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(Content(folder / "elsewhere" / "new.txt"), "http://a/2\n");

    // A loop of links is refused, and stays as it was.
    fs::create_symlink(folder / "loop-b", folder / "loop-a");
    fs::create_symlink(folder / "loop-a", folder / "loop-b");
    EXPECT_FALSE(store.Replace(folder / "loop-a", "x\n"));
    EXPECT_TRUE(fs::is_symlink(folder / "loop-a"));
}

TEST_F(PosixListFileStoreTest, TheListIsPrivateAndKeepsTheModeTheUserGaveIt) {
    ASSERT_TRUE(store.Replace(file, "http://a/1\n"));
    EXPECT_EQ(Mode(file), 0600u);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(store.Replace(file, "http://a/2\n"));
    EXPECT_EQ(Mode(file), 0640u);
}

TEST_F(PosixListFileStoreTest, APipeInTheFilesPlaceIsNeitherWaitedForNorReplaced) {
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(store.Read(file, 100), std::nullopt);
    EXPECT_FALSE(store.Replace(file, "http://a/1\n"));
    EXPECT_TRUE(fs::is_fifo(file));
}

} // namespace
} // namespace zefra::linux_backend
