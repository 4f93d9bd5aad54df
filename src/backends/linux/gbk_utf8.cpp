#include "backends/linux/gbk_utf8.h"

#include "text/utf8_gbk.h"

#include <climits>
#include <memory>
#include <unicode/ucnv.h>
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
    if (gbk.size() > INT32_MAX / 2) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open("windows-936", &status),
                                                                 ucnv_close);
    if (U_FAILURE(status)) {
        return {};
    }
    std::u16string wide(gbk.size() + 1, u'\0');
    const int32_t units = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(wide.data()),
                                        static_cast<int32_t>(wide.size()), gbk.data(),
                                        static_cast<int32_t>(gbk.size()), &status);
    if (U_FAILURE(status)) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(units) * 3 + 1, '\0');
    int32_t length = 0;
    u_strToUTF8WithSub(utf8.data(), static_cast<int32_t>(utf8.size()), &length,
                       reinterpret_cast<const UChar*>(wide.data()), units, 0xFFFD, nullptr,
                       &status);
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
    return Utf8ToGbk(Bytes(utf8.begin(), utf8.end()));
}

} // namespace zefra::linux_backend
