// How a platform stack that follows redirects itself changes the request on the way,
// the same on every backend: as browsers do, 303 always, and 301 and 302 after a POST,
// go on as a GET without a body; 307 and 308 repeat the request as it was.
#pragma once

#include "text/text.h"

namespace zefra {

// The statuses whose Location is followed.
bool IsFollowedRedirect(long status);
// Whether following `status` turns a request with `verb` (empty: GET) into a GET.
bool RedirectTurnsIntoGet(const Text& verb, long status);
// The header text without the lines that describe a body (Content-Type and
// Content-Length, in any case), the others kept as they were.
Text WithoutBodyLines(const Text& headers);

} // namespace zefra
