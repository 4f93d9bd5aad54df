// The plain text of the remote configuration: entries "server={...}" and
// "zhuye={...}" anywhere in a GBK text. Values cannot hold "}".
#pragma once

#include "text/text.h"

namespace zefra {

// The pass phrase of every configuration payload.
inline constexpr char kConfigPassPhrase[] = "715517&*^&*^plok";
inline constexpr char kServerKey[] = "server={";
inline constexpr char kHomeKey[] = "zhuye={";

// The value after the first occurrence of `key` up to the first "}" after it. A
// missing key counts as found at -1, so the value is then read from position
// length(key) - 1; a missing "}" or an empty value gives the empty text.
Text ConfigEntryValue(const Text& config, const Text& key);

// A configuration text that ConfigEntryValue reads back: "server={" server "}" CR LF
// "zhuye={" home "}" CR LF. Empty when a reader would not get the values back (a value
// holding "}" or the home key, or ending in a lone lead byte).
Text MakeConfigText(const Text& serverUrl, const Text& homeUrl);

} // namespace zefra
