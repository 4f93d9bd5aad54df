// The program's few command-line words. The window takes no arguments; --help and
// --version answer without opening it, so they work where there is no display.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zefra {

struct CommandLineAnswer {
    enum class Action { Run, Print, Fail };
    Action action = Action::Run;
    // For Print: the text for standard output; for Fail: one line for standard error.
    std::string text;
    int exitCode = 0;
};

// `words` are the arguments after the program's name.
CommandLineAnswer ReadCommandLine(const std::vector<std::string>& words);

// Reads the words and, unless the window is to be run, prints the answer to standard
// output or error and gives the exit code; nothing when the program should go on.
std::optional<int> AnswerCommandLine(const std::vector<std::string>& words);

} // namespace zefra
