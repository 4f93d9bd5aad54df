#include "config/cipher.h"
#include "config/config_text.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace zefra {
namespace {

Bytes FromHex(const std::string& hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string ToHex(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

DesKey KeyFromHex(const std::string& hex) {
    const Bytes bytes = FromHex(hex);
    DesKey key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

Bytes RandomBytes(std::mt19937& random, std::size_t n) {
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes bytes(n);
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(byte(random));
    }
    return bytes;
}

// Published known-answer vectors of FIPS 46 / FIPS 81 and NBS SP 500-20
// (standard key bit order).
TEST(DesBlock, MatchesPublishedKnownAnswers) {
    struct Vector {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Vector vectors[] = {
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
        {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
        {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
        {"0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"},
        {"1C587F1C13924FEF", "305532286D6F295A", "63FAC0D034D9F793"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.key);
        Bytes block = FromHex(v.plain);
        SystemDesBlock().EncryptEcb(KeyFromHex(v.key), block.data(), block.size());
        EXPECT_EQ(ToHex(block), v.cipher);
        SystemDesBlock().DecryptEcb(KeyFromHex(v.key), block.data(), block.size());
        EXPECT_EQ(ToHex(block), v.plain);
    }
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
    const std::pair<std::size_t, std::size_t> sizes[] = {
        {1, 8}, {4, 8}, {5, 16}, {12, 16}, {13, 24}};
    for (const auto& [plain, cipher] : sizes) {
        EXPECT_EQ(ConfigEncrypt(Bytes(plain, 'x'), kConfigPassPhrase).size(), cipher) << plain;
    }
    EXPECT_TRUE(ConfigEncrypt(Bytes{}, kConfigPassPhrase).empty());
}

TEST(ConfigCipher, DecryptOfEncryptGivesThePayloadBack) {
    std::mt19937 random(11);
    for (const Text& phrase : {Text(kConfigPassPhrase), Text(""), Text("\xD6\xD0key")}) {
        for (std::size_t n = 1; n <= 70; ++n) {
            const Bytes payload = RandomBytes(random, n);
            ASSERT_EQ(ConfigDecrypt(ConfigEncrypt(payload, phrase), phrase), payload) << n;
        }
    }
    // Zero bytes inside the plaintext survive; read as text it ends at the first.
    const Bytes withZero{'a', 0, 'b'};
    EXPECT_EQ(ConfigDecrypt(ConfigEncrypt(withZero, "k"), "k"), withZero);
    EXPECT_EQ(TextFromBytes(ConfigDecrypt(ConfigEncrypt(withZero, "k"), "k")), "a");
}

// Enciphers a block of plaintext holding the given little-endian length field, so
// that every length can be put before ConfigDecrypt.
Bytes PayloadWithLength(std::int32_t length, std::size_t total, const Text& phrase) {
    Bytes plain(total, 0);
    const auto raw = static_cast<std::uint32_t>(length);
    for (int i = 0; i < 4; ++i) {
        plain[static_cast<std::size_t>(i)] = static_cast<unsigned char>(raw >> (8 * i));
    }
    SystemDesBlock().EncryptEcb(StandardDesKey(FoldConfigKey(phrase)), plain.data(), plain.size());
    return plain;
}

TEST(ConfigCipher, AcceptsOnlyLengthFieldsThatFitThePayload) {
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
        const Bytes plain = ConfigDecrypt(PayloadWithLength(c.length, c.total, "p"), "p");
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

TEST(ConfigCipher, IgnoresTheMostSignificantBitOfEveryKeyByte) {
    const Bytes payload = BytesFromText("server={a}");
    const Text phrase = "\x01\x02\x03\x04\x05\x06\x07\x08";
    const Text highBits = "\x81\x82\x03\x84\x05\x86\x07\x88";
    EXPECT_EQ(ConfigEncrypt(payload, phrase), ConfigEncrypt(payload, highBits));
    EXPECT_NE(ConfigEncrypt(payload, phrase),
              ConfigEncrypt(payload, "\x00\x02\x03\x04\x05\x06\x07\x08"));
}

// The whole format against an independent DES: OpenSSL's command line enciphers the
// layout built here, with the folded key's bits reversed by hand.
class OpenSslPayloads : public ::testing::Test {
protected:
    static bool Available() {
        return std::system("openssl enc -des-ecb -provider legacy -provider default -help "
                           ">/dev/null 2>&1") == 0;
    }

    static Bytes Encipher(const Bytes& plain, const std::string& keyHex) {
        const std::string in = ::testing::TempDir() + "zefra_openssl_in.bin";
        const std::string out = ::testing::TempDir() + "zefra_openssl_out.bin";
        std::ofstream(in, std::ios::binary)
            .write(reinterpret_cast<const char*>(plain.data()),
                   static_cast<std::streamsize>(plain.size()));
        const std::string command =
            "openssl enc -des-ecb -nopad -provider legacy -provider default -K " + keyHex +
            " -in " + in + " -out " + out;
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream result(out, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>());
    }
};

TEST_F(OpenSslPayloads, DecryptAndMatchOurEncryption) {
    if (!Available()) {
        GTEST_SKIP() << "openssl with the legacy provider is not installed";
    }
    // 715517&*^&*^plok folds to '7'^'^', '1'^'&', ... and every byte is then read
    // least significant bit first, written here as the reversed byte.
    const std::string phrase = kConfigPassPhrase;
    std::string keyHex;
    for (int i = 0; i < 8; ++i) {
        unsigned folded =
            static_cast<unsigned char>(phrase[i]) ^ static_cast<unsigned char>(phrase[i + 8]);
        unsigned reversed = 0;
        for (int bit = 0; bit < 8; ++bit) {
            reversed |= ((folded >> bit) & 1u) << (7 - bit);
        }
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", reversed);
        keyHex += hex;
    }
    const Text config =
        "server={http://127.0.0.1:18080/server.html}\r\nzhuye={http://127.0.0.1:18080/}\r\n";
    for (const Text& plainText : {config, Text("x"), Text("1234"), Text("12345678")}) {
        Bytes layout(4 + plainText.size(), 0);
        layout[0] = static_cast<unsigned char>(plainText.size());
        std::copy(plainText.begin(), plainText.end(), layout.begin() + 4);
        layout.resize((layout.size() + 7) / 8 * 8, 0);

        const Bytes payload = Encipher(layout, keyHex);
        ASSERT_EQ(payload.size(), layout.size());
        EXPECT_EQ(TextFromBytes(ConfigDecrypt(payload, kConfigPassPhrase)), plainText);
        EXPECT_EQ(ConfigEncrypt(BytesFromText(plainText), kConfigPassPhrase), payload);
    }
}

} // namespace
} // namespace zefra
