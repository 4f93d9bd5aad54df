// A file descriptor, closed when its owner ends.
#pragma once

#include <unistd.h>
#include <utility>

namespace zefra::linux_backend {

class FileDescriptor {
public:
    // -1 (what a failed open gives): none.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    // Closes now, so that a failed close is seen: the last write may only fail there.
    bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

} // namespace zefra::linux_backend
