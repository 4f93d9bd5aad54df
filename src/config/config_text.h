// The plain text of the remote configuration: entries "server={...}", "zhuye={...}"
// and optionally "sign={...}" anywhere in a GBK text. Values cannot hold "}".
#pragma once

#include "text/text.h"

#include <optional>

namespace zefra {

// The pass phrase of every configuration payload.
inline constexpr char kConfigPassPhrase[] = "715517&*^&*^plok";
inline constexpr char kServerKey[] = "server={";
inline constexpr char kHomeKey[] = "zhuye={";
inline constexpr char kSignKey[] = "sign={";

// The value after the first occurrence of `key` up to the first "}" after it. A
// missing key counts as found at -1, so the value is then read from position
// length(key) - 1; a missing "}" or an empty value gives the empty text.
Text ConfigEntryValue(const Text& config, const Text& key);

// A configuration text that ConfigEntryValue reads back: "server={" server "}" CR LF
// "zhuye={" home "}" CR LF. Empty when a reader would not get the values back (a value
// holding "}" or the home key, or ending in a lone lead byte).
Text MakeConfigText(const Text& serverUrl, const Text& homeUrl);

// The signature entry is the first occurrence of "sign={" (on a character boundary, as
// every search of the text rules) up to and including the first "}" after it. The text
// that a signature covers is the configuration with that entry removed, together with
// the CR LF right after its "}" when one follows. A signature's value (hex or base64)
// holds no "{", so readers that know no "sign={" key find none of theirs inside it.
//
// Removes the entry from `config`, leaving the text that it signs, and gives its value
// (what lies between "sign={" and "}"). Without "sign={", or without a "}" after it,
// there is no entry: `config` stays as it is and the answer is empty.
std::optional<Text> CutSignatureEntry(Text& config);

// `config` with the signature entry `value` in front: "sign={" value "}" CR LF, then
// the text. In front it is the first "sign={" whatever the text holds, so
// CutSignatureEntry gives back `config` byte for byte. Empty when `value` holds "}".
Text WithSignatureEntry(const Text& config, const Text& value);

} // namespace zefra
