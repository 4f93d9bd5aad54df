// Over the real code page of the backend: the point is the bytes that code page 936
// gives, as the Windows functions give them.
#include "text/utf8_gbk.h"

#include <gtest/gtest.h>

namespace zefra {
namespace {

TEST(PercentDecodeUtf8, ConvertsPercentEncodedUtf8ToGbk) {
    const std::pair<Text, Text> cases[] = {
        {"%E4%B8%AD", "\xD6\xD0"},
        {"%e4%b8%ad", "\xD6\xD0"},
        {"abc XYZ 123", "abc XYZ 123"},
        {"a%20b", "a b"},
        {"", ""},
        {"%00", ""},
        {"%E2%82%AC", "\x80"},   // the euro sign sits at 0x80 in 936
        {"%E0%B8%81", "?"},      // Thai ko kai: 936 lacks it
        {"e%CC%81", "\xA8\xA6"}, // e + combining acute composes to é
        {"x%CC%81", "x?"},       // no composite: the mark stands alone
        {"%E8%A7%A3%E6%9E%90%E5%A4%B1%E8%B4%A5", "\xBD\xE2\xCE\xF6\xCA\xA7\xB0\xDC"}, // 解析失败
        {"a%FFb", "a?b"}, // malformed UTF-8 never fails the rest
        {"%E4%B8", "?"},  // a cut-off sequence
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(PercentDecodeUtf8(in), out) << in;
    }
}

TEST(Utf8ToWide, GivesLittleEndianUnitsWithoutTerminator) {
    EXPECT_EQ(Utf8ToWide(BytesFromText("A\xE2\x82\xAC")), (Bytes{0x41, 0x00, 0xAC, 0x20}));
    EXPECT_EQ(Utf8ToWide(BytesFromText("\xF0\x9F\x98\x80")), (Bytes{0x3D, 0xD8, 0x00, 0xDE}));
    EXPECT_EQ(Utf8ToWide(Bytes{}), Bytes{});
}

TEST(WideToGbk, ConvertsWholeUnitsUpToTheFirstZeroUnit) {
    EXPECT_EQ(WideToGbk(Bytes{0x41, 0x00, 0x42}), "A");                   // odd byte ignored
    EXPECT_EQ(WideToGbk(Bytes{0x41, 0x00, 0x00, 0x00, 0x42, 0x00}), "A"); // U+0000 ends it
    EXPECT_EQ(WideToGbk(Bytes{0x2D, 0x4E}), "\xD6\xD0");
    EXPECT_EQ(WideToGbk(Bytes{0x00, 0xD8, 0x41, 0x00}), "?A"); // a lone surrogate
    EXPECT_EQ(WideToGbk(Bytes{0x41}), "");
    EXPECT_EQ(WideToGbk(Bytes{}), "");
}

} // namespace
} // namespace zefra
