// The check that a browser's cookie store makes before it accepts a cookie.
#pragma once

#include "text/text.h"

namespace zefra::linux_backend {

// True when the cookie `data` (value and attributes) may be stored for `host`: it has
// no Domain attribute, or the host is that domain or lies below it. An IP address
// matches only itself.
bool CookieDomainMatches(const Text& host, const Text& data);

} // namespace zefra::linux_backend
