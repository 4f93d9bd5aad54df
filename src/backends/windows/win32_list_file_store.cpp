#include "backends/windows/win32_list_file_store.h"

#include "backends/windows/owned_handle.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <string>
#include <system_error>
#include <utility>
#include <windows.h>

namespace zefra::windows_backend {

namespace {

class MutexLock final : public ListFileStore::Lock {
public:
    explicit MutexLock(OwnedHandle mutex) : mutex_(std::move(mutex)) {}
    ~MutexLock() override { ReleaseMutex(mutex_.get()); }

private:
    OwnedHandle mutex_;
};

// One name for every process that means the same file: its absolute path, in lower case
// as the file system compares names, hashed (FNV-1a) to fit a kernel object's name.
std::wstring MutexName(const std::filesystem::path& file) {
    std::error_code error;
    std::wstring path = std::filesystem::absolute(file, error).wstring();
    std::uint64_t hash = 14695981039346656037ull;
    for (const wchar_t c : path) {
        hash = (hash ^ static_cast<std::uint64_t>(std::towlower(c))) * 1099511628211ull;
    }
    wchar_t name[64];
    swprintf(name, 64, L"Local\\zefra-list-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

bool WriteAll(HANDLE file, std::string_view content) {
    while (!content.empty()) {
        const auto want = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, content.data(), want, &written, nullptr) || written == 0) {
            return false;
        }
        content.remove_prefix(written);
    }
    return true;
}

// Moves `from` over `to`. While another program holds `to` open (a reader without
// FILE_SHARE_DELETE, a virus scanner, the indexer), the system refuses to replace it:
// the move is tried again for up to about a second.
bool MoveOver(const std::wstring& from, const std::filesystem::path& to) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION &&
            error != ERROR_LOCK_VIOLATION) {
            return false;
        }
        Sleep(attempt < 10 ? 1 : 10);
    }
    return false;
}

} // namespace

std::optional<std::string> Win32ListFileStore::Read(const std::filesystem::path& file,
                                                    std::size_t maxBytes) {
    // Shared for deletion too, so that another process's save can replace the file
    // while it is read.
    const OwnedHandle handle = Own(CreateFileW(
        file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle == nullptr) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? std::optional<std::string>(std::string())
                   : std::optional<std::string>();
    }
    if (GetFileType(handle.get()) != FILE_TYPE_DISK) {
        return std::nullopt;
    }
    // Sized by the file, not by the limit: a list's limit is many times a usual list.
    LARGE_INTEGER fileSize{};
    GetFileSizeEx(handle.get(), &fileSize);
    std::string content(
        std::min(maxBytes, static_cast<std::size_t>(std::max<LONGLONG>(fileSize.QuadPart, 0)) + 1),
        '\0');
    std::size_t size = 0;
    while (size < maxBytes) {
        if (size == content.size()) { // the file grew while it was read
            content.resize(std::min(maxBytes, 2 * size + 4096));
        }
        const auto want =
            static_cast<DWORD>(std::min<std::size_t>(content.size() - size, 1u << 20));
        DWORD got = 0;
        if (!ReadFile(handle.get(), content.data() + size, want, &got, nullptr)) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        size += got;
    }
    content.resize(size);
    return content;
}

std::unique_ptr<ListFileStore::Lock>
Win32ListFileStore::LockList(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    OwnedHandle mutex = Own(CreateMutexW(nullptr, FALSE, MutexName(file).c_str()));
    if (mutex == nullptr) {
        return nullptr;
    }
    // WAIT_ABANDONED: the last holder ended without releasing it; the list is still whole,
    // as every change is a rename.
    const DWORD waited = WaitForSingleObject(mutex.get(), INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        return nullptr;
    }
    return std::make_unique<MutexLock>(std::move(mutex));
}

bool Win32ListFileStore::Replace(const std::filesystem::path& file, std::string_view content) {
    const std::optional<std::filesystem::path> target = FinalLinkTarget(file);
    if (!target) {
        return false;
    }
    const DWORD attributes = GetFileAttributesW(target->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    static LONG counter = 0;
    std::wstring name;
    HANDLE made = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && made == INVALID_HANDLE_VALUE; ++attempt) {
        name = (target->parent_path() / (L"." + target->filename().wstring() + L"." +
                                         std::to_wstring(GetCurrentProcessId()) + L"-" +
                                         std::to_wstring(InterlockedIncrement(&counter)) + L".tmp"))
                   .wstring();
        made = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (made == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            return false;
        }
    }
    OwnedHandle written = Own(made);
    if (written == nullptr) {
        return false;
    }
    const bool complete = WriteAll(written.get(), content) && FlushFileBuffers(written.get());
    // Closed now, so that a failed close is seen: the last write may only fail there.
    const bool closed = CloseHandle(written.release()) != 0;
    if (!closed || !complete || !MoveOver(name, *target)) {
        DeleteFileW(name.c_str()); // made with CREATE_NEW above: ours, and a file
        return false;
    }
    return true;
}

} // namespace zefra::windows_backend
