#include "backends/linux/request_kind.h"

#include <algorithm>
#include <array>

namespace zefra::linux_backend {

namespace {

struct Named {
    std::string_view name;
    RequestKind kind;
};

// The Fetch standard's request destinations.
constexpr std::array<Named, 16> kDestinations{{
    {"document", RequestKind::Document},
    {"iframe", RequestKind::Subdocument},
    {"frame", RequestKind::Subdocument},
    {"script", RequestKind::Script},
    {"worker", RequestKind::Script},
    {"sharedworker", RequestKind::Script},
    {"serviceworker", RequestKind::Script},
    {"image", RequestKind::Image},
    {"style", RequestKind::Stylesheet},
    {"font", RequestKind::Font},
    {"audio", RequestKind::Media},
    {"video", RequestKind::Media},
    {"track", RequestKind::Media},
    {"object", RequestKind::Object},
    {"embed", RequestKind::Object},
    {"empty", RequestKind::XmlHttpRequest},
}};

constexpr std::array<Named, 22> kExtensions{{
    {"js", RequestKind::Script},  {"mjs", RequestKind::Script}, {"css", RequestKind::Stylesheet},
    {"png", RequestKind::Image},  {"jpg", RequestKind::Image},  {"jpeg", RequestKind::Image},
    {"gif", RequestKind::Image},  {"webp", RequestKind::Image}, {"svg", RequestKind::Image},
    {"ico", RequestKind::Image},  {"avif", RequestKind::Image}, {"woff", RequestKind::Font},
    {"woff2", RequestKind::Font}, {"ttf", RequestKind::Font},   {"otf", RequestKind::Font},
    {"mp4", RequestKind::Media},  {"webm", RequestKind::Media}, {"m3u8", RequestKind::Media},
    {"ts", RequestKind::Media},   {"m4s", RequestKind::Media},  {"mp3", RequestKind::Media},
    {"flv", RequestKind::Media},
}};

std::string_view Extension(std::string_view address) {
    address = address.substr(0, std::min(address.find_first_of("?#"), address.size()));
    const std::size_t slash = address.rfind('/');
    const std::size_t dot = address.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    return address.substr(dot + 1);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x | 0x20) == (y | 0x20);
           });
}

} // namespace

RequestKind KindOfRequest(std::string_view destination, std::string_view accept,
                          std::string_view address, bool mainFrameLoad) {
    for (const Named& named : kDestinations) {
        if (destination == named.name) {
            if (named.kind == RequestKind::Document && !mainFrameLoad) {
                return RequestKind::Subdocument;
            }
            return named.kind;
        }
    }
    if (accept.starts_with("text/html")) {
        return mainFrameLoad ? RequestKind::Document : RequestKind::Subdocument;
    }
    if (accept.starts_with("image/")) {
        return RequestKind::Image;
    }
    if (accept.starts_with("text/css")) {
        return RequestKind::Stylesheet;
    }
    const std::string_view extension = Extension(address);
    for (const Named& named : kExtensions) {
        if (EqualsIgnoringCase(extension, named.name)) {
            return named.kind;
        }
    }
    return RequestKind::Other;
}

} // namespace zefra::linux_backend
