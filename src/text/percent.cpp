#include "text/percent.h"

#include <array>

namespace zefra {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The 1-based position of each byte in kHexDigits after ASCII upper-casing, -1 for
// a byte that is no hexadecimal digit.
constexpr std::array<signed char, 256> MakeDigitPositions() {
    std::array<signed char, 256> positions{};
    for (auto& p : positions) {
        p = -1;
    }
    for (int i = 0; i < 16; ++i) {
        const auto digit = static_cast<unsigned char>(kHexDigits[i]);
        positions[digit] = static_cast<signed char>(i + 1);
        if (digit >= 'A') {
            positions[digit + ('a' - 'A')] = static_cast<signed char>(i + 1);
        }
    }
    return positions;
}
constexpr auto kDigitPositions = MakeDigitPositions();

int HexDigitPosition(char byte) {
    return kDigitPositions[static_cast<unsigned char>(byte)];
}

// What PercentEncode writes for each byte: the byte itself (width 1) or its escape
// (width 3). A table keeps the loop free of branches on the data.
struct Encoding {
    char chars[3];
    unsigned char width;
};

constexpr std::array<Encoding, 256> MakeEncodings() {
    std::array<Encoding, 256> encodings{};
    for (int byte = 0; byte < 256; ++byte) {
        const bool kept = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                          (byte >= 'a' && byte <= 'z');
        auto& e = encodings[static_cast<std::size_t>(byte)];
        if (kept) {
            e = {{static_cast<char>(byte), 0, 0}, 1};
        } else {
            e = {{'%', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]}, 3};
        }
    }
    return encodings;
}
constexpr auto kEncodings = MakeEncodings();

} // namespace

Text PercentDecode(const Text& text) {
    const std::size_t n = text.size();
    Text result;
    result.reserve(n);
    for (std::size_t i = 0; i < n;) {
        if (text[i] != '%') {
            result.push_back(text[i]);
            ++i;
            continue;
        }
        const int high = i + 1 < n ? HexDigitPosition(text[i + 1]) : 1;
        const int low = i + 2 < n ? HexDigitPosition(text[i + 2]) : 1;
        // Low 8 bits in two's complement, so invalid digits still give a defined byte.
        const auto byte = static_cast<unsigned char>(((high - 1) * 16 + (low - 1)) & 0xFF);
        if (byte != 0) {
            result.push_back(static_cast<char>(byte));
        }
        i += 3;
    }
    return result;
}

Text PercentEncode(const Text& text) {
    std::size_t size = 0;
    for (const char c : text) {
        size += kEncodings[static_cast<unsigned char>(c)].width;
    }
    // Every byte writes three characters and keeps the width it needs; the two spare
    // bytes at the end take the overhang of a kept last byte.
    Text result(size + 2, '\0');
    char* out = result.data();
    for (const char c : text) {
        const Encoding& e = kEncodings[static_cast<unsigned char>(c)];
        out[0] = e.chars[0];
        out[1] = e.chars[1];
        out[2] = e.chars[2];
        out += e.width;
    }
    result.resize(size);
    return result;
}

} // namespace zefra
