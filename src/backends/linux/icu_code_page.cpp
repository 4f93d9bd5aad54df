#include "backends/linux/icu_code_page.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <string>
#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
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

// The Windows function's substitute: one "?" for each character that the table lacks,
// default-ignorable ones included, which ICU's own substitute drops.
void WriteQuestionMark(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32,
                       UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) {
        return; // a reset, close or clone: nothing to write
    }
    *status = U_ZERO_ERROR;
    ucnv_cbFromUWriteBytes(args, "?", 1, 0, status);
}

// Windows' code page 936 as ICU has it, null when ICU lacks its data. Towards GBK with
// the fallback mappings (ICU's best fits, which are the Windows function's but for the
// overrides below) and the Windows substitute; towards UTF-16 without fallbacks, as
// the table defines. One converter per direction and thread, set up once: each
// conversion resets it.
Converter Open936(bool towardsGbk) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open("windows-936", &status));
    if (U_SUCCESS(status) && towardsGbk) {
        ucnv_setFallback(converter.get(), true);
        ucnv_setFromUCallBack(converter.get(), WriteQuestionMark, nullptr, nullptr, nullptr,
                              &status);
    }
    return U_SUCCESS(status) ? std::move(converter) : Converter();
}

UConverter* GbkEncoder() {
    thread_local const Converter converter = Open936(true);
    return converter.get();
}

UConverter* GbkDecoder() {
    thread_local const Converter converter = Open936(false);
    return converter.get();
}

// Where ICU's fallbacks and the Windows function disagree (ICU gives these half-width
// forms as control bytes): each character is converted as `writtenAs`, a character
// whose bytes are the ones Windows gives. Sorted. Found by converting every character
// of the basic plane without this table and comparing with the contract suite's table,
// tests/contract/fixtures/code_page_936.inc; the contract case that checks the table
// names the characters that differ.
struct Override {
    char16_t character;
    char16_t writtenAs;
};
constexpr std::array<Override, 5> kOverrides{{
    {0xFFE9, u'?'},
    {0xFFEA, u'?'},
    {0xFFEB, u'?'},
    {0xFFEC, u'?'},
    {0xFFEE, u'?'},
}};
static_assert(std::is_sorted(kOverrides.begin(), kOverrides.end(),
                             [](Override a, Override b) { return a.character < b.character; }));

char16_t WrittenAs(char16_t unit) {
    if (unit < kOverrides.front().character) {
        return unit;
    }
    const auto found =
        std::lower_bound(kOverrides.begin(), kOverrides.end(), unit,
                         [](Override entry, char16_t key) { return entry.character < key; });
    return found != kOverrides.end() && found->character == unit ? found->writtenAs : unit;
}

// Whether 936 has bytes other than the substitute for a character, a best fit included.
bool HasBytes(UConverter* encoder, char16_t character) {
    const UChar unit = WrittenAs(character);
    char bytes[4];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(encoder, bytes, sizeof bytes, &unit, 1, &status);
    return U_SUCCESS(status) && !(length == 1 && bytes[0] == '?');
}

// The units as the Windows function converts them, each one written as a character
// whose bytes ICU gives as Windows does:
//  - the composite check, a pair at a time: a unit and the next become the character of
//    the basic plane that Unicode composes them into, when 936 has bytes for it. The
//    composite composes no further, and where 936 lacks it both units stay.
//  - each unit of a surrogate pair, as each lone one, is a character the table lacks.
std::u16string AsWindowsConvertsThem(UConverter* encoder, const char16_t* source, int32_t count) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // No unit below U+0300 combines with the one before it.
    const auto composesBackwards = [&](char16_t unit) {
        return unit >= 0x300 && U_SUCCESS(status) && !nfc->hasBoundaryBefore(unit);
    };
    std::u16string units(static_cast<std::size_t>(count), u'\0');
    std::size_t written = 0;
    for (int32_t i = 0; i < count; ++i) {
        char16_t unit = source[i];
        if (U16_IS_SURROGATE(unit)) {
            unit = u'?';
        } else if (i + 1 < count && composesBackwards(source[i + 1])) {
            const UChar32 composite = nfc->composePair(unit, source[i + 1]);
            if (composite >= 0 && U_IS_BMP(composite) &&
                HasBytes(encoder, static_cast<char16_t>(composite))) {
                unit = static_cast<char16_t>(composite);
                ++i;
            }
        }
        units[written++] = WrittenAs(unit);
    }
    units.resize(written);
    return units;
}

// The two-call result: the size needed when asked with no room, else what was written;
// 0 on any other failure.
std::size_t TwoCallResult(int32_t length, UErrorCode status, std::size_t capacity) {
    if (U_FAILURE(status) && !(status == U_BUFFER_OVERFLOW_ERROR && capacity == 0)) {
        return 0;
    }
    return static_cast<std::size_t>(length);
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
    UConverter* encoder = GbkEncoder();
    if (count == 0 || !encoder) {
        return 0;
    }
    const std::u16string units = AsWindowsConvertsThem(encoder, source, ClampLength(count));
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(encoder, destination, ClampLength(capacity),
                                           reinterpret_cast<const UChar*>(units.data()),
                                           ClampLength(units.size()), &status);
    return TwoCallResult(length, status, capacity);
}

std::size_t IcuCodePage::GbkToUtf16(const char* source, std::size_t count, char16_t* destination,
                                    std::size_t capacity) {
    UConverter* decoder = GbkDecoder();
    if (count == 0 || !decoder) {
        return 0;
    }
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_toUChars(decoder, reinterpret_cast<UChar*>(destination), ClampLength(capacity), source,
                      ClampLength(count), &status);
    return TwoCallResult(length, status, capacity);
}

} // namespace zefra::linux_backend
