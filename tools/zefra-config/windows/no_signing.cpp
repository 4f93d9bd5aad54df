// Signing needs Ed25519, which neither CryptoAPI nor CNG offers on every Windows this
// tool runs on; the configuration is signed with the Linux build of the tool. main asks
// CanSign() before it uses any of the others.
#include "signing.h"

#include <exception>

namespace zefra::tools {

bool CanSign() {
    return false;
}

std::optional<Ed25519PrivateKey> NewPrivateKey() {
    return std::nullopt;
}

// Never reached (see above): a made-up key or signature must not leave the program.
Ed25519PublicKey PublicKeyOf(const Ed25519PrivateKey&) {
    std::terminate();
}

Ed25519Signature Sign(const Ed25519PrivateKey&, const Text&) {
    std::terminate();
}

bool WriteKeyFile(const std::string&, const Ed25519PrivateKey&, std::string& error) {
    error = kNoSigningHere;
    return false;
}

std::optional<Ed25519PrivateKey> ReadKeyFile(const std::string&, std::string& error) {
    error = kNoSigningHere;
    return std::nullopt;
}

} // namespace zefra::tools
