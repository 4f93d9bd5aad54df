#include "text/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace zefra {

namespace {

constexpr unsigned char FoldAscii(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

// Width of the character that starts at `index` (0-based): 2 for a lead byte, else 1.
constexpr std::size_t CharWidth(std::string_view text, std::size_t index) {
    return IsLeadByte(static_cast<unsigned char>(text[index])) ? 2 : 1;
}

// Whether `needle` stands at 0-based `at`, folding only ASCII letters that are
// characters of their own: inside the needle, a lead byte and its trail compare exactly.
bool MatchesAt(std::string_view haystack, std::size_t at, std::string_view needle, bool foldCase) {
    if (haystack.size() - at < needle.size()) {
        return false;
    }
    if (!foldCase) {
        return std::memcmp(haystack.data() + at, needle.data(), needle.size()) == 0;
    }
    for (std::size_t i = 0; i < needle.size(); ++i) {
        const auto h = static_cast<unsigned char>(haystack[at + i]);
        const auto n = static_cast<unsigned char>(needle[i]);
        if (IsLeadByte(n)) {
            if (h != n || (i + 1 < needle.size() && haystack[at + i + 1] != needle[i + 1])) {
                return false;
            }
            ++i;
        } else if (FoldAscii(h) != FoldAscii(n)) {
            return false;
        }
    }
    return true;
}

int Find(std::string_view haystack, std::string_view needle, int start, bool foldCase) {
    const std::size_t first = start < 1 ? 0 : static_cast<std::size_t>(start) - 1;
    if (first >= haystack.size()) {
        return -1;
    }
    if (needle.empty()) {
        return 1;
    }
    // Character boundaries are known only by walking from the first byte, so that a
    // start on a trail byte never lets a match begin there.
    for (std::size_t i = 0; i < haystack.size(); i += CharWidth(haystack, i)) {
        if (i >= first && MatchesAt(haystack, i, needle, foldCase)) {
            return static_cast<int>(i) + 1;
        }
    }
    return -1;
}

Text ChangeCase(std::string_view text, bool upper) {
    Text result(text);
    for (std::size_t i = 0; i < result.size(); i += CharWidth(result, i)) {
        const auto byte = static_cast<unsigned char>(result[i]);
        if (upper && byte >= 'a' && byte <= 'z') {
            result[i] = static_cast<char>(byte - ('a' - 'A'));
        } else if (!upper && byte >= 'A' && byte <= 'Z') {
            result[i] = static_cast<char>(byte + ('a' - 'A'));
        }
    }
    return result;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Full-width forms (A3 A1..A3 FE) to ASCII and the full-width space to a space.
Text NarrowFullWidth(std::string_view text) {
    Text narrow;
    narrow.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (IsLeadByte(lead) && i + 1 < text.size()) {
            const auto trail = static_cast<unsigned char>(text[i + 1]);
            if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
                narrow.push_back(static_cast<char>(trail - 0x80));
            } else if (lead == 0xA1 && trail == 0xA1) {
                narrow.push_back(' ');
            } else {
                narrow.append(text.substr(i, 2));
            }
            i += 2;
        } else {
            narrow.push_back(static_cast<char>(lead));
            ++i;
        }
    }
    return narrow;
}

} // namespace

Text TextFromBytes(const Bytes& bytes) {
    return Text(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
}

Bytes BytesFromText(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Text TextUpToZero(std::string_view text) {
    return Text(text.substr(0, text.find('\0')));
}

int FindText(std::string_view haystack, std::string_view needle, int start) {
    return Find(haystack, needle, start, false);
}

int FindTextNoCase(std::string_view haystack, std::string_view needle, int start) {
    return Find(haystack, needle, start, true);
}

Text MidText(std::string_view text, int position, int count) {
    if (count <= 0 || position < 1 || static_cast<std::size_t>(position) > text.size()) {
        return {};
    }
    return Text(
        text.substr(static_cast<std::size_t>(position) - 1, static_cast<std::size_t>(count)));
}

Text LeftText(std::string_view text, int count) {
    if (count <= 0) {
        return {};
    }
    return Text(text.substr(0, static_cast<std::size_t>(count)));
}

Text RightText(std::string_view text, int count) {
    if (count <= 0) {
        return {};
    }
    const auto n = std::min(text.size(), static_cast<std::size_t>(count));
    return Text(text.substr(text.size() - n));
}

Text ReplaceAllText(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) {
        return Text(text);
    }
    Text result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (MatchesAt(text, i, from, false)) {
            result.append(to);
            i += from.size();
        } else {
            const auto width = std::min(CharWidth(text, i), text.size() - i);
            result.append(text.substr(i, width));
            i += width;
        }
    }
    return result;
}

Text ToUpperAscii(std::string_view text) {
    return ChangeCase(text, true);
}

Text ToLowerAscii(std::string_view text) {
    return ChangeCase(text, false);
}

double ReadNumber(std::string_view text) {
    const Text narrow = NarrowFullWidth(text);
    std::size_t i = 0;
    while (i < narrow.size() && IsBlank(narrow[i])) {
        ++i;
    }
    bool negative = false;
    if (i < narrow.size() && (narrow[i] == '+' || narrow[i] == '-')) {
        negative = narrow[i] == '-';
        ++i;
    }
    // The number is rebuilt in the one form that from_chars reads, whatever the
    // locale: digits, a point, 'e' and a signed exponent. The decimal magnitude is
    // tracked beside it, to tell an overflow from an underflow.
    Text plain;
    std::size_t digits = 0;
    long magnitude = 0; // decimal exponent of the first non-zero digit, before 'e'
    bool seenNonZero = false;
    for (; i < narrow.size() && IsDigit(narrow[i]); ++i, ++digits) {
        plain.push_back(narrow[i]);
        if (seenNonZero) {
            ++magnitude;
        }
        seenNonZero = seenNonZero || narrow[i] != '0';
    }
    if (i < narrow.size() && narrow[i] == '.') {
        plain.push_back('.');
        for (++i; i < narrow.size() && IsDigit(narrow[i]); ++i, ++digits) {
            plain.push_back(narrow[i]);
            if (!seenNonZero) {
                --magnitude;
                seenNonZero = narrow[i] != '0';
            }
        }
    }
    if (digits == 0) {
        return 0.0;
    }
    long exponentValue = 0;
    if (i < narrow.size()) {
        const char marker = narrow[i];
        if (marker == 'e' || marker == 'E' || marker == 'd' || marker == 'D') {
            std::size_t j = i + 1;
            Text exponent = "e";
            if (j < narrow.size() && (narrow[j] == '+' || narrow[j] == '-')) {
                exponent.push_back(narrow[j++]);
            }
            if (j < narrow.size() && IsDigit(narrow[j])) {
                for (; j < narrow.size() && IsDigit(narrow[j]); ++j) {
                    exponent.push_back(narrow[j]);
                    exponentValue = std::min(exponentValue * 10 + (narrow[j] - '0'), 100000L);
                }
                if (exponent[1] == '-') {
                    exponentValue = -exponentValue;
                }
                plain += exponent;
            }
        }
    }
    double value = 0.0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone when it does not fit a double.
        value = magnitude + exponentValue > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

std::int32_t TruncateToInt32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    if (value >= kMax) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= kMin) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(std::trunc(value));
}

Text FirstCharacters(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size() && characters < count; ++characters) {
        end += IsLeadByte(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1;
    }
    return Text(text.substr(0, end));
}

} // namespace zefra
