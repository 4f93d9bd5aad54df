// A request's decision in the core: the shipped lists against every request that a set
// of real pages makes (the HTML documentation that Debian's packages ship, each page
// served from a host of its own: its scripts, style sheets, images and frames, made
// absolute), timed one by one. The yardstick makes the same decisions over the same
// rules by asking every rule in turn, which is what the index saves; the two alternate,
// request by request, and each must decide alike.
//   zefra_bench_filter_decision [DOC_FOLDER (/usr/share/doc)] [FILTER_FOLDER]
#include "filtering/filter_lists.h"
#include "filtering/host_names.h"
#include "filtering/request_filter.h"
#include "history/list_file_store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class PlainFiles final : public zefra::ListFileStore {
public:
    std::optional<std::string> Read(const fs::path& file, std::size_t maxBytes) override {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            return std::string();
        }
        std::string text(std::istreambuf_iterator<char>(in), {});
        text.resize(std::min(text.size(), maxBytes));
        return text;
    }
    std::unique_ptr<Lock> LockList(const fs::path&) override { return nullptr; }
    bool Replace(const fs::path&, std::string_view) override { return false; }
};

struct Request {
    std::string address;
    std::string page;
    zefra::RequestKind kind;
};

// The page's own requests, made absolute against http://docN.example/path.
std::vector<Request> RequestsOf(const std::string& html, const std::string& page) {
    static const std::regex element(
        R"re(<(script|img|link|iframe)\b[^>]*?\b(src|href)\s*=\s*["']([^"'#]+)["'])re",
        std::regex::icase);
    std::vector<Request> requests;
    const std::string base = page.substr(0, page.rfind('/') + 1);
    const std::string origin = page.substr(0, page.find('/', 8));
    for (auto it = std::sregex_iterator(html.begin(), html.end(), element);
         it != std::sregex_iterator(); ++it) {
        std::string tag = (*it)[1];
        std::transform(tag.begin(), tag.end(), tag.begin(), ::tolower);
        std::string target = (*it)[3];
        if (tag == "link" && it->str().find("stylesheet") == std::string::npos) {
            continue;
        }
        if (target.starts_with("//")) {
            target = "http:" + target;
        } else if (target.starts_with('/')) {
            target = origin + target;
        } else if (target.find("://") == std::string::npos) {
            if (target.starts_with("data:") || target.starts_with("javascript:")) {
                continue;
            }
            target = base + target;
        }
        const zefra::RequestKind kind = tag == "script"   ? zefra::RequestKind::Script
                                        : tag == "img"    ? zefra::RequestKind::Image
                                        : tag == "iframe" ? zefra::RequestKind::Subdocument
                                                          : zefra::RequestKind::Stylesheet;
        requests.push_back({target, page, kind});
    }
    return requests;
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * (values.size() - 1))];
}

} // namespace

int main(int argc, char** argv) {
    const fs::path docs = argc > 1 ? argv[1] : "/usr/share/doc";
    const fs::path filters = argc > 2 ? fs::path(argv[2]) : fs::path(ZEFRA_BENCH_FILTERS_DIR);
    PlainFiles files;
    const zefra::LoadedLists loaded = zefra::LoadFilterLists(files, filters, {});
    for (const std::string& problem : loaded.problems) {
        std::fprintf(stderr, "%s\n", problem.c_str());
    }
    std::vector<const zefra::FilterList*> lists;
    std::vector<const zefra::NetworkRule*> rules;
    for (const zefra::FilterList& list : loaded.lists) {
        lists.push_back(&list);
        for (const zefra::NetworkRule& rule : list.network) {
            rules.push_back(&rule);
        }
    }
    const zefra::RequestFilter filter(lists);

    std::vector<Request> requests;
    int pages = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(docs, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file(error) || !(name.ends_with(".html") || name.ends_with(".htm"))) {
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        const std::string html(std::istreambuf_iterator<char>(in), {});
        const std::string page = "http://doc" + std::to_string(pages % 97) + ".example/" +
                                 fs::relative(it->path(), docs, error).generic_string();
        for (Request& request : RequestsOf(html, page)) {
            requests.push_back(std::move(request));
        }
        ++pages;
    }
    if (requests.empty()) {
        std::fprintf(stderr, "no requests in the pages of %s\n", docs.c_str());
        return 1;
    }

    // The yardstick: the same decision asked of every rule in turn, with the request
    // prepared once, as the filter prepares it, and the same matching of each rule.
    const auto linear = [&](const Request& request) {
        std::string lower = request.address;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        const std::string host = zefra::HostOfAddress(lower);
        const std::size_t hostStart = lower.find(host);
        const std::size_t hostEnd = hostStart + host.size();
        std::string pageLower = request.page;
        std::transform(pageLower.begin(), pageLower.end(), pageLower.begin(), ::tolower);
        const std::string pageHost = zefra::HostOfAddress(pageLower);
        const std::size_t pageStart = pageLower.find(pageHost);
        const bool thirdParty = zefra::SiteOf(host) != zefra::SiteOf(pageHost);
        const auto domainsAllow = [&](const zefra::DomainList& domains) {
            for (const std::string& d : domains.excluded) {
                if (zefra::IsDomainOrSubdomain(pageHost, d)) {
                    return false;
                }
            }
            if (domains.included.empty()) {
                return true;
            }
            for (const std::string& d : domains.included) {
                if (zefra::IsDomainOrSubdomain(pageHost, d)) {
                    return true;
                }
            }
            return false;
        };
        bool blocked = false;
        bool excepted = false;
        bool important = false;
        for (const zefra::NetworkRule* rule : rules) {
            if (rule->exception && (rule->kinds & zefra::MaskOf(zefra::RequestKind::Document)) &&
                domainsAllow(rule->domains) &&
                zefra::PatternMatches(rule->pattern, rule->domainAnchor, rule->startAnchor,
                                      rule->endAnchor, rule->matchCase ? request.page : pageLower,
                                      pageStart, pageStart + pageHost.size())) {
                return false; // the page is let through whole
            }
            if ((rule->kinds & zefra::MaskOf(request.kind)) == 0 ||
                (rule->party == zefra::Party::Third && !thirdParty) ||
                (rule->party == zefra::Party::First && thirdParty) ||
                !domainsAllow(rule->domains) ||
                !zefra::PatternMatches(rule->pattern, rule->domainAnchor, rule->startAnchor,
                                       rule->endAnchor, rule->matchCase ? request.address : lower,
                                       hostStart, hostEnd)) {
                continue;
            }
            if (rule->exception) {
                excepted = true;
            } else {
                blocked = true;
                important = important || rule->important;
            }
        }
        return blocked && (important || !excepted);
    };

    for (const Request& request : requests) { // warm: the measured pass runs on warm caches
        (void)filter.Blocks({request.address, request.page, request.kind});
    }
    const std::size_t sample = std::min<std::size_t>(requests.size(), 300);
    std::vector<double> indexed;
    std::vector<double> yardstick;
    std::size_t blocked = 0;
    std::size_t disagreements = 0;
    for (std::size_t n = 0; n < requests.size(); ++n) {
        const Request& request = requests[n];
        const auto start = Clock::now();
        const bool decision = filter.Blocks({request.address, request.page, request.kind});
        indexed.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        blocked += decision ? 1 : 0;
        // The yardstick is slow: every n-th request of a spread sample.
        if (n % (requests.size() / sample + 1) == 0) {
            const auto slowStart = Clock::now();
            const bool slow = linear(request);
            yardstick.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - slowStart).count());
            disagreements += slow != decision ? 1 : 0;
        }
    }
    std::printf("%d pages, %zu requests, %zu blocked; %zu network rules\n", pages, requests.size(),
                blocked, rules.size());
    std::printf("decision (indexed): median %.2f us, 99th percentile %.2f us, worst %.2f us\n",
                Percentile(indexed, 0.5), Percentile(indexed, 0.99), Percentile(indexed, 1.0));
    std::printf("yardstick (every rule in turn, %zu requests): median %.0f us, worst %.0f us\n",
                yardstick.size(), Percentile(yardstick, 0.5), Percentile(yardstick, 1.0));
    std::printf("decisions that differ from the yardstick's: %zu\n", disagreements);
    return disagreements == 0 ? 0 : 1;
}
