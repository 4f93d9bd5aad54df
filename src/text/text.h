// The system's text rules, stated once. Every routine of Zefra that searches, cuts,
// replaces or case-folds a text, or reads one as a number, goes through here.
//
// A Text is a GBK (code page 936) byte string. A byte of 0x80 or more starts a
// double-byte character and the byte after it is its trail byte, whatever its value.
// Positions, lengths and counts are in bytes; positions are 1-based and a search
// that finds nothing answers -1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zefra {

using Text = std::string;
using Bytes = std::vector<unsigned char>;

// A byte buffer read as text: its bytes up to, not including, the first zero byte.
Text TextFromBytes(const Bytes& bytes);
// A text's bytes, without any terminating zero.
Bytes BytesFromText(std::string_view text);
// A text ends at its first zero byte; anything after it is not part of the text.
Text TextUpToZero(std::string_view text);

// True when the byte starts a double-byte character.
constexpr bool IsLeadByte(unsigned char byte) {
    return byte >= 0x80;
}

// Whether two bytes form one character of code page 936 itself: a lead byte 0x81 to
// 0xFE and a trail byte 0x40 to 0x7E or 0x80 to 0xFE. The text rules above take any
// byte from 0x80 on with the next; the code page does not (0x80 and 0xFF stand
// alone, and a lead byte before any other byte converts alone, the next byte being
// read by itself). Where a text goes to a converter after an ASCII byte was treated
// specially, this is the rule that tells where its characters are.
constexpr bool IsCodePagePair(unsigned char lead, unsigned char trail) {
    return lead >= 0x81 && lead <= 0xFE &&
           ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE));
}

// 1-based position of the first occurrence of `needle` that begins on a character
// boundary at or after `start`, or -1. A start below 1 counts as 1. The empty needle
// is found at 1 when `haystack` is not empty (and the start lies within it).
int FindText(std::string_view haystack, std::string_view needle, int start = 1);
// The same, folding only single-byte ASCII letters A to Z; bytes of double-byte
// characters, trail bytes included, compare exactly.
int FindTextNoCase(std::string_view haystack, std::string_view needle, int start = 1);

// The `count` bytes from 1-based `position` on (fewer at the end of the text); empty
// when `count` is 0 or less or `position` lies outside the text. A cut may split a
// double-byte character.
Text MidText(std::string_view text, int position, int count);
// The first / last `count` bytes: at most the whole text, empty for 0 or less.
Text LeftText(std::string_view text, int count);
Text RightText(std::string_view text, int count);

// Whether `text` begins with `prefix`, ASCII letters folded as FindTextNoCase folds them.
inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           FindTextNoCase(text.substr(0, prefix.size()), prefix) == 1;
}

// The value of a hexadecimal digit (either case), -1 for any other byte.
constexpr int HexDigitValue(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// The first `count` characters (a double-byte character counts once and is never
// split; a lead byte at the very end counts as one); the whole text when it has no
// more.
Text FirstCharacters(std::string_view text, std::size_t count);

// Every occurrence of `from`, left to right on character boundaries, replaced by `to`;
// the inserted text is never searched again. An empty `from` changes nothing.
Text ReplaceAllText(std::string_view text, std::string_view from, std::string_view to);

// ASCII letters only; bytes of double-byte characters never change.
Text ToUpperAscii(std::string_view text);
Text ToLowerAscii(std::string_view text);

// The leading decimal number of a text, after full-width digits, signs, points and
// letters (A3 A1..A3 FE) become their ASCII forms and the full-width space (A1 A1) a
// space: white space skipped, an optional sign, digits with an optional point and
// fraction, an optional exponent (e, E, d or D, optional sign, digits). The rest is
// ignored; a text that does not begin with a number reads as 0.
double ReadNumber(std::string_view text);
// A number truncated toward zero to 32 bits. Values beyond the range saturate, so
// that no input can produce an undefined conversion.
std::int32_t TruncateToInt32(double value);

} // namespace zefra
