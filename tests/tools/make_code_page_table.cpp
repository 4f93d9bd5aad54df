// Writes tests/contract/fixtures/code_page_936.inc: code page 936 towards GBK as this
// backend's CodePage gives it, for the contract suite that every backend passes.
//   make_code_page_table OUTPUT
// Built with the Windows backend and run on Windows or under Wine:
//   cmake --build --preset windows --target code_page_936_table
// A new table is a change of what every backend must give: review its diff.
#include "backends/system_ports.h"
#include "contract/code_page_table.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zefra::testing {
namespace {

struct Sequence {
    std::u16string_view units;
    const char* note;
};

// What the composite check meets: a unit and a mark, composed or not, where 936 has
// the composite, a best fit of it, or nothing; and what the characters converted alone
// cannot show: surrogates, and a default-ignorable character between others.
constexpr Sequence kSequences[] = {
    {u"e\u0301", "composes, and 936 has the composite"},
    {u"A\u0300", "composes to a character that 936 best-fits"},
    {u"a\u0302", "composes to a character that 936 best-fits with one byte"},
    {u"A\u0308", "composes to a character that 936 lacks"},
    {u"x\u0301", "no composite"},
    {u"e\u0301\u0301", "a second mark after a composite"},
    {u"u\u0308\u0301", "two marks whose full composite 936 has"},
    {u"e\u0323\u0302", "two marks whose full composite 936 lacks"},
    {u"\u0301e", "a mark at the start"},
    {u"\u4E2D\u0301", "a mark after a CJK character"},
    {u"e\u200D\u0301", "a format character between base and mark"},
    {u"\u0301\u0301", "two marks alone"},
    {u"\u1100\u1161", "Hangul leading and vowel jamo"},
    {u"\uAC00\u11A8", "a Hangul syllable and a trailing jamo"},
    {u"a\u200Bb", "a default-ignorable character inside a word"},
    {u"\U0001F600", "a character beyond the basic plane"},
    {u"a\xD83D\x0062", "an unpaired leading surrogate"},
    {u"a\xDE00\x0062", "an unpaired trailing surrogate"},
};

std::string Hex(unsigned value, int digits) {
    char text[9];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Every byte escaped, so that no digit after an escape can join it. The fixture's
// byte strings end at their zero byte, so none may hold one.
std::string Literal(std::string_view bytes) {
    if (bytes.find('\0') != std::string_view::npos) {
        throw std::runtime_error("a zero byte in the bytes of a listed character or sequence");
    }
    std::string literal = "\"";
    for (const char byte : bytes) {
        literal += "\\x" + Hex(static_cast<unsigned char>(byte), 2);
    }
    return literal + "\"";
}

std::string Literal(std::u16string_view units) {
    std::string literal = "u\"";
    for (const char16_t unit : units) {
        literal += "\\x" + Hex(unit, 4);
    }
    return literal + "\"";
}

std::string Table() {
    CodePage& codePage = SystemCodePage();
    std::vector<Text> table = ReadBackTable(codePage);
    std::string bestFits;
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        if (IsSurrogate(unit)) {
            continue;
        }
        const char16_t character = static_cast<char16_t>(unit);
        const Text gbk = GbkOf(codePage, {&character, 1});
        if (gbk != table[unit]) {
            bestFits += "    {0x" + Hex(unit, 4) + ", " + Literal(gbk) + "},\n";
            table[unit] = gbk;
        }
    }
    std::string sequences;
    for (const auto& [units, note] : kSequences) {
        sequences += "    {" + Literal(units) + ", " + Literal(GbkOf(codePage, units)) + "}, // " +
                     note + "\n";
    }
    return "// Code page 936 towards GBK as the Windows backend gives it. Written by\n"
           "// tests/tools/make_code_page_table.cpp; do not edit, regenerate (see there).\n"
           "\n"
           "// Each character of the basic plane but the surrogates, converted alone, gives the\n"
           "// bytes of ReadBackTable (tests/contract/code_page_table.h), except these.\n"
           "inline constexpr CharacterBytes kWindowsCharacters[] = {\n" +
           bestFits +
           "};\n"
           "\n"
           "// TableDigest of the whole table.\n"
           "inline constexpr std::uint64_t kWindowsTableDigest = 0x" +
           Hex(static_cast<unsigned>(TableDigest(table) >> 32), 8) +
           Hex(static_cast<unsigned>(TableDigest(table) & 0xFFFFFFFFu), 8) +
           "u;\n"
           "\n"
           "// Sequences, converted as one text.\n"
           "inline constexpr SequenceBytes kWindowsSequences[] = {\n" +
           sequences + "};\n";
}

} // namespace
} // namespace zefra::testing

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_code_page_table OUTPUT\n");
        return 2;
    }
    std::string table;
    try {
        table = zefra::testing::Table();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_code_page_table: %s\n", error.what());
        return 1;
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    const bool written = file && std::fwrite(table.data(), 1, table.size(), file) == table.size();
    if (!file || std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "make_code_page_table: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
