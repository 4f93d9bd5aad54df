#include "net/redirect.h"

namespace zefra {

bool IsFollowedRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool RedirectTurnsIntoGet(const Text& verb, long status) {
    const Text upper = ToUpperAscii(verb);
    return !verb.empty() && upper != "GET" && upper != "HEAD" &&
           (status == 303 || (upper == "POST" && (status == 301 || status == 302)));
}

Text WithoutBodyLines(const Text& headers) {
    Text kept;
    std::size_t start = 0;
    while (start < headers.size()) {
        std::size_t end = headers.find('\n', start);
        end = end == Text::npos ? headers.size() : end + 1;
        const std::string_view line(headers.data() + start, end - start);
        if (!StartsWithNoCase(line, "Content-Type:") &&
            !StartsWithNoCase(line, "Content-Length:")) {
            kept += line;
        }
        start = end;
    }
    return kept;
}

} // namespace zefra
