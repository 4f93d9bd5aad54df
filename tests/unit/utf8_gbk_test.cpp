// The conversions' own logic over a stand-in code page: byte order, odd bytes, the
// zero unit. The bytes of code page 936 itself: tests/contract/code_page_test.cpp.
#include "fakes/fake_platform.h"
#include "text/utf8_gbk.h"

#include <gtest/gtest.h>

namespace zefra {
namespace {

TEST(Utf8ToWide, GivesLittleEndianUnitsWithoutTerminator) {
    fakes::FakeCodePage codePage;
    EXPECT_EQ(Utf8ToWide(BytesFromText("A\xE2\x82\xAC"), codePage),
              (Bytes{0x41, 0x00, 0xAC, 0x20}));
    EXPECT_EQ(Utf8ToWide(BytesFromText("\xF0\x9F\x98\x80"), codePage),
              (Bytes{0x3D, 0xD8, 0x00, 0xDE}));
    EXPECT_EQ(Utf8ToWide(Bytes{}, codePage), Bytes{});
}

TEST(WideToGbk, ConvertsWholeUnitsUpToTheFirstZeroUnit) {
    fakes::FakeCodePage codePage;
    EXPECT_EQ(WideToGbk(Bytes{0x41, 0x00, 0x42}, codePage), "A"); // odd byte ignored
    EXPECT_EQ(WideToGbk(Bytes{0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, codePage),
              "A"); // U+0000 ends it
    EXPECT_EQ(WideToGbk(Bytes{0x2D, 0x4E}, codePage), "\xD6\xD0");
    EXPECT_EQ(WideToGbk(Bytes{0x00, 0xD8, 0x41, 0x00}, codePage), "?A"); // a lone surrogate
    EXPECT_EQ(WideToGbk(Bytes{0x41}, codePage), "");
    EXPECT_EQ(WideToGbk(Bytes{}, codePage), "");
}

} // namespace
} // namespace zefra
