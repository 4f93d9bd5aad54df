// The platform's DES block cipher (FIPS 46-3) in ECB mode. The key is a standard
// 8-byte DES key: its bytes are read most significant bit first and the least
// significant bit of each byte is the parity bit that the key schedule ignores.
// Weak keys are accepted.
#pragma once

#include <array>
#include <cstddef>

namespace zefra {

using DesKey = std::array<unsigned char, 8>;

class DesBlock {
public:
    virtual ~DesBlock() = default;

    // Enciphers / deciphers `length` bytes in place, each 8-byte block by itself.
    // `length` is a multiple of 8.
    virtual void EncryptEcb(const DesKey& key, unsigned char* data, std::size_t length) = 0;
    virtual void DecryptEcb(const DesKey& key, unsigned char* data, std::size_t length) = 0;
};

} // namespace zefra
