// What a Windows program needs to answer its command line: the words as UTF-8, and a
// place to print the answer, also for a GUI-subsystem program started from a console.
#pragma once

#include "app/command_line.h"

#include <string>
#include <vector>

namespace zefra::windows_backend {

// The process's command line as UTF-8 words, the program's name first, split by the
// system's rules (CommandLineToArgvW). The ANSI words of main cannot hold Chinese on most
// systems, so they are read from the wide command line. Empty when the system cannot
// split it.
std::vector<std::string> Utf8CommandLine();

// Prints an answer of ReadCommandLine that is not Run, as AnswerCommandLine does (Print
// on standard output, Fail as one line on standard error), and gives its exit code. A
// console gets the text through the wide functions; a pipe or a file gets UTF-8 with the
// system's line ends. A stream that was not handed over (a console starts a
// GUI-subsystem program without them) goes to the parent's console, when it has one.
int PrintCommandLineAnswer(const CommandLineAnswer& answer);

} // namespace zefra::windows_backend
