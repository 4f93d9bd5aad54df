#include "text/percent.h"

#include <gtest/gtest.h>
#include <random>

namespace zefra {
namespace {

TEST(PercentDecode, UndoesEscapesByTheDigitRule) {
    const std::pair<Text, Text> cases[] = {
        {"a%2Fb", "a/b"},
        {"%4a%4A", "JJ"},
        {"100%", "100"},   // the escape at the very end decodes to a zero byte
        {"100%3", "1000"}, // the missing low digit counts as "0"
        {"%00x", "x"},
        {"%G1", "\xE1"}, // (-2) x 16 + 1 = -31
        {"a+b", "a+b"},
        {"", ""},
        {"%%41", "\xE4"
                 "1"}, // "%" is no digit: (-2) x 16 + 4 = -28, then "1" is plain
        {"%D6%D0", "\xD6\xD0"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(PercentDecode(in), out) << in;
    }
}

TEST(PercentEncode, KeepsOnlyAsciiLettersAndDigits) {
    const std::pair<Text, Text> cases[] = {
        {"Ab9", "Ab9"},
        {"azAZ09", "azAZ09"},             // the ends of the ranges
        {"`{@[/:", "%60%7B%40%5B%2F%3A"}, // their neighbours
        {"a b", "a%20b"},
        {"-._~", "%2D%2E%5F%7E"},
        {"\t", "%09"},
        {"\xD6\xD0", "%D6%D0"},
        {"", ""},
        {"http://x/?u=1&v", "http%3A%2F%2Fx%2F%3Fu%3D1%26v"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(PercentEncode(in), out) << in;
    }
}

TEST(PercentCodecs, DecodeOfEncodeGivesTheTextBack) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(1, 255);
    for (int round = 0; round < 500; ++round) {
        Text text(static_cast<std::size_t>(round % 40), '\0');
        for (auto& c : text) {
            c = static_cast<char>(byte(random));
        }
        ASSERT_EQ(PercentDecode(PercentEncode(text)), text);
    }
}

} // namespace
} // namespace zefra
