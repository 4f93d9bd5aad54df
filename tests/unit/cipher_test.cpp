#include "config/cipher.h"
#include "config/config_text.h"
#include "fakes/fake_platform.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace zefra {
namespace {

using fakes::ToyDesBlock;

Bytes RandomBytes(std::mt19937& random, std::size_t n) {
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes bytes(n);
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(byte(random));
    }
    return bytes;
}

TEST(ConfigKey, FoldsThePassPhraseByXorAndReversesBits) {
    EXPECT_EQ(FoldConfigKey(""), DesKey{});
    EXPECT_EQ(FoldConfigKey("abcdefghabcdefgh"), DesKey{}); // the same 8-byte group twice
    EXPECT_EQ(FoldConfigKey("\x01\x02"), (DesKey{1, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(FoldConfigKey("123456789"), (DesKey{'1' ^ '9', '2', '3', '4', '5', '6', '7', '8'}));
    // Double-byte characters give both bytes.
    EXPECT_EQ(FoldConfigKey("\xD6\xD0"), (DesKey{0xD6, 0xD0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(StandardDesKey(DesKey{0x01, 0x80, 0x0F, 0xA0, 0, 0xFF, 0x12, 0x34}),
              (DesKey{0x80, 0x01, 0xF0, 0x05, 0, 0xFF, 0x48, 0x2C}));
}

TEST(ConfigCipher, PadsToTheNextMultipleOfEight) {
    ToyDesBlock des;
    const std::pair<std::size_t, std::size_t> sizes[] = {
        {1, 8}, {4, 8}, {5, 16}, {12, 16}, {13, 24}};
    for (const auto& [plain, cipher] : sizes) {
        EXPECT_EQ(ConfigEncrypt(Bytes(plain, 'x'), kConfigPassPhrase, des).size(), cipher) << plain;
    }
    EXPECT_TRUE(ConfigEncrypt(Bytes{}, kConfigPassPhrase, des).empty());
}

TEST(ConfigCipher, DecryptOfEncryptGivesThePayloadBack) {
    ToyDesBlock des;
    std::mt19937 random(11);
    for (const Text& phrase : {Text(kConfigPassPhrase), Text(""), Text("\xD6\xD0key")}) {
        for (std::size_t n = 1; n <= 70; ++n) {
            const Bytes payload = RandomBytes(random, n);
            ASSERT_EQ(ConfigDecrypt(ConfigEncrypt(payload, phrase, des), phrase, des), payload)
                << n;
        }
    }
    // Zero bytes inside the plaintext survive; read as text it ends at the first.
    const Bytes withZero{'a', 0, 'b'};
    EXPECT_EQ(ConfigDecrypt(ConfigEncrypt(withZero, "k", des), "k", des), withZero);
    EXPECT_EQ(TextFromBytes(ConfigDecrypt(ConfigEncrypt(withZero, "k", des), "k", des)), "a");
}

// Enciphers a block of plaintext holding the given little-endian length field, so
// that every length can be put before ConfigDecrypt.
Bytes PayloadWithLength(std::int32_t length, std::size_t total, const Text& phrase) {
    Bytes plain(total, 0);
    const auto raw = static_cast<std::uint32_t>(length);
    for (int i = 0; i < 4; ++i) {
        plain[static_cast<std::size_t>(i)] = static_cast<unsigned char>(raw >> (8 * i));
    }
    ToyDesBlock().EncryptEcb(StandardDesKey(FoldConfigKey(phrase)), plain.data(), plain.size());
    return plain;
}

TEST(ConfigCipher, AcceptsOnlyLengthFieldsThatFitThePayload) {
    ToyDesBlock des;
    struct Case {
        std::int32_t length;
        std::size_t total;
        bool accepted;
    };
    const Case cases[] = {
        {0, 8, false},   {1, 8, true},           {4, 8, true},           {5, 8, false},
        {-1, 8, false},  {4, 16, false},         {5, 16, true},          {12, 16, true},
        {13, 16, false}, {INT32_MIN, 16, false}, {INT32_MAX, 16, false},
    };
    for (const auto& c : cases) {
        const Bytes plain = ConfigDecrypt(PayloadWithLength(c.length, c.total, "p"), "p", des);
        EXPECT_EQ(!plain.empty(), c.accepted) << c.length << " in " << c.total;
        if (c.accepted) {
            EXPECT_EQ(plain.size(), static_cast<std::size_t>(c.length));
        }
    }
}

// Counts what reaches the block cipher, to show what is rejected before it.
class CountingDes final : public DesBlock {
public:
    int calls = 0;
    void EncryptEcb(const DesKey&, unsigned char*, std::size_t) override { ++calls; }
    void DecryptEcb(const DesKey&, unsigned char*, std::size_t) override { ++calls; }
};

TEST(ConfigCipher, RejectsPayloadsThatAreNoMultipleOfEightWithoutDeciphering) {
    CountingDes des;
    EXPECT_TRUE(ConfigDecrypt(Bytes(255, 0), kConfigPassPhrase, des).empty()); // a failed fetch
    EXPECT_TRUE(ConfigDecrypt(Bytes(7, 1), kConfigPassPhrase, des).empty());
    EXPECT_TRUE(ConfigDecrypt(Bytes{}, kConfigPassPhrase, des).empty());
    EXPECT_TRUE(ConfigEncrypt(Bytes{}, kConfigPassPhrase, des).empty());
    EXPECT_EQ(des.calls, 0);
}

} // namespace
} // namespace zefra
