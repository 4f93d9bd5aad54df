#include "app/command_line.h"

#include "state/build_constants.h"

#include <cstdio>

namespace zefra {

namespace {

std::string Usage() {
    return std::string("Usage: zefra [--help | --version]\n"
                       "\n"
                       "Opens the Zefra window: paste a video link, pick one of the parse "
                       "service's\nvariants and press the play button. At start-up Zefra "
                       "fetches its configuration\nfrom http://") +
           kConfigServerHost +
           "/config.asp and ends when it cannot.\n"
           "\n"
           "Ad filtering (the window's 广告过滤 box) is on by default; the choice is kept\n"
           "as ad-filter=on or ad-filter=off in settings.txt of Zefra's data folder, and\n"
           "newer filter lists there (filters/easylist.txt, filters/adguard-chinese.txt)\n"
           "are used in place of the shipped ones.\n"
           "\n"
           "  --help     show this text and end\n"
           "  --version  show the version and end\n";
}

} // namespace

CommandLineAnswer ReadCommandLine(const std::vector<std::string>& words) {
    if (words.empty()) {
        return {};
    }
    const std::string& word = words.front();
    if (word == "--help" || word == "-h") {
        return {CommandLineAnswer::Action::Print, Usage(), 0};
    }
    if (word == "--version") {
        return {CommandLineAnswer::Action::Print, std::string("zefra ") + kVersion + "\n", 0};
    }
    const std::string what = word.starts_with("-") ? "unknown option " : "unexpected argument ";
    return {CommandLineAnswer::Action::Fail,
            "zefra: " + what + word + " (zefra --help tells the options)", 2};
}

std::optional<int> AnswerCommandLine(const std::vector<std::string>& words) {
    const CommandLineAnswer answer = ReadCommandLine(words);
    switch (answer.action) {
    case CommandLineAnswer::Action::Run:
        return std::nullopt;
    case CommandLineAnswer::Action::Print:
        std::fputs(answer.text.c_str(), stdout);
        std::fflush(stdout);
        break;
    case CommandLineAnswer::Action::Fail:
        std::fprintf(stderr, "%s\n", answer.text.c_str());
        break;
    }
    return answer.exitCode;
}

} // namespace zefra
