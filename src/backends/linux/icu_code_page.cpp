#include "backends/linux/icu_code_page.h"

#include <climits>
#include <memory>
#include <string>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace zefra::linux_backend {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// ICU works with 32-bit lengths; longer inputs are cut there. No text of this
// system comes near that size.
int32_t ClampLength(std::size_t length) {
    return length > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(length);
}

// Windows' code page 936 as ICU has it; null when ICU lacks its data.
Converter Open936() {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open("windows-936", &status));
    return U_SUCCESS(status) ? std::move(converter) : Converter();
}

// The two-call result: the size needed when asked with no room, else what was written;
// 0 on any other failure.
std::size_t TwoCallResult(int32_t length, UErrorCode status, std::size_t capacity) {
    if (U_FAILURE(status) && !(status == U_BUFFER_OVERFLOW_ERROR && capacity == 0)) {
        return 0;
    }
    return static_cast<std::size_t>(length);
}

// The composite check: a base character followed by a non-spacing mark becomes the
// precomposed character where Unicode has one; everything else stays as it is, so a
// mark with no composite is converted on its own.
std::u16string ComposeMarks(const char16_t* source, int32_t count) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    std::u16string out;
    out.reserve(static_cast<std::size_t>(count));
    UChar32 base = U_SENTINEL;
    auto flush = [&out](UChar32 c) {
        if (c == U_SENTINEL) {
            return;
        }
        if (U_IS_BMP(c)) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    };
    for (int32_t i = 0; i < count;) {
        UChar32 c;
        U16_NEXT(source, i, count, c);
        if (base != U_SENTINEL && U_SUCCESS(status) && u_charType(c) == U_NON_SPACING_MARK) {
            const UChar32 composite = nfc->composePair(base, c);
            if (composite >= 0) {
                base = composite;
                continue;
            }
        }
        flush(base);
        base = c;
    }
    flush(base);
    return out;
}

} // namespace

std::size_t IcuCodePage::Utf8ToUtf16(const unsigned char* source, std::size_t count,
                                     char16_t* destination, std::size_t capacity) {
    if (count == 0) {
        return 0;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    int32_t substitutions = 0;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(destination), ClampLength(capacity), &length,
                         reinterpret_cast<const char*>(source), ClampLength(count), 0xFFFD,
                         &substitutions, &status);
    return TwoCallResult(length, status, capacity);
}

std::size_t IcuCodePage::Utf16ToGbk(const char16_t* source, std::size_t count, char* destination,
                                    std::size_t capacity) {
    if (count == 0) {
        return 0;
    }
    const Converter converter = Open936();
    if (!converter) {
        return 0;
    }
    const std::u16string composed = ComposeMarks(source, ClampLength(count));
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(converter.get(), destination, ClampLength(capacity),
                                           reinterpret_cast<const UChar*>(composed.data()),
                                           ClampLength(composed.size()), &status);
    return TwoCallResult(length, status, capacity);
}

std::size_t IcuCodePage::GbkToUtf16(const char* source, std::size_t count, char16_t* destination,
                                    std::size_t capacity) {
    if (count == 0) {
        return 0;
    }
    const Converter converter = Open936();
    if (!converter) {
        return 0;
    }
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(destination), ClampLength(capacity),
                      source, ClampLength(count), &status);
    return TwoCallResult(length, status, capacity);
}

} // namespace zefra::linux_backend
