#include "backends/windows/gbk_wide.h"

#include "backends/system_ports.h"
#include "text/utf8_gbk.h"

#include <climits>
#include <windows.h>

namespace zefra::windows_backend {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 units are the system's wide characters");

std::wstring WideFromGbk(const Text& gbk) {
    const std::u16string wide = GbkToUtf16(gbk, SystemCodePage());
    return std::wstring(wide.begin(), wide.end());
}

Text GbkFromWide(std::wstring_view wide) {
    return Utf16ToGbk(
        std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()),
        SystemCodePage());
}

std::string Utf8FromWide(std::wstring_view wide) {
    // The system functions count in int; a longer text is not logged.
    if (wide.empty() || wide.size() > INT_MAX) {
        return {};
    }
    const int length = static_cast<int>(wide.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::wstring WideFromUtf8(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > INT_MAX) {
        return {};
    }
    const int length = static_cast<int>(utf8.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), size);
    return wide;
}

} // namespace zefra::windows_backend
