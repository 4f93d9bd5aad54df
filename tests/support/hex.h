// Hexadecimal spellings of bytes and DES keys, as published test vectors write them.
#pragma once

#include "config/des_block.h"
#include "text/text.h"

#include <algorithm>
#include <string>

namespace zefra::testing {

inline Bytes FromHex(const std::string& hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

inline std::string ToHex(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

inline DesKey KeyFromHex(const std::string& hex) {
    const Bytes bytes = FromHex(hex);
    DesKey key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

} // namespace zefra::testing
