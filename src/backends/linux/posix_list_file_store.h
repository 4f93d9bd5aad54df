// ListFileStore over POSIX calls: the list's lock is an flock on its folder (so that
// no lock file is left behind), the new content goes to a file made by mkstemp (a new
// regular file of mode 0600, whatever stood in the folder) and is flushed to the disk
// before it is renamed over the target, so that a crash never leaves an empty list.
#pragma once

#include "history/list_file_store.h"

namespace zefra::linux_backend {

class PosixListFileStore final : public ListFileStore {
public:
    std::optional<std::string> Read(const std::filesystem::path& file,
                                    std::size_t maxBytes) override;
    std::unique_ptr<Lock> LockList(const std::filesystem::path& file) override;
    bool Replace(const std::filesystem::path& file, std::string_view content) override;
};

} // namespace zefra::linux_backend
