#include "history/list_file_store.h"

#include <system_error>

namespace zefra {

std::optional<std::filesystem::path> FinalLinkTarget(const std::filesystem::path& file) {
    // As many as the systems follow before they give up on a loop.
    constexpr int kMaxLinks = 40;
    std::filesystem::path at = file;
    for (int followed = 0; followed <= kMaxLinks; ++followed) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, error))) {
            return at;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(at, error);
        if (error) {
            return std::nullopt;
        }
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return std::nullopt;
}

} // namespace zefra
