// Percent-encoded UTF-8 to GBK, for the error texts of the service variants that
// send UTF-8. All routines are pure and never fail: malformed input yields some text.
#pragma once

#include "text/code_page.h"
#include "text/text.h"

#include <string>
#include <string_view>

namespace zefra {

// PercentDecode, then Utf8ToGbk of the decoded bytes.
Text PercentDecodeUtf8(const Text& text, CodePage& codePage);
// WideToGbk of Utf8ToWide.
Text Utf8ToGbk(const Bytes& bytes, CodePage& codePage);
// UTF-16 code units, two bytes each, least significant first, no terminating unit.
Bytes Utf8ToWide(const Bytes& bytes, CodePage& codePage);
// GBK text of the whole units of a UTF-16 buffer (a trailing odd byte is ignored),
// ending at the first U+0000.
Text WideToGbk(const Bytes& bytes, CodePage& codePage);
// The UTF-16 units of a GBK text, for hosts that show texts in UTF-16 or UTF-8.
std::u16string GbkToUtf16(const Text& text, CodePage& codePage);
// The GBK text of UTF-16 units up to the first U+0000, for hosts that read texts in
// UTF-16.
Text Utf16ToGbk(std::u16string_view wide, CodePage& codePage);
// Well-formed UTF-8 by RFC 3629: no overlong forms, no surrogates, nothing beyond
// U+10FFFF.
bool IsWellFormedUtf8(std::string_view text);

} // namespace zefra
