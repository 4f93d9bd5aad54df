#include "config/config_signature.h"

#include "config/config_text.h"

#include <cstdint>

namespace zefra {

namespace {

int Base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

// 86 digits carry 516 bits: the 64 bytes and 4 bits that must be zero.
std::optional<Ed25519Signature> ReadBase64Signature(std::string_view value) {
    constexpr std::size_t kDigits = 86;
    if (value.size() != kDigits + 2 || value.substr(kDigits) != "==") {
        return std::nullopt;
    }
    Ed25519Signature signature{};
    std::uint32_t bits = 0;
    int pending = 0;
    std::size_t next = 0;
    for (const char c : value.substr(0, kDigits)) {
        const int digit = Base64Digit(c);
        if (digit < 0) {
            return std::nullopt;
        }
        bits = bits << 6 | static_cast<std::uint32_t>(digit);
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            signature[next++] = static_cast<unsigned char>(bits >> pending);
        }
    }
    if ((bits & ((1u << pending) - 1)) != 0) {
        return std::nullopt;
    }
    return signature;
}

} // namespace

Text LowerHex(std::span<const unsigned char> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    Text hex;
    hex.reserve(bytes.size() * 2);
    for (const unsigned char b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

bool ReadHex(std::string_view hex, std::span<unsigned char> out) {
    if (hex.size() != out.size() * 2) {
        return false;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int high = HexDigitValue(hex[2 * i]);
        const int low = HexDigitValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        out[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return true;
}

std::optional<Ed25519Signature> ReadSignatureValue(std::string_view value) {
    if (Ed25519Signature signature{}; ReadHex(value, signature)) {
        return signature;
    }
    return ReadBase64Signature(value);
}

bool CutVerifiedSignature(Text& config, std::string_view publicKeyHex, SignatureCheck& check) {
    const std::optional<Text> value = CutSignatureEntry(config);
    Ed25519PublicKey publicKey{};
    if (!value || !ReadHex(publicKeyHex, publicKey)) {
        return false;
    }
    const std::optional<Ed25519Signature> signature = ReadSignatureValue(*value);
    return signature &&
           check.Verify(publicKey, reinterpret_cast<const unsigned char*>(config.data()),
                        config.size(), *signature);
}

} // namespace zefra
