#include "backends/linux/posix_list_file_store.h"

#include "backends/linux/file_descriptor.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zefra::linux_backend {

namespace {

class FolderLock final : public ListFileStore::Lock {
public:
    explicit FolderLock(int fd) : folder_(fd) {}
    ~FolderLock() override { ::flock(folder_.Get(), LOCK_UN); }

private:
    FileDescriptor folder_;
};

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

} // namespace

std::optional<std::string> PosixListFileStore::Read(const std::filesystem::path& file,
                                                    std::size_t maxBytes) {
    // Without O_NONBLOCK, opening a pipe would wait for a writer.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0) {
        return errno == ENOENT ? std::optional<std::string>(std::string())
                               : std::optional<std::string>();
    }
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    // Sized by the file, not by the limit: a list's limit is many times a usual list.
    std::string content(std::min(maxBytes, static_cast<std::size_t>(status.st_size) + 1), '\0');
    std::size_t size = 0;
    while (size < maxBytes) {
        if (size == content.size()) { // the file grew while it was read
            content.resize(std::min(maxBytes, 2 * size + 4096));
        }
        const ssize_t got = ::read(fd.Get(), content.data() + size, content.size() - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    content.resize(size);
    return content;
}

std::unique_ptr<ListFileStore::Lock>
PosixListFileStore::LockList(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::create_directories(FolderOf(file), error);
    const int fd = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    auto lock = std::make_unique<FolderLock>(fd);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return nullptr;
        }
    }
    return lock;
}

bool PosixListFileStore::Replace(const std::filesystem::path& file, std::string_view content) {
    const std::optional<std::filesystem::path> target = FinalLinkTarget(file);
    if (!target) {
        return false;
    }
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat status {};
    if (::stat(target->c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            return false; // a folder, a pipe: nothing this store may replace
        }
        mode = status.st_mode & 07777;
    }
    std::string name = (FolderOf(*target) / ("." + target->filename().string() + ".XXXXXX"));
    FileDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.Get() < 0) {
        return false;
    }
    const bool written = WriteAll(fd.Get(), content) &&
                         (mode == (S_IRUSR | S_IWUSR) || ::fchmod(fd.Get(), mode) == 0) &&
                         ::fsync(fd.Get()) == 0;
    if (!fd.Close() || !written || ::rename(name.c_str(), target->c_str()) != 0) {
        ::unlink(name.c_str()); // made by mkstemp above: ours, and a file
        return false;
    }
    // The rename itself reaches the disk with the folder.
    if (const FileDescriptor folder(
            ::open(FolderOf(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        folder.Get() >= 0) {
        ::fsync(folder.Get());
    }
    return true;
}

} // namespace zefra::linux_backend
