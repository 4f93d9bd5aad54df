#include "backends/windows/command_line_io.h"

#include "backends/windows/gbk_wide.h"
#include "backends/windows/owned_handle.h"

#include <climits>
#include <memory>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace zefra::windows_backend {

namespace {

struct LocalMemoryFree {
    void operator()(LPWSTR* memory) const { LocalFree(memory); }
};

// A console, a pipe, a file or a device such as NUL.
bool Usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The output of the parent's console; null where there is none. Windows attaches a
// GUI-subsystem program to no console; Wine has already attached one that a console
// program started, and refuses a second attach (access denied).
OwnedHandle ParentConsoleOutput() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) {
        return nullptr;
    }
    const HANDLE output =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    return Own(output);
}

void Write(HANDLE handle, const std::string& utf8) {
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = WideFromUtf8(utf8);
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::string text;
    for (const char c : utf8) {
        if (c == '\n') {
            text += '\r';
        }
        text += c;
    }
    if (text.size() <= INT_MAX) {
        WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
}

} // namespace

std::vector<std::string> Utf8CommandLine() {
    int count = 0;
    const std::unique_ptr<LPWSTR, LocalMemoryFree> words(
        CommandLineToArgvW(GetCommandLineW(), &count));
    if (!words) {
        return {};
    }
    std::vector<std::string> utf8;
    for (int i = 0; i < count; ++i) {
        utf8.push_back(Utf8FromWide(words.get()[i]));
    }
    return utf8;
}

int PrintCommandLineAnswer(const CommandLineAnswer& answer) {
    const bool failed = answer.action == CommandLineAnswer::Action::Fail;
    HANDLE handle = GetStdHandle(failed ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    OwnedHandle console;
    if (!Usable(handle)) {
        console = ParentConsoleOutput();
        handle = console.get();
    }
    if (handle != nullptr) {
        Write(handle, failed ? answer.text + "\n" : answer.text);
    }
    return answer.exitCode;
}

} // namespace zefra::windows_backend
