// Portable stand-ins for the code page, the block cipher and the signature check, so
// that the core's unit suite needs no platform. The real ports are proven by each
// backend's contract suite (tests/contract).
#pragma once

#include "config/des_block.h"
#include "config/signature_check.h"
#include "text/code_page.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace zefra::fakes {

// UTF-8 decoded by the book; towards GBK a table of the characters that the unit tests
// and the system's messages use (their real code page 936 bytes), "?" for the rest.
class FakeCodePage final : public CodePage {
public:
    std::size_t Utf8ToUtf16(const unsigned char* source, std::size_t count, char16_t* destination,
                            std::size_t capacity) override {
        std::u16string units;
        for (std::size_t i = 0; i < count;) {
            const char32_t c = DecodeUtf8(source, count, i);
            if (c >= 0x10000) {
                units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            } else {
                units.push_back(static_cast<char16_t>(c));
            }
        }
        return Deliver(units, destination, capacity);
    }

    std::size_t Utf16ToGbk(const char16_t* source, std::size_t count, char* destination,
                           std::size_t capacity) override {
        std::string bytes;
        for (std::size_t i = 0; i < count; ++i) {
            const char16_t c = source[i];
            if (c < 0x80) {
                bytes.push_back(static_cast<char>(c));
            } else if (const auto* pair = Find(c)) {
                bytes.push_back(static_cast<char>(pair->gbk >> 8));
                bytes.push_back(static_cast<char>(pair->gbk & 0xFF));
            } else {
                bytes.push_back('?');
            }
        }
        return Deliver(bytes, destination, capacity);
    }

    std::size_t GbkToUtf16(const char* source, std::size_t count, char16_t* destination,
                           std::size_t capacity) override {
        std::u16string units;
        for (std::size_t i = 0; i < count; ++i) {
            const auto lead = static_cast<unsigned char>(source[i]);
            if (lead < 0x80) {
                units.push_back(lead);
                continue;
            }
            const std::uint16_t gbk = i + 1 < count
                                          ? static_cast<std::uint16_t>(
                                                lead << 8 | static_cast<unsigned char>(source[++i]))
                                          : 0;
            const auto* pair = std::find_if(std::begin(kTable), std::end(kTable),
                                            [gbk](const Pair& p) { return p.gbk == gbk; });
            units.push_back(pair == std::end(kTable) ? u'\uFFFD' : pair->unicode);
        }
        return Deliver(units, destination, capacity);
    }

private:
    struct Pair {
        char16_t unicode;
        std::uint16_t gbk;
    };
    // In code point order; the bytes of each row are Python's for the character
    // (`c.encode('gbk')`), which are code page 936's for every character here.
    static constexpr Pair kTable[] = {
        {0x00E9, 0xA8A6}, {0x3002, 0xA1A3}, {0x4E0A, 0xC9CF}, {0x4E0D, 0xB2BB}, {0x4E2D, 0xD6D0},
        {0x4EF6, 0xBCFE}, {0x4F20, 0xB4AB}, {0x4F7F, 0xCAB9}, {0x5165, 0xC8EB}, {0x5185, 0xC4DA},
        {0x518D, 0xD4D9}, {0x521B, 0xB4B4}, {0x5230, 0xB5BD}, {0x52A0, 0xBCD3}, {0x52A1, 0xCEF1},
        {0x53EA, 0xD6BB}, {0x540D, 0xC3FB}, {0x540E, 0xBAF3}, {0x5668, 0xC6F7}, {0x5728, 0xD4DA},
        {0x5730, 0xB5D8}, {0x5740, 0xD6B7}, {0x5931, 0xCAA7}, {0x5B57, 0xD7D6}, {0x5BB9, 0xC8DD},
        {0x5BC6, 0xC3DC}, {0x5BF9, 0xB6D4}, {0x5C3D, 0xBEA1}, {0x5EFA, 0xBDA8}, {0x5F00, 0xBFAA},
        {0x5F97, 0xB5C3}, {0x6216, 0xBBF2}, {0x6253, 0xB4F2}, {0x63A5, 0xBDD3}, {0x63A7, 0xBFD8},
        {0x64AD, 0xB2A5}, {0x653E, 0xB7C5}, {0x6548, 0xD0A7}, {0x65E0, 0xCEDE}, {0x663E, 0xCFD4},
        {0x670D, 0xB7FE}, {0x6790, 0xCEF6}, {0x6B4C, 0xB8E8}, {0x6CD5, 0xB7A8}, {0x6D4F, 0xE4AF},
        {0x70B9, 0xB5E3}, {0x7136, 0xC8BB}, {0x7528, 0xD3C3}, {0x793A, 0xCABE}, {0x7A0D, 0xC9D4},
        {0x7AD9, 0xD5BE}, {0x7B26, 0xB7FB}, {0x7B7E, 0xC7A9}, {0x7F51, 0xCDF8}, {0x7F6E, 0xD6C3},
        {0x8005, 0xD5DF}, {0x80FD, 0xC4DC}, {0x89C8, 0xC0C0}, {0x89E3, 0xBDE2}, {0x8BD5, 0xCAD4},
        {0x8BE5, 0xB8C3}, {0x8BF7, 0xC7EB}, {0x8C37, 0xB9C8}, {0x8D25, 0xB0DC}, {0x8D77, 0xC6F0},
        {0x8F6F, 0xC8ED}, {0x8F93, 0xCAE4}, {0x8FDE, 0xC1AC}, {0x914D, 0xC5E4}, {0x91CF, 0xC1BF},
        {0xFF01, 0xA3A1}, {0xFF08, 0xA3A8}, {0xFF09, 0xA3A9}, {0xFF0C, 0xA3AC}, {0xFF1A, 0xA3BA},
    };

    static const Pair* Find(char16_t c) {
        const auto* pair = std::find_if(std::begin(kTable), std::end(kTable),
                                        [c](const Pair& p) { return p.unicode == c; });
        return pair == std::end(kTable) ? nullptr : pair;
    }

    static char32_t DecodeUtf8(const unsigned char* s, std::size_t count, std::size_t& i) {
        const unsigned char b = s[i++];
        if (b < 0x80) {
            return b;
        }
        const int extra = b >= 0xF0 && b < 0xF5   ? 3
                          : b >= 0xE0             ? 2
                          : b >= 0xC2 && b < 0xE0 ? 1
                                                  : -1;
        if (extra < 0 || b >= 0xF5) {
            return 0xFFFD;
        }
        char32_t c = b & (0x3F >> extra);
        for (int k = 0; k < extra; ++k) {
            if (i >= count || (s[i] & 0xC0) != 0x80) {
                return 0xFFFD;
            }
            c = c << 6 | (s[i++] & 0x3F);
        }
        return c;
    }

    template <typename String, typename Unit>
    static std::size_t Deliver(const String& result, Unit* destination, std::size_t capacity) {
        if (capacity == 0) {
            return result.size();
        }
        const std::size_t n = std::min(capacity, result.size());
        std::copy_n(result.begin(), n, destination);
        return n;
    }
};

// An invertible keyed block transformation in place of DES: each 8-byte block by
// itself, keyed by the key bits that DES reads (the parity bits ignored), so the payload
// format's padding, length field and round trips can be tested without a platform.
class ToyDesBlock final : public DesBlock {
public:
    void EncryptEcb(const DesKey& key, unsigned char* data, std::size_t length) override {
        for (std::size_t block = 0; block + 8 <= length; block += 8) {
            for (std::size_t i = 0; i < 8; ++i) {
                data[block + i] ^= static_cast<unsigned char>(key[i] & 0xFE);
            }
            std::rotate(data + block, data + block + 3, data + block + 8);
        }
    }
    void DecryptEcb(const DesKey& key, unsigned char* data, std::size_t length) override {
        for (std::size_t block = 0; block + 8 <= length; block += 8) {
            std::rotate(data + block, data + block + 5, data + block + 8);
            for (std::size_t i = 0; i < 8; ++i) {
                data[block + i] ^= static_cast<unsigned char>(key[i] & 0xFE);
            }
        }
    }
};

// A keyed check in place of Ed25519: the one signature it accepts is Sign(key, message),
// the key's bytes mixed with a hash of the message, so a change to either fails it.
class ToySignatureCheck final : public SignatureCheck {
public:
    static Ed25519Signature Sign(const Ed25519PublicKey& key, std::string_view message) {
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : message) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        Ed25519Signature signature{};
        for (std::size_t i = 0; i < signature.size(); ++i) {
            signature[i] = static_cast<unsigned char>(key[i % key.size()] ^ hash >> (8 * (i % 8)));
        }
        return signature;
    }

    bool Verify(const Ed25519PublicKey& publicKey, const unsigned char* message, std::size_t length,
                const Ed25519Signature& signature) override {
        const std::string_view text(reinterpret_cast<const char*>(message), length);
        return signature == Sign(publicKey, text);
    }
};

} // namespace zefra::fakes
