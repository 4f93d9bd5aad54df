// Byte-level percent codecs for the links that users paste. Neither knows URL
// syntax: "+" is not a space, and reserved characters are escaped like any byte.
#pragma once

#include "text/text.h"

namespace zefra {

// Undoes "%" escapes. Every "%" consumes the two bytes after it, whatever they are,
// and yields one byte computed from their positions in "0123456789ABCDEF" (missing
// digits past the end count as "0", invalid ones as -1); a yielded zero byte is
// dropped, since a text cannot hold one.
Text PercentDecode(const Text& text);

// Escapes every byte but the ASCII letters and digits as "%" and two upper-case
// hexadecimal digits; the two bytes of a double-byte character become two escapes.
Text PercentEncode(const Text& text);

} // namespace zefra
