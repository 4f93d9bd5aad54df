#include "backends/linux/nettle_signature_check.h"

#include <nettle/eddsa.h>

namespace zefra::linux_backend {

static_assert(ED25519_KEY_SIZE == sizeof(Ed25519PublicKey));
static_assert(ED25519_SIGNATURE_SIZE == sizeof(Ed25519Signature));

// nettle refuses a key that does not decode to a curve point and a signature whose
// scalar is not below the group order, so malleated signatures fail too.
bool NettleSignatureCheck::Verify(const Ed25519PublicKey& publicKey, const unsigned char* message,
                                  std::size_t length, const Ed25519Signature& signature) {
    return ed25519_sha512_verify(publicKey.data(), length, message, signature.data()) == 1;
}

} // namespace zefra::linux_backend
