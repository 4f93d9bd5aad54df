#include "backends/linux/gbk_utf8.h"

#include "backends/system_ports.h"
#include "text/utf8_gbk.h"

#include <climits>
#include <unicode/ustring.h>

namespace zefra::linux_backend {

namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

// ASCII is the same in GBK and UTF-8, and most texts that cross here (member names,
// addresses, element types) are ASCII: they skip the converter.
std::string Utf8FromGbk(std::string_view gbk) {
    if (IsAscii(gbk)) {
        return std::string(gbk);
    }
    const std::u16string wide = GbkToUtf16(Text(gbk), SystemCodePage());
    if (wide.size() > INT32_MAX / 3) {
        return {};
    }
    std::string utf8(wide.size() * 3 + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8WithSub(utf8.data(), static_cast<int32_t>(utf8.size()), &length,
                       reinterpret_cast<const UChar*>(wide.data()),
                       static_cast<int32_t>(wide.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) {
        return {};
    }
    utf8.resize(static_cast<std::size_t>(length));
    return utf8;
}

Text GbkFromUtf8(std::string_view utf8) {
    if (IsAscii(utf8)) {
        return Text(utf8);
    }
    return Utf8ToGbk(Bytes(utf8.begin(), utf8.end()), SystemCodePage());
}

} // namespace zefra::linux_backend
