// The configuration's signature: the entry's value read as the 64 bytes of an Ed25519
// signature, and the check of the text it covers against the key the program trusts.
#pragma once

#include "config/signature_check.h"
#include "text/text.h"

#include <optional>
#include <span>
#include <string_view>

namespace zefra {

// Two lower-case hex digits a byte.
Text LowerHex(std::span<const unsigned char> bytes);
// Exactly 2 * out.size() hex digits of either case, read into `out`; false for anything
// else (`out` is then unspecified).
bool ReadHex(std::string_view hex, std::span<unsigned char> out);

// A signature entry's value: 128 hex digits of either case, or the 64 bytes in standard
// base64 with its padding (88 characters ending in "==", the 4 unused bits zero, so a
// signature has one spelling). Nothing else, blanks included.
std::optional<Ed25519Signature> ReadSignatureValue(std::string_view value);

// Cuts the signature entry out of `config` (see CutSignatureEntry) and checks it with
// `check` against the public key `publicKeyHex` (64 hex digits). True when the
// signature is valid; false when the key is not 64 hex digits or the entry is missing,
// malformed or wrong. Either way `config` holds the text without the entry afterwards.
bool CutVerifiedSignature(Text& config, std::string_view publicKeyHex, SignatureCheck& check);

} // namespace zefra
