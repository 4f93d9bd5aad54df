// What a request that the web process is about to send loads, told from what the engine
// puts in it: the fetch metadata's destination where there is one, else the Accept line
// and the address's file extension.
#pragma once

#include "filtering/filter_rules.h"

#include <string_view>

namespace zefra::linux_backend {

// `destination`: the request's "Sec-Fetch-Dest" value, empty when it has none; `accept`
// its "Accept" value; `address` the request's address. `mainFrameLoad`: the page's own
// document is loading, so that a document request is the page itself.
RequestKind KindOfRequest(std::string_view destination, std::string_view accept,
                          std::string_view address, bool mainFrameLoad);

} // namespace zefra::linux_backend
