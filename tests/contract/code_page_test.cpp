// The platform's code page 936, as every backend must give it: the bytes that the
// Windows functions give, both ways.
#include "backends/system_ports.h"
#include "contract/backend_under_test.h"
#include "contract/code_page_table.h"
#include "support/hex.h"
#include "text/utf8_gbk.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zefra {
namespace testing {
#include "contract/fixtures/code_page_936.inc"
} // namespace testing

namespace {

using testing::GbkOf;
using testing::ToHex;

std::string HexBytes(std::string_view bytes) {
    return bytes.empty() ? "nothing" : ToHex(BytesFromText(bytes));
}

std::string HexUnits(std::u16string_view units) {
    std::string hex;
    for (const char16_t unit : units) {
        hex += (hex.empty() ? "" : " ") + ToHex({static_cast<unsigned char>(unit >> 8),
                                                 static_cast<unsigned char>(unit & 0xFF)});
    }
    return hex;
}

TEST(CodePage, GivesTheWindowsBytesForEachCharacterOfTheBasicPlane) {
    CodePage& codePage = SystemCodePage();
    std::vector<Text> expected = testing::ReadBackTable(codePage);
    for (const auto& [character, bytes] : testing::kWindowsCharacters) {
        expected[character] = bytes;
    }
    EXPECT_EQ(testing::TableDigest(expected), testing::kWindowsTableDigest)
        << "this code page reads some bytes of 936 otherwise than the Windows backend did";
    int differing = 0;
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        if (testing::IsSurrogate(unit)) {
            continue;
        }
        const char16_t character = static_cast<char16_t>(unit);
        const Text gbk = GbkOf(codePage, {&character, 1});
        if (gbk != expected[unit] && ++differing <= 10) {
            ADD_FAILURE() << "U+" << HexUnits({&character, 1}) << " gives " << HexBytes(gbk)
                          << ", Windows " << HexBytes(expected[unit]);
        }
    }
    EXPECT_EQ(differing, 0) << "characters whose bytes differ";
}

TEST(CodePage, GivesTheWindowsBytesForSequences) {
    for (const auto& [units, bytes] : testing::kWindowsSequences) {
        EXPECT_EQ(HexBytes(GbkOf(SystemCodePage(), units)), HexBytes(bytes)) << HexUnits(units);
    }
}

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
        EXPECT_EQ(PercentDecodeUtf8(in, SystemCodePage()), out) << in;
    }
}
TEST(CodePage, GivesUtf16UnitsOfGbkTexts) {
    const std::pair<Text, std::u16string> cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xD6\xD0\xCE\xC4", u"中文"},
        {"\x80", u"\u20AC"},     // the euro sign
        {"\xA8\xA6", u"\u00E9"}, // é
        {"\xA3\xA1"
         "a",
         u"\uFF01a"},            // a full-width mark before ASCII
        {"\x81\x40", u"\u4E02"}, // the first two-byte code
        {"\xBD\xE2\xCE\xF6\xCA\xA7\xB0\xDC", u"解析失败"},
    };
    for (const auto& [gbk, utf16] : cases) {
        EXPECT_EQ(GbkToUtf16(gbk, SystemCodePage()), utf16) << gbk;
    }
    // The system's own texts come back whole.
    const std::pair<const char*, std::u16string> texts[] = {
        {"连接服务器失败！请稍后在试！", u"连接服务器失败！请稍后在试！"},
        {"对不起，请输入内容", u"对不起，请输入内容"},
        {"BT上传", u"BT上传"},
    };
    for (const auto& [utf8, utf16] : texts) {
        EXPECT_EQ(GbkToUtf16(Utf8ToGbk(BytesFromText(utf8), SystemCodePage()), SystemCodePage()),
                  utf16)
            << utf8;
    }
}

// The embedding script's escaping relies on this: the code page takes exactly the pairs
// of IsCodePagePair as one character, and reads any other byte by itself.
TEST(CodePage, ReadsItsPairsAsOneCharacterAndAnyOtherByteAlone) {
    const bool leadTakesAnyByte =
        testing::HasCodePageDifference(testing::CodePageDifference::LeadByteTakesAnyNextByte);
    const auto canLead = [](int byte) { return byte >= 0x81 && byte <= 0xFE; };
    int split = 0;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0; trail <= 0xFF; ++trail) {
            const bool pair =
                IsCodePagePair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
            if (leadTakesAnyByte && !pair && (canLead(lead) || canLead(trail))) {
                continue;
            }
            // A blank after it: no byte pairs with a blank.
            const Text text{static_cast<char>(lead), static_cast<char>(trail), ' '};
            const std::u16string units = GbkToUtf16(text, SystemCodePage());
            // A pair: one unit, not ASCII. Otherwise the lead alone, then the trail as
            // it reads by itself (an ASCII byte as itself).
            const bool asExpected =
                pair ? units.size() == 2 && units[0] >= 0x80
                     : units.size() == 3 && units[0] >= 0x80 &&
                           (trail >= 0x80 ? units[1] >= 0x80
                                          : units[1] == static_cast<char16_t>(trail));
            split += asExpected ? 0 : 1;
            if (!asExpected && split < 5) {
                ADD_FAILURE() << std::hex << lead << " " << trail << ": " << units.size()
                              << " units";
            }
        }
    }
    EXPECT_EQ(split, 0);
}

TEST(CodePage, GivesSurrogatePairsForCharactersBeyondTheBasicPlane) {
    EXPECT_EQ(Utf8ToWide(BytesFromText("A\xE2\x82\xAC"), SystemCodePage()),
              (Bytes{0x41, 0x00, 0xAC, 0x20}));
    EXPECT_EQ(Utf8ToWide(BytesFromText("\xF0\x9F\x98\x80"), SystemCodePage()),
              (Bytes{0x3D, 0xD8, 0x00, 0xDE}));
}

} // namespace
} // namespace zefra
