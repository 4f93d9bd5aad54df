// ListFileStore over Win32 calls: the list's lock is a named mutex of the user's session
// (no lock file is left behind, and a lock of a process that ended is taken over), the
// new content goes to a file that CreateFileW makes with CREATE_NEW (nothing that stood
// there is opened), flushed to the disk and moved over the target with
// MOVEFILE_REPLACE_EXISTING. A new file gets the folder's inherited permissions, which
// in the user's %APPDATA% are the user's alone.
#pragma once

#include "history/list_file_store.h"

namespace zefra::windows_backend {

class Win32ListFileStore final : public ListFileStore {
public:
    std::optional<std::string> Read(const std::filesystem::path& file,
                                    std::size_t maxBytes) override;
    std::unique_ptr<Lock> LockList(const std::filesystem::path& file) override;
    bool Replace(const std::filesystem::path& file, std::string_view content) override;
};

} // namespace zefra::windows_backend
