#include "config/config_signature.h"

#include <array>
#include <cctype>
#include <gtest/gtest.h>
#include <optional>

namespace zefra {
namespace {

Ed25519Signature Counting() {
    Ed25519Signature signature{};
    for (std::size_t i = 0; i < signature.size(); ++i) {
        signature[i] = static_cast<unsigned char>(i);
    }
    return signature;
}

const Text kCountingHex = LowerHex(Counting());
const Text kCountingBase64 =
    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+Pw==";

TEST(SignatureValue, ReadsHexOfEitherCaseAndPaddedBase64) {
    ASSERT_EQ(kCountingHex.substr(0, 8), "00010203");
    ASSERT_EQ(kCountingHex.substr(120), "3c3d3e3f");
    Text upper = kCountingHex;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    for (const Text& value : {kCountingHex, upper, kCountingBase64}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(ReadSignatureValue(value), Counting());
    }
}

TEST(SignatureValue, RefusesEverythingElse) {
    const Text cases[] = {
        "",
        kCountingHex.substr(1),                 // 127 digits
        kCountingHex + "0",                     // 129
        kCountingHex.substr(0, 127) + "g",      // no hex digit
        " " + kCountingHex.substr(1),           // blanks count
        kCountingHex.substr(0, 64),             // a key's length
        kCountingBase64.substr(0, 86) + "=A",   // padding misplaced
        kCountingBase64.substr(0, 85) + "x==",  // unused bits set: a second spelling
        kCountingBase64.substr(0, 84) + "-_==", // the URL alphabet
        kCountingBase64.substr(0, 86),          // padding left out
        "0x" + kCountingHex.substr(2),
    };
    for (const Text& value : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(ReadSignatureValue(value), std::nullopt);
    }
}

TEST(Hex, ReadsExactlyTheBytesItWasAskedFor) {
    std::array<unsigned char, 2> two{};
    EXPECT_TRUE(ReadHex("aB0f", two));
    EXPECT_EQ(two, (std::array<unsigned char, 2>{0xAB, 0x0F}));
    EXPECT_EQ(LowerHex(two), "ab0f");
    for (const char* wrong : {"aB0", "aB0f0", "aB0z", "+aB0", ""}) {
        EXPECT_FALSE(ReadHex(wrong, two)) << wrong;
    }
}

} // namespace
} // namespace zefra
