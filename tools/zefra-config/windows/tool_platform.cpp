#include "tool_platform.h"

#include "backends/windows/command_line_io.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace zefra::tools {

// Should the wide command line be unavailable, the ANSI words are better than none.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    std::vector<std::string> words = windows_backend::Utf8CommandLine();
    if (words.size() != static_cast<std::size_t>(argc)) {
        return std::vector<std::string>(argv, argv + argc);
    }
    return words;
}

// The C runtime opens standard streams in text mode, which would turn every 0x0A of a
// payload into 0x0D 0x0A and stop reading at 0x1A.
void UseBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool StandardOutputIsTerminal() {
    return _isatty(_fileno(stdout)) != 0;
}

// Sockets on Windows are kernel handles with no per-process limit to raise.
std::size_t RaiseConnectionLimit() {
    return 0;
}

} // namespace zefra::tools
