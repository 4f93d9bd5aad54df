#include "backends/linux/posix_list_file_store.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zefra::linux_backend {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    // Closes now, for the caller that must know whether the last writes reached the file.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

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
    std::string content(maxBytes, '\0');
    std::size_t size = 0;
    while (size < maxBytes) {
        const ssize_t got = ::read(fd.Get(), content.data() + size, maxBytes - size);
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
    if (const int folder = ::open(FolderOf(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace zefra::linux_backend
