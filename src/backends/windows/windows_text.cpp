#include "backends/windows/windows_text.h"

#include <climits>
#include <windows.h>

namespace zefra::windows_backend {

namespace {

constexpr unsigned kGbk = 936;

std::wstring WideFrom(unsigned codePage, std::string_view bytes) {
    // The system functions count in int; longer texts are not shown.
    if (bytes.empty() || bytes.size() > INT_MAX) {
        return {};
    }
    const int length = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    if (units <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), length, wide.data(), units);
    return wide;
}

std::string BytesFrom(unsigned codePage, std::wstring_view wide) {
    if (wide.empty() || wide.size() > INT_MAX) {
        return {};
    }
    const int length = static_cast<int>(wide.size());
    const int size =
        WideCharToMultiByte(codePage, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

} // namespace

std::wstring WideFromGbk(const Text& gbk) {
    return WideFrom(kGbk, gbk);
}

Text GbkFromWide(std::wstring_view wide) {
    return BytesFrom(kGbk, wide);
}

std::string Utf8FromWide(std::wstring_view wide) {
    return BytesFrom(CP_UTF8, wide);
}

} // namespace zefra::windows_backend
