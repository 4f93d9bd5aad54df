// The platform's Ed25519 signature check (RFC 8032, the pure variant over SHA-512),
// with which the program checks that its configuration comes from its operator.
#pragma once

#include <array>
#include <cstddef>

namespace zefra {

using Ed25519PublicKey = std::array<unsigned char, 32>;
using Ed25519Signature = std::array<unsigned char, 64>;

class SignatureCheck {
public:
    virtual ~SignatureCheck() = default;

    // True when `signature` signs the `length` bytes at `message` under `publicKey`.
    // A key that is no point of the curve, or a signature out of range, gives false.
    virtual bool Verify(const Ed25519PublicKey& publicKey, const unsigned char* message,
                        std::size_t length, const Ed25519Signature& signature) = 0;
};

} // namespace zefra
