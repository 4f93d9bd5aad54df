// zefra-lists: turns an ad-filter list as its makers publish it into the list that Zefra
// ships: the rules that both engines apply alike, under the source's own header lines
// (title, version, homepage, licence), with a report of what was dropped and why. Fails
// when the result would break the limits that the program holds lists to.
#include "filtering/filter_lists.h"
#include "filtering/filter_rules.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// Header comments that say what the list is and who may copy it.
bool IsHeaderLine(std::string_view line) {
    for (const std::string_view key :
         {"! Title:", "! Version:", "! Last modified:", "! TimeUpdated:", "! Homepage:",
          "! Licence:", "! License:", "! Description:"}) {
        if (line.starts_with(key)) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Convert an ad-filter list into the form that Zefra ships"};
    std::string input;
    std::string output;
    std::string report;
    std::string source;
    app.add_option("input", input, "The list as published")->required();
    app.add_option("-o,--output", output, "The list to ship")->required();
    app.add_option("--report", report, "Where to write what was kept and dropped");
    app.add_option("--source", source, "Where the list came from, for its header");
    CLI11_PARSE(app, argc, argv);

    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << "zefra-lists: cannot read " << input << "\n";
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    zefra::FilterList list;
    std::ostringstream header;
    std::ostringstream kept;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = std::string_view(text).substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        const std::size_t before = list.Kept();
        zefra::ParseFilterRule(line, list);
        if (list.Kept() > before) {
            kept << line << '\n';
        } else if (IsHeaderLine(line)) {
            header << line << '\n';
        }
    }
    const std::string problem = zefra::ListProblem(list, text.size());
    std::ostringstream summary;
    summary << input << ": " << list.rules << " rules, " << list.Kept() << " kept ("
            << list.network.size() << " for requests, " << list.hiding.size() << " for hiding)";
    for (std::size_t reason = 0; reason < zefra::kDropReasons; ++reason) {
        summary << ", " << list.dropped[reason]
                << " dropped: " << zefra::DropReasonName(static_cast<zefra::DropReason>(reason));
    }
    summary << "\n";
    if (!report.empty()) {
        std::ofstream out(report, std::ios::binary | std::ios::trunc);
        out << summary.str();
        for (std::size_t reason = 0; reason < zefra::kDropReasons; ++reason) {
            for (const std::string& example : list.droppedExamples[reason]) {
                out << "  dropped ("
                    << zefra::DropReasonName(static_cast<zefra::DropReason>(reason))
                    << "): " << example << "\n";
            }
        }
    }
    if (!problem.empty()) {
        std::cerr << "zefra-lists: " << input << " " << problem << "\n";
        return 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << header.str();
    if (!source.empty()) {
        out << "! Source: " << source << "\n";
    }
    out << "! Converted for Zefra: " << list.Kept() << " of " << list.rules << " rules kept\n"
        << kept.str();
    out.close();
    if (!out) {
        std::cerr << "zefra-lists: cannot write " << output << "\n";
        return 1;
    }
    std::cout << summary.str();
    return 0;
}
