// What zefra-config needs of the operating system beyond the backend's ports. Each
// backend has its implementation (linux/, windows/), chosen by CMake.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace zefra::tools {

// The command line as UTF-8 words, argv[0] first. Linux takes the terminal's words as
// they come (UTF-8); Windows passes them in the ANSI code page, which cannot hold
// Chinese addresses on most systems, so they are read from the wide command line.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// A path named by a UTF-8 word; a narrow string would be read in Windows' ANSI code page.
inline std::filesystem::path PathFromUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Payloads are binary: standard input and output must pass every byte unchanged, with
// no line-end translation.
void UseBinaryStandardStreams();

bool StandardOutputIsTerminal();

// Each open connection of `serve` holds a descriptor, slow ones until their deadline:
// where the system sets a per-process limit below its maximum (often 1,024), the limit
// is raised so that it is not what turns clients away. Returns the number of
// descriptors the process may then hold, or 0 where the system sets no such limit.
std::size_t RaiseConnectionLimit();

} // namespace zefra::tools
