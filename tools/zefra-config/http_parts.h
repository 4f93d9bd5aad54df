// The parts of HTTP that `zefra-config serve` reads beyond the message syntax: request
// paths, files under the root folder, byte ranges and multipart forms. No I/O here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zefra::tools {

// The path of a request target with its %XX escapes decoded; the query and the fragment
// are cut off. Malformed escapes stay as they are.
std::string TargetPath(std::string_view target);

// The file that a decoded request path names under `root`. "." and empty components are
// skipped and ".." climbs one folder, never above the root; a path ending in "/" names
// the folder's index.html. Nothing for a path that does not start with "/", climbs above
// the root, or holds a NUL or a backslash.
std::optional<std::filesystem::path> FileUnderRoot(const std::filesystem::path& root,
                                                   std::string_view path);

// The content type of a file by its extension, which must be in lower case; empty when
// the extension is not known.
std::string_view ContentTypeOfFile(std::string_view name);

struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t length = 0;
};

// The ranges that a "Range" value asks of content of `size` bytes, in the order asked.
// Nothing when the value is malformed, asks for more than 32 ranges, asks for ranges that
// overlap, or none of its ranges lies within the content.
std::optional<std::vector<ByteRange>> ParseRanges(std::string_view value, std::uint64_t size);

struct FormField {
    std::string name;
    std::string_view content; // within the body handed to ParseFormData
};

// The fields of a "multipart/form-data" body, in order; none for other content types.
// Nothing when the body or its boundary is malformed.
std::optional<std::vector<FormField>> ParseFormData(std::string_view contentType,
                                                    std::string_view body);

} // namespace zefra::tools
