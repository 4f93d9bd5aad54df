// The platform's Ed25519 check against RFC 8032's test vectors 1 to 3 (section 7.1):
// each verifies, and fails once one bit of the message, the key or the signature is
// changed.
#include "backends/system_ports.h"
#include "support/hex.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace zefra {
namespace {

using testing::FromHex;

struct Vector {
    const char* name;
    const char* publicKey;
    const char* message;
    const char* signature;
};

const Vector kVectors[] = {
    {"TEST 1", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b"
     "46bd25bf5f0595bbe24655141438e7a100b"},
    {"TEST 2", "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11"
     "d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"TEST 3", "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc"
     "6594a7c15e9716ed28dc027beceea1ec40a"},
};

template <typename Array>
Array ArrayFromHex(const char* hex) {
    const Bytes bytes = FromHex(hex);
    Array array{};
    EXPECT_EQ(bytes.size(), array.size());
    std::copy_n(bytes.begin(), std::min(bytes.size(), array.size()), array.begin());
    return array;
}

bool Verify(const Ed25519PublicKey& key, const Bytes& message, const Ed25519Signature& signature) {
    return SystemSignatureCheck().Verify(key, message.data(), message.size(), signature);
}

TEST(SignatureCheck, AcceptsTheRfc8032VectorsAndNoBitChangedInThem) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.name);
        const auto key = ArrayFromHex<Ed25519PublicKey>(v.publicKey);
        const Bytes message = FromHex(v.message);
        const auto signature = ArrayFromHex<Ed25519Signature>(v.signature);
        EXPECT_TRUE(Verify(key, message, signature));

        // The empty message of TEST 1 has no bit to change: it gains a zero byte.
        Bytes otherMessage = message.empty() ? Bytes{0} : message;
        otherMessage.back() ^= 0x01;
        EXPECT_FALSE(Verify(key, otherMessage, signature));
        for (const std::size_t byte : {std::size_t{0}, key.size() - 1}) {
            Ed25519PublicKey otherKey = key;
            otherKey[byte] ^= 0x02;
            EXPECT_FALSE(Verify(otherKey, message, signature)) << "key byte " << byte;
        }
        for (const std::size_t byte : {std::size_t{0}, signature.size() - 1}) {
            Ed25519Signature otherSignature = signature;
            otherSignature[byte] ^= 0x04;
            EXPECT_FALSE(Verify(key, message, otherSignature)) << "signature byte " << byte;
        }
    }
}

// RFC 8032 5.1.7: S must be below the group order L. S + L passes the curve equation
// all the same, so a check without the range test would take this second spelling.
TEST(SignatureCheck, RefusesTheScalarPlusTheGroupOrder) {
    const Vector& v = kVectors[0];
    Ed25519Signature signature = ArrayFromHex<Ed25519Signature>(v.signature);
    // L = 2^252 + 27742317777372353535851937790883648493, little-endian.
    const Bytes order = FromHex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    unsigned carry = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        const unsigned sum = signature[32 + i] + order[i] + carry;
        signature[32 + i] = static_cast<unsigned char>(sum);
        carry = sum >> 8;
    }
    ASSERT_EQ(carry, 0u);
    EXPECT_FALSE(Verify(ArrayFromHex<Ed25519PublicKey>(v.publicKey), {}, signature));
}

} // namespace
} // namespace zefra
