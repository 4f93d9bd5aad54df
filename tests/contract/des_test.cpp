// The platform's DES and the payload format over it: published known answers, the
// parity bits that the format's key reversal lands on, and the whole format against
// an independent DES (OpenSSL's command line, where it is installed).
#include "backends/system_ports.h"
#include "config/cipher.h"
#include "config/config_text.h"
#include "support/hex.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace zefra {
namespace {

using testing::FromHex;
using testing::KeyFromHex;
using testing::ToHex;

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

TEST(ConfigCipher, IgnoresTheMostSignificantBitOfEveryKeyByte) {
    const Bytes payload = BytesFromText("server={a}");
    const Text phrase = "\x01\x02\x03\x04\x05\x06\x07\x08";
    const Text highBits = "\x81\x82\x03\x84\x05\x86\x07\x88";
    EXPECT_EQ(ConfigEncrypt(payload, phrase, SystemDesBlock()),
              ConfigEncrypt(payload, highBits, SystemDesBlock()));
    EXPECT_NE(ConfigEncrypt(payload, phrase, SystemDesBlock()),
              ConfigEncrypt(payload, "\x00\x02\x03\x04\x05\x06\x07\x08", SystemDesBlock()));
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
        EXPECT_EQ(TextFromBytes(ConfigDecrypt(payload, kConfigPassPhrase, SystemDesBlock())),
                  plainText);
        EXPECT_EQ(ConfigEncrypt(BytesFromText(plainText), kConfigPassPhrase, SystemDesBlock()),
                  payload);
    }
}

} // namespace
} // namespace zefra
