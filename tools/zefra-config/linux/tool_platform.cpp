#include "tool_platform.h"

#include <sys/resource.h>
#include <unistd.h>

namespace zefra::tools {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

// POSIX streams are binary already.
void UseBinaryStandardStreams() {}

bool StandardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) != 0;
}

void RaiseConnectionLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace zefra::tools
