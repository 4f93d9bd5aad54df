// The configuration payload format: a 32-bit little-endian length, the plaintext and
// zero padding to a multiple of 8 bytes, enciphered block by block with DES (ECB)
// under a key folded from a pass phrase by XOR and read with each byte's bit order
// reversed. There is no integrity check: a wrong pass phrase is noticed only when the
// deciphered length does not fit the payload.
#pragma once

#include "config/des_block.h"
#include "text/text.h"

namespace zefra {

// The 8-byte key folded from a pass phrase: byte i goes into key byte i mod 8 by XOR.
DesKey FoldConfigKey(const Text& passPhrase);
// The standard DES key that the folded key stands for: every byte bit-reversed.
DesKey StandardDesKey(const DesKey& configKey);

// N = length + 4 rounded up to a multiple of 8 bytes; empty for an empty payload.
Bytes ConfigEncrypt(const Bytes& payload, const Text& passPhrase, DesBlock& des);
// The plaintext bytes (which may hold zero bytes), or empty when the payload is not
// well formed: empty, not a multiple of 8, or a length field outside 1..N-4 or
// leaving 12 or more bytes unused.
Bytes ConfigDecrypt(const Bytes& payload, const Text& passPhrase, DesBlock& des);

} // namespace zefra
