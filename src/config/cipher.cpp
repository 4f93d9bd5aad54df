#include "config/cipher.h"

#include <cstdint>
#include <new>

namespace zefra {

namespace {

constexpr std::size_t kLengthField = 4;
constexpr std::size_t kBlock = 8;

unsigned char ReverseBits(unsigned char byte) {
    unsigned char reversed = 0;
    for (int bit = 0; bit < 8; ++bit) {
        reversed = static_cast<unsigned char>((reversed << 1) | ((byte >> bit) & 1));
    }
    return reversed;
}

} // namespace

DesKey FoldConfigKey(const Text& passPhrase) {
    DesKey key{};
    const Text phrase = TextUpToZero(passPhrase);
    for (std::size_t i = 0; i < phrase.size(); ++i) {
        key[i % kBlock] ^= static_cast<unsigned char>(phrase[i]);
    }
    return key;
}

DesKey StandardDesKey(const DesKey& configKey) {
    DesKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = ReverseBits(configKey[i]);
    }
    return key;
}

Bytes ConfigEncrypt(const Bytes& payload, const Text& passPhrase, DesBlock& des) try {
    const std::size_t length = payload.size();
    // The length field is a signed 32-bit number; a longer payload cannot be described.
    if (length == 0 || length > static_cast<std::size_t>(INT32_MAX) - kBlock) {
        return {};
    }
    const std::size_t total = (length + kLengthField + kBlock - 1) / kBlock * kBlock;
    Bytes buffer(total, 0);
    for (std::size_t i = 0; i < kLengthField; ++i) {
        buffer[i] = static_cast<unsigned char>((length >> (8 * i)) & 0xFF);
    }
    std::copy(payload.begin(), payload.end(), buffer.begin() + kLengthField);
    des.EncryptEcb(StandardDesKey(FoldConfigKey(passPhrase)), buffer.data(), buffer.size());
    return buffer;
} catch (const std::bad_alloc&) {
    return {};
}

Bytes ConfigDecrypt(const Bytes& payload, const Text& passPhrase, DesBlock& des) try {
    const std::size_t total = payload.size();
    if (total == 0 || total % kBlock != 0) {
        return {};
    }
    Bytes buffer = payload;
    des.DecryptEcb(StandardDesKey(FoldConfigKey(passPhrase)), buffer.data(), buffer.size());
    const std::uint32_t raw =
        static_cast<std::uint32_t>(buffer[0]) | static_cast<std::uint32_t>(buffer[1]) << 8 |
        static_cast<std::uint32_t>(buffer[2]) << 16 | static_cast<std::uint32_t>(buffer[3]) << 24;
    const auto length = static_cast<std::int32_t>(raw);
    // Compared in 64 bits so that no length field can overflow the bounds.
    const std::int64_t l = length;
    const auto n = static_cast<std::int64_t>(total);
    if (l <= 0 || n >= l + 12 || l > n - 4) {
        return {};
    }
    // In place: the plaintext never exists twice.
    buffer.erase(buffer.begin(), buffer.begin() + kLengthField);
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
} catch (const std::bad_alloc&) {
    return {};
}

} // namespace zefra
