// Code page 936 towards GBK as one table for every backend: the bytes that the Windows
// backend gives, written by tests/tools/make_code_page_table.cpp into
// tests/contract/fixtures/code_page_936.inc and checked by the contract suite. The
// fixture holds only what the rule below does not give, and a digest of the whole
// table; the rule and the digest are stated here once, for the writer and the checker.
#pragma once

#include "text/code_page.h"
#include "text/text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zefra::testing {

struct CharacterBytes {
    char16_t character;
    const char* bytes;
};

struct SequenceBytes {
    const char16_t* units;
    const char* bytes;
};

constexpr bool IsSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// The port's own two calls, without the text routines' cut at a zero byte.
inline Text GbkOf(CodePage& codePage, std::u16string_view units) {
    const std::size_t needed = codePage.Utf16ToGbk(units.data(), units.size(), nullptr, 0);
    Text gbk(needed, '\0');
    gbk.resize(codePage.Utf16ToGbk(units.data(), units.size(), gbk.data(), needed));
    return gbk;
}

inline std::u16string Utf16Of(CodePage& codePage, std::string_view gbk) {
    const std::size_t needed = codePage.GbkToUtf16(gbk.data(), gbk.size(), nullptr, 0);
    std::u16string units(needed, u'\0');
    units.resize(codePage.GbkToUtf16(gbk.data(), gbk.size(), units.data(), needed));
    return units;
}

// The rule, per unit of the basic plane: the bytes that 936 reads as that character
// alone (the first such of the single bytes, then of the pairs, each in byte order), or
// "?" when none do. Reading is the direction in which the backends agree on every
// sequence that 936 defines, so each backend can rebuild the rule from its own code page;
// the digest of the finished table says whether it rebuilt the same one.
inline std::vector<Text> ReadBackTable(CodePage& codePage) {
    std::vector<Text> table(0x10000);
    const auto note = [&](const Text& gbk) {
        const std::u16string units = Utf16Of(codePage, gbk);
        if (units.size() == 1 && table[units[0]].empty()) {
            table[units[0]] = gbk;
        }
    };
    for (int byte = 0; byte <= 0xFF; ++byte) {
        if (byte <= 0x80 || byte == 0xFF) {
            note(Text(1, static_cast<char>(byte)));
        }
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (IsCodePagePair(static_cast<unsigned char>(lead),
                               static_cast<unsigned char>(trail))) {
                note(Text{static_cast<char>(lead), static_cast<char>(trail)});
            }
        }
    }
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        if (table[unit].empty() && !IsSurrogate(unit)) {
            table[unit] = "?";
        }
    }
    return table;
}

// FNV-1a (64 bits) over every character of the basic plane but the surrogates, in
// order: its byte count, then its bytes.
inline std::uint64_t TableDigest(const std::vector<Text>& table) {
    std::uint64_t digest = 0xCBF29CE484222325u;
    const auto add = [&digest](unsigned char byte) { digest = (digest ^ byte) * 0x100000001B3u; };
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        if (IsSurrogate(unit)) {
            continue;
        }
        add(static_cast<unsigned char>(table[unit].size()));
        for (const char byte : table[unit]) {
            add(static_cast<unsigned char>(byte));
        }
    }
    return digest;
}

} // namespace zefra::testing
