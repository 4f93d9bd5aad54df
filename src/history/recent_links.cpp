#include "history/recent_links.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace zefra {

namespace {

// A link longer than this is no address a user typed.
constexpr std::size_t kMaxLinkBytes = 8192;

// Well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing beyond
// U+10FFFF) without control characters: what the GUI's text widgets accept.
bool IsCleanUtf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7F) {
                return false;
            }
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

bool Keepable(const std::string& link) {
    return link.size() <= kMaxLinkBytes && link.find_first_not_of(' ') != std::string::npos &&
           IsCleanUtf8(link);
}

} // namespace

RecentLinks::RecentLinks(std::filesystem::path file) : file_(std::move(file)) {}

void RecentLinks::Load() {
    items_.clear();
    if (file_.empty()) {
        return;
    }
    std::ifstream in(file_, std::ios::binary);
    std::string line;
    while (items_.size() < kMaxRecentLinks && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back(); // a file that went through an editor of the other line end
        }
        if (Keepable(line) && std::find(items_.begin(), items_.end(), line) == items_.end()) {
            items_.push_back(line);
        }
    }
}

void RecentLinks::Add(const std::string& link) {
    if (!Keepable(link)) {
        return;
    }
    const auto found = std::find(items_.begin(), items_.end(), link);
    if (found != items_.end()) {
        items_.erase(found);
    }
    items_.insert(items_.begin(), link);
    if (items_.size() > kMaxRecentLinks) {
        items_.resize(kMaxRecentLinks);
    }
    Save();
}

void RecentLinks::Clear() {
    items_.clear();
    Save();
}

bool RecentLinks::Save() const {
    if (file_.empty()) {
        return true;
    }
    std::error_code error;
    std::filesystem::create_directories(file_.parent_path(), error);
    // Written beside the file and renamed over it: a reader (or a crash) sees the old
    // list or the new one, never a part.
    std::filesystem::path temporary = file_;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (const std::string& link : items_) {
            out << link << '\n';
        }
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    std::filesystem::rename(temporary, file_, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace zefra
