// The file operations behind a small list that several processes of one user share (the
// recent links): a bounded read, a lock held across a read-modify-write, and a
// replacement of the whole file. The platform gives them, as only its own calls create a
// file that cannot be anything but new, or keep a file private to its user.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zefra {

class ListFileStore {
public:
    // Held for as long as the object lives; released when it ends.
    class Lock {
    public:
        virtual ~Lock() = default;
    };

    virtual ~ListFileStore() = default;

    // Up to `maxBytes` from the start of `file`, following links. Empty when nothing is
    // there; nothing when what is there is not a regular file or cannot be read. Never
    // waits for a writer (a pipe in the file's place is not a regular file).
    virtual std::optional<std::string> Read(const std::filesystem::path& file,
                                            std::size_t maxBytes) = 0;

    // Waits until no other holder, in this process or another, has the lock of `file`'s
    // list, and takes it. The file need not exist; its folder is made where it is
    // missing. Null where the platform can give no lock there: the caller goes on
    // without one.
    virtual std::unique_ptr<Lock> LockList(const std::filesystem::path& file) = 0;

    // Gives `file` exactly `content`, as a whole: a reader sees the old content or the
    // new, never a part. A link at `file` stays a link and its final target gets the
    // content (as editors do). The content goes to a new file of a unique name beside the
    // target, which cannot be anything that was there before, and is renamed over it; a
    // new file is private to its user, an existing one keeps its permissions. Nothing
    // else in the folder is touched. False when it could not be done; `file` is then as
    // it was.
    virtual bool Replace(const std::filesystem::path& file, std::string_view content) = 0;
};

// Where `file` leads: the final target of a chain of links (relative ones taken from the
// link's folder), or `file` itself when it is no link. Nothing for a chain of more than
// 40 links, or one that cannot be read.
std::optional<std::filesystem::path> FinalLinkTarget(const std::filesystem::path& file);

} // namespace zefra
