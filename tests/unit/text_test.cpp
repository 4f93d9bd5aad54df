#include "text/text.h"

#include <gtest/gtest.h>
#include <tuple>

namespace zefra {
namespace {

// GBK 中 (D6 D0) and a character whose trail byte is an ASCII letter: 0x81 0x41.
const Text kZhong = "\xD6\xD0";
const Text kTrailA = "\x81\x41";

TEST(TextSearch, AnswersOneBasedPositionsOrMinusOne) {
    struct Case {
        Text haystack, needle;
        int start, expected;
    };
    const Case cases[] = {
        {"abcabc", "c", 1, 3},
        {"abcabc", "c", 4, 6},
        {"abcabc", "c", 7, -1},
        {"abcabc", "c", -5, 3}, // a start below 1 counts as 1
        {"abc", "abcd", 1, -1},
        {"abc", "", 1, 1},
        {"abc", "", 4, -1},
        {"", "", 1, -1},
        {"", "a", 1, -1},
        // 0xB1 0x2F is one character: its trail byte is no "/".
        {"\xB1/x/", "/", 1, 4},
        // A start on a trail byte does not let a match begin there.
        {kTrailA + "A", "A", 2, 3},
        {kZhong + "ab" + kZhong, kZhong, 2, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindText(c.haystack, c.needle, c.start), c.expected)
            << "'" << c.haystack << "' / '" << c.needle << "' from " << c.start;
    }
}

TEST(TextSearch, NoCaseFoldsOnlyAsciiLettersThatStandAlone) {
    EXPECT_EQ(FindTextNoCase("Set-Cookie: a", "set-cookie: "), 1);
    EXPECT_EQ(FindTextNoCase("xREFERER: y", "referer: "), 2);
    EXPECT_EQ(FindText("xREFERER: y", "referer: "), -1);
    // 0x81 0x41 and 0x81 0x61 are different characters; folding the trail would merge them.
    EXPECT_EQ(FindTextNoCase("\x81\x61", kTrailA), -1);
    EXPECT_EQ(FindTextNoCase("z" + kTrailA, kTrailA), 2);
    // Bytes 0xC0..0xDE are not letters to fold.
    EXPECT_EQ(FindTextNoCase("\xC1\xC1", "\xE1\xC1"), -1);
}

TEST(TextParts, CutByBytesAndClampToTheText) {
    EXPECT_EQ(MidText("abcdef", 2, 3), "bcd");
    EXPECT_EQ(MidText("abcdef", 5, 10), "ef");
    EXPECT_EQ(MidText("abcdef", 7, 1), "");
    EXPECT_EQ(MidText("abcdef", 0, 2), "");
    EXPECT_EQ(MidText("abcdef", 2, 0), "");
    EXPECT_EQ(MidText("abcdef", 2, -1), "");
    EXPECT_EQ(MidText(kZhong, 2, 1), "\xD0"); // a cut may split a character
    EXPECT_EQ(LeftText("abc", 2), "ab");
    EXPECT_EQ(LeftText("abc", 9), "abc");
    EXPECT_EQ(LeftText("abc", -1), "");
    EXPECT_EQ(RightText("abc", 2), "bc");
    EXPECT_EQ(RightText("abc", 9), "abc");
    EXPECT_EQ(RightText("abc", 0), "");
}

TEST(TextParts, FirstCharactersNeverSplitsADoubleByteCharacter) {
    const std::tuple<Text, std::size_t, Text> cases[] = {
        {"abc", 2, "ab"},
        {"abc", 5, "abc"},
        {"\xD6\xD0\xCE\xC4x", 1, "\xD6\xD0"},
        {"a\xD6\xD0"
         "b",
         2, "a\xD6\xD0"},
        {"a\xD6", 2, "a\xD6"}, // a lone lead byte at the end
        {"\xD6\xD0", 0, ""},
        {"", 3, ""},
    };
    for (const auto& [text, count, first] : cases) {
        EXPECT_EQ(FirstCharacters(text, count), first) << text << " " << count;
    }
}

TEST(TextReplace, ReplacesLeftToRightWithoutRescanningInsertions) {
    EXPECT_EQ(ReplaceAllText("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceAllText("abab", "ab", "b"), "bb");
    EXPECT_EQ(ReplaceAllText("aaaa", "aa", "a"), "aa");
    EXPECT_EQ(ReplaceAllText("x", "", "y"), "x");
    EXPECT_EQ(ReplaceAllText("", "a", "b"), "");
    // The "A" inside 0x81 0x41 is no occurrence.
    EXPECT_EQ(ReplaceAllText(kTrailA + "A", "A", "b"), kTrailA + "b");
    // A lone lead byte at the end is kept.
    EXPECT_EQ(ReplaceAllText("a\xD6", "a", "b"), "b\xD6");
}

TEST(TextCase, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(ToLowerAscii("HTTP://Srv/" + kTrailA), "http://srv/" + kTrailA);
    EXPECT_EQ(ToUpperAscii("abc" + kZhong + "\x81\x61"), "ABC" + kZhong + "\x81\x61");
    EXPECT_EQ(ToLowerAscii("\xC0\xDA"), "\xC0\xDA");
}

TEST(TextNumber, ReadsTheLeadingDecimalNumber) {
    struct Case {
        Text text;
        double expected;
    };
    const Case cases[] = {
        {"81", 81},
        {"81.9/x", 81.9},
        {"  -12abc", -12},
        {"+7", 7},
        {"\t3", 3},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {".5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"1E-2", 0.01},
        {"2d2", 200},
        {"2D+1", 20},
        {"3e", 3}, // an exponent marker without digits is not part of the number
        {"3e+x", 3},
        {"1e400", std::numeric_limits<double>::infinity()},
        {"1e-400", 0},
        {"0.0001e400", std::numeric_limits<double>::infinity()},
        // Full-width digits, sign, point and space (A3 B1 = "1", A3 AD = "-", A1 A1 = space).
        {"\xA3\xB1\xA3\xB2", 12},
        {"\xA1\xA1\xA3\xAD\xA3\xB3\xA3\xAE\xA3\xB5", -3.5},
        {"\xA3\xB1\xA3\xE5\xA3\xB2", 100}, // full-width e
        {"\xD6\xD0"
         "1",
         0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ReadNumber(c.text), c.expected) << "'" << c.text << "'";
    }
}

TEST(TextNumber, TruncatesTowardZeroAndSaturates) {
    EXPECT_EQ(TruncateToInt32(81.9), 81);
    EXPECT_EQ(TruncateToInt32(-81.9), -81);
    EXPECT_EQ(TruncateToInt32(1e12), INT32_MAX);
    EXPECT_EQ(TruncateToInt32(-1e12), INT32_MIN);
    EXPECT_EQ(TruncateToInt32(std::numeric_limits<double>::infinity()), INT32_MAX);
    EXPECT_EQ(TruncateToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(TextBytes, ATextEndsAtItsFirstZeroByte) {
    EXPECT_EQ(TextFromBytes(Bytes{'a', 'b', 0, 'c'}), "ab");
    EXPECT_EQ(TextFromBytes(Bytes(255, 0)), "");
    EXPECT_EQ(TextFromBytes(Bytes{}), "");
    EXPECT_EQ(BytesFromText("ab"), (Bytes{'a', 'b'}));
}

} // namespace
} // namespace zefra
