// Ed25519 verification over nettle (libhogweed).
#pragma once

#include "config/signature_check.h"

namespace zefra::linux_backend {

class NettleSignatureCheck final : public SignatureCheck {
public:
    bool Verify(const Ed25519PublicKey& publicKey, const unsigned char* message, std::size_t length,
                const Ed25519Signature& signature) override;
};

} // namespace zefra::linux_backend
