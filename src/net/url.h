// Splitting a URL into what a request hands to the platform. Only the lower-case
// "http://" prefix is known; every input, however malformed, yields some host, port
// and path.
#pragma once

#include "text/text.h"

namespace zefra {

// The text after the first "http://" (or from the start) up to the next "/",
// lower-cased (ASCII only), without ":port" unless `withPort`.
Text UrlHost(const Text& url, bool withPort = false);
// The number after the host's first ":", read by the system's number rule (0 when it
// is no number), 80 when there is no ":". No range check: callers get the value as is.
int UrlPort(const Text& url);
// From the first "/" after the host's first occurrence in the URL to the end, query
// included and nothing decoded; "/" when there is none.
Text UrlObjectPath(const Text& url);

// Whether a browser would take `address` as an http or https address: its scheme,
// after the clean-up a browser does first (leading and trailing bytes up to 0x20
// dropped, tabs and line breaks dropped anywhere), is "http" or "https" in any ASCII
// case. False for a relative address, which has no scheme of its own.
bool IsWebAddress(const Text& address);

} // namespace zefra
