#include "history/recent_links.h"

#include "text/utf8_gbk.h"

#include <algorithm>
#include <string_view>

namespace zefra {

namespace {

// A link longer than this is no address a user typed.
constexpr std::size_t kMaxLinkBytes = 8192;

bool Keepable(const std::string& link) {
    const bool controls = std::any_of(link.begin(), link.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    return link.size() <= kMaxLinkBytes && link.find_first_not_of(' ') != std::string::npos &&
           link != kClearRecentLinksText && !controls && IsWellFormedUtf8(link);
}

// A file that this program wrote holds no more than this; beyond it, what is there is
// not read at all.
constexpr std::size_t kMaxFileBytes = 3 + kMaxRecentLinks * (kMaxLinkBytes + 2);
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The list that `text` holds. A line cut by the reading limit, and lines that are no
// link, are skipped.
std::vector<std::string> ParseList(std::string_view text, bool cut) {
    if (text.starts_with(kUtf8ByteOrderMark)) {
        text.remove_prefix(kUtf8ByteOrderMark.size()); // an editor's mark, not the link's
    }
    if (cut) {
        text = text.substr(0, text.rfind('\n') + 1);
    }
    std::vector<std::string> items;
    while (!text.empty() && items.size() < kMaxRecentLinks) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.ends_with('\r')) {
            line.remove_suffix(1); // a file that went through an editor of the other line end
        }
        std::string link(line);
        if (Keepable(link) && std::find(items.begin(), items.end(), link) == items.end()) {
            items.push_back(std::move(link));
        }
    }
    return items;
}

} // namespace

RecentLinks::RecentLinks(ListFileStore& store, std::filesystem::path file)
    : store_(store), file_(std::move(file)) {}

void RecentLinks::Load() {
    items_.clear();
    if (!file_.empty()) {
        // Under the lock too: where the platform cannot replace a file that is open,
        // another window's save would otherwise have to wait for this read.
        const std::unique_ptr<ListFileStore::Lock> lock = store_.LockList(file_);
        ReadFromFile();
    }
}

void RecentLinks::ReadFromFile() {
    // One byte beyond the limit tells a cut file from one that ends there.
    if (const auto text = store_.Read(file_, kMaxFileBytes + 1)) {
        const bool cut = text->size() > kMaxFileBytes;
        items_ = ParseList(std::string_view(*text).substr(0, kMaxFileBytes), cut);
    }
}

bool RecentLinks::Add(const std::string& link) {
    if (!Keepable(link)) {
        return true;
    }
    return Update([&link](std::vector<std::string>& items) {
        const auto found = std::find(items.begin(), items.end(), link);
        if (found != items.end()) {
            items.erase(found);
        }
        items.insert(items.begin(), link);
        if (items.size() > kMaxRecentLinks) {
            items.resize(kMaxRecentLinks);
        }
    });
}

bool RecentLinks::Clear() {
    return Update([](std::vector<std::string>& items) { items.clear(); });
}

template <typename Change>
bool RecentLinks::Update(Change change) {
    if (file_.empty()) {
        change(items_);
        return true;
    }
    const std::unique_ptr<ListFileStore::Lock> lock = store_.LockList(file_);
    ReadFromFile();
    change(items_);
    std::string content;
    for (const std::string& link : items_) {
        content += link;
        content += '\n';
    }
    const bool saved = store_.Replace(file_, content);
    saveFailed_ = saveFailed_ || !saved;
    return saved;
}

bool RecentLinks::TakeSaveFailureNotice() {
    if (!saveFailed_ || failureNoticed_) {
        return false;
    }
    failureNoticed_ = true;
    return true;
}

} // namespace zefra
