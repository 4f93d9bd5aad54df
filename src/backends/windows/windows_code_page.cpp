#include "backends/windows/windows_code_page.h"

#include <climits>
#include <windows.h>

namespace zefra::windows_backend {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 units are the system's wide characters");

constexpr UINT kGbkCodePage = 936;

int ClampLength(std::size_t length) {
    return length > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
}

// The system functions answer 0 for a failure, including a destination that is too
// small; so does the port.
std::size_t Count(int converted) {
    return converted > 0 ? static_cast<std::size_t>(converted) : 0;
}

} // namespace

// Without MB_ERR_INVALID_CHARS a malformed sequence becomes U+FFFD instead of failing
// the whole conversion.
std::size_t WindowsCodePage::Utf8ToUtf16(const unsigned char* source, std::size_t count,
                                         char16_t* destination, std::size_t capacity) {
    if (count == 0) {
        return 0;
    }
    return Count(MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(source),
                                     ClampLength(count), reinterpret_cast<wchar_t*>(destination),
                                     ClampLength(capacity)));
}

// No default character is named, so a character that 936 lacks becomes the code
// page's own default, "?".
std::size_t WindowsCodePage::Utf16ToGbk(const char16_t* source, std::size_t count,
                                        char* destination, std::size_t capacity) {
    if (count == 0) {
        return 0;
    }
    return Count(WideCharToMultiByte(kGbkCodePage, WC_COMPOSITECHECK,
                                     reinterpret_cast<const wchar_t*>(source), ClampLength(count),
                                     destination, ClampLength(capacity), nullptr, nullptr));
}

std::size_t WindowsCodePage::GbkToUtf16(const char* source, std::size_t count,
                                        char16_t* destination, std::size_t capacity) {
    if (count == 0) {
        return 0;
    }
    return Count(MultiByteToWideChar(kGbkCodePage, 0, source, ClampLength(count),
                                     reinterpret_cast<wchar_t*>(destination),
                                     ClampLength(capacity)));
}

} // namespace zefra::windows_backend
