// The operator's half of the configuration's signature: Ed25519 private keys and
// signing (over nettle on Linux, where the backend links it). The program only verifies.
#pragma once

#include "config/signature_check.h"
#include "text/text.h"

#include <array>
#include <optional>
#include <string>

namespace zefra::tools {

// Whether this build signs at all; when it does not, the other functions must not be
// called, and kNoSigningHere tells the operator why.
bool CanSign();
inline constexpr char kNoSigningHere[] =
    "this build cannot sign configurations (the system offers no Ed25519); "
    "sign with the Linux build of zefra-config";

// RFC 8032's 32-byte secret, from which the public key and every signature derive.
using Ed25519PrivateKey = std::array<unsigned char, 32>;

// 32 bytes from the kernel's random source; empty when it cannot give them.
std::optional<Ed25519PrivateKey> NewPrivateKey();

Ed25519PublicKey PublicKeyOf(const Ed25519PrivateKey& key);

// Ed25519 is deterministic: the same key and text always give the same signature.
Ed25519Signature Sign(const Ed25519PrivateKey& key, const Text& message);

// A key file holds the key as 64 hex digits and a line end. Writing creates `path` with
// mode 0600 and never replaces an existing file; a failed write leaves no file. Reading
// allows blanks and line ends around the digits. Both say why they failed in `error`.
bool WriteKeyFile(const std::string& path, const Ed25519PrivateKey& key, std::string& error);
std::optional<Ed25519PrivateKey> ReadKeyFile(const std::string& path, std::string& error);

} // namespace zefra::tools
