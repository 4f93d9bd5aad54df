#include "http_parts.h"

#include "text/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace zefra::tools {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A header value such as a Content-Type or a Content-Disposition, TYPE; NAME=VALUE;
// NAME="QUOTED \" VALUE", parsed. Its type and parameter names come out in lower case.
struct HeaderValue {
    std::string type;
    std::vector<std::pair<std::string, std::string>> parameters;

    const std::string* Parameter(std::string_view name) const {
        for (const auto& [key, value] : parameters) {
            if (key == name) {
                return &value;
            }
        }
        return nullptr;
    }
};

std::optional<HeaderValue> ParseHeaderValue(std::string_view text) {
    HeaderValue parsed;
    std::size_t at = text.find(';');
    parsed.type = Trim(text.substr(0, at));
    std::transform(parsed.type.begin(), parsed.type.end(), parsed.type.begin(), Lower);
    while (at != std::string_view::npos && at < text.size()) {
        ++at; // past ';'
        const std::size_t equals = text.find('=', at);
        if (equals == std::string_view::npos) {
            if (!Trim(text.substr(at)).empty()) {
                return std::nullopt;
            }
            break;
        }
        std::string name(Trim(text.substr(at, equals - at)));
        std::transform(name.begin(), name.end(), name.begin(), Lower);
        std::size_t pos = equals + 1;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
            ++pos;
        }
        std::string value;
        if (pos < text.size() && text[pos] == '"') {
            for (++pos; pos < text.size() && text[pos] != '"'; ++pos) {
                if (text[pos] == '\\' && pos + 1 < text.size()) {
                    ++pos;
                }
                value += text[pos];
            }
            if (pos >= text.size()) {
                return std::nullopt; // the quote never closes
            }
            at = text.find(';', pos + 1);
            if (!Trim(text.substr(pos + 1, at == std::string_view::npos ? text.npos : at - pos - 1))
                     .empty()) {
                return std::nullopt;
            }
        } else {
            at = text.find(';', pos);
            value = Trim(text.substr(pos, at == std::string_view::npos ? text.npos : at - pos));
        }
        if (name.empty()) {
            return std::nullopt;
        }
        parsed.parameters.emplace_back(std::move(name), std::move(value));
    }
    return parsed;
}

std::optional<std::uint64_t> ParseCount(std::string_view digits) {
    std::uint64_t value = 0;
    if (digits.empty()) {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::string TargetPath(std::string_view target) {
    target = target.substr(0, target.find_first_of("?#"));
    std::string path;
    path.reserve(target.size());
    for (std::size_t i = 0; i < target.size(); ++i) {
        const int high =
            i + 2 < target.size() && target[i] == '%' ? HexDigitValue(target[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(target[i + 2]) : -1;
        if (low >= 0) {
            path += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            path += target[i];
        }
    }
    return path;
}

std::optional<std::filesystem::path> FileUnderRoot(const std::filesystem::path& root,
                                                   std::string_view path) {
    if (!path.starts_with('/') || path.find_first_of(std::string_view("\0\\", 2)) != path.npos) {
        return std::nullopt;
    }
    std::vector<std::string_view> components;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view component = path.substr(at, end - at);
        if (component == "..") {
            if (components.empty()) {
                return std::nullopt;
            }
            components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        at = end + 1;
    }
    std::filesystem::path file = root;
    for (const std::string_view component : components) {
        file /= component;
    }
    if (path.ends_with('/')) {
        file /= "index.html";
    }
    return file;
}

std::string_view ContentTypeOfFile(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 44> kTypes{{
        {"css", "text/css"},
        {"csv", "text/csv"},
        {"htm", "text/html"},
        {"html", "text/html"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"txt", "text/plain"},
        {"vtt", "text/vtt"},
        {"apng", "image/apng"},
        {"avif", "image/avif"},
        {"bmp", "image/bmp"},
        {"gif", "image/gif"},
        {"png", "image/png"},
        {"svg", "image/svg+xml"},
        {"webp", "image/webp"},
        {"ico", "image/x-icon"},
        {"tif", "image/tiff"},
        {"tiff", "image/tiff"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"mp4", "video/mp4"},
        {"mpeg", "video/mpeg"},
        {"webm", "video/webm"},
        {"mp3", "audio/mp3"},
        {"mpga", "audio/mpeg"},
        {"weba", "audio/webm"},
        {"wav", "audio/wave"},
        {"otf", "font/otf"},
        {"ttf", "font/ttf"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"7z", "application/x-7z-compressed"},
        {"atom", "application/atom+xml"},
        {"pdf", "application/pdf"},
        {"json", "application/json"},
        {"rss", "application/rss+xml"},
        {"tar", "application/x-tar"},
        {"xht", "application/xhtml+xml"},
        {"xhtml", "application/xhtml+xml"},
        {"xslt", "application/xslt+xml"},
        {"xml", "application/xml"},
        {"gz", "application/gzip"},
        {"zip", "application/zip"},
        {"wasm", "application/wasm"},
    }};
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) {
        return {};
    }
    const std::string_view extension = name.substr(dot + 1);
    for (const auto& [known, type] : kTypes) {
        if (known == extension) {
            return type;
        }
    }
    return {};
}

std::optional<std::vector<ByteRange>> ParseRanges(std::string_view value, std::uint64_t size) {
    constexpr std::size_t kMostRanges = 32;
    value = Trim(value);
    if (!value.starts_with("bytes=")) {
        return std::nullopt;
    }
    value.remove_prefix(6);
    std::vector<ByteRange> ranges;
    std::size_t asked = 0;
    std::size_t at = 0;
    while (at <= value.size()) {
        const std::size_t end = std::min(value.find(',', at), value.size());
        const std::string_view spec = Trim(value.substr(at, end - at));
        at = end + 1;
        const std::size_t dash = spec.find('-');
        if (dash == std::string_view::npos || ++asked > kMostRanges) {
            return std::nullopt;
        }
        const auto first = ParseCount(spec.substr(0, dash));
        const auto last = ParseCount(spec.substr(dash + 1));
        if (!first && !last) {
            return std::nullopt;
        }
        if (!first) { // the last N bytes
            if (*last > 0 && size > 0) {
                const std::uint64_t length = std::min(*last, size);
                ranges.push_back({size - length, length});
            }
            continue;
        }
        if (last && *last < *first) {
            return std::nullopt;
        }
        if (*first < size) {
            const std::uint64_t end = last ? std::min(*last, size - 1) : size - 1;
            ranges.push_back({*first, end - *first + 1});
        }
    }
    if (ranges.empty()) {
        return std::nullopt;
    }
    // Ranges that overlap would send bytes more than once (one of the known ways to make
    // a server send a file many times over): refused, as common servers do.
    std::vector<ByteRange> sorted = ranges;
    std::sort(sorted.begin(), sorted.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i].first < sorted[i - 1].first + sorted[i - 1].length) {
            return std::nullopt;
        }
    }
    return ranges;
}

std::optional<std::vector<FormField>> ParseFormData(std::string_view contentType,
                                                    std::string_view body) {
    if (!EqualsIgnoringCase(Trim(contentType.substr(0, contentType.find(';'))),
                            "multipart/form-data")) {
        return std::vector<FormField>{};
    }
    const auto type = ParseHeaderValue(contentType);
    if (!type) {
        return std::nullopt;
    }
    const std::string* boundary = type->Parameter("boundary");
    if (!boundary || boundary->empty() || boundary->size() > 200) {
        return std::nullopt;
    }
    const std::string dashes = "--" + *boundary;
    const std::string delimiter = "\r\n" + dashes;

    std::size_t at;
    if (body.starts_with(dashes)) {
        at = dashes.size();
    } else if (const std::size_t found = body.find(delimiter); found != body.npos) {
        at = found + delimiter.size(); // after a preamble
    } else {
        return std::nullopt;
    }
    std::vector<FormField> fields;
    for (;;) {
        if (body.substr(at).starts_with("--")) {
            return fields; // the close delimiter; an epilogue may follow
        }
        while (at < body.size() && (body[at] == ' ' || body[at] == '\t')) {
            ++at;
        }
        if (!body.substr(at).starts_with("\r\n")) {
            return std::nullopt;
        }
        at += 2;
        std::optional<std::string> name;
        bool formData = false;
        // Header lines up to an empty one.
        for (;;) {
            const std::size_t lineEnd = body.find("\r\n", at);
            if (lineEnd == body.npos) {
                return std::nullopt;
            }
            const std::string_view line = body.substr(at, lineEnd - at);
            at = lineEnd + 2;
            if (line.empty()) {
                break;
            }
            const std::size_t colon = line.find(':');
            if (colon == std::string_view::npos) {
                return std::nullopt;
            }
            if (EqualsIgnoringCase(Trim(line.substr(0, colon)), "content-disposition")) {
                const auto disposition = ParseHeaderValue(line.substr(colon + 1));
                if (!disposition) {
                    return std::nullopt;
                }
                formData = disposition->type == "form-data";
                if (const std::string* value = disposition->Parameter("name")) {
                    name = *value;
                }
            }
        }
        const std::size_t contentEnd = body.find(delimiter, at);
        if (contentEnd == body.npos) {
            return std::nullopt;
        }
        if (formData && name) {
            fields.push_back({std::move(*name), body.substr(at, contentEnd - at)});
        }
        at = contentEnd + delimiter.size();
    }
}

} // namespace zefra::tools
