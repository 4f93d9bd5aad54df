#include "backends/linux/json_answers.h"

#include "backends/linux/gbk_utf8.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace zefra::linux_backend {

namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool AtEnd() {
        SkipBlanks();
        return at_ >= text_.size();
    }
    bool Take(char c) {
        SkipBlanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool TakeWord(std::string_view word) {
        SkipBlanks();
        if (text_.substr(at_, word.size()) == word) {
            at_ += word.size();
            return true;
        }
        return false;
    }
    bool Value(Variant& value) {
        SkipBlanks();
        if (at_ >= text_.size()) {
            return false;
        }
        const char c = text_[at_];
        if (c == '"') {
            // Most answers are short ASCII texts without escapes (types, names, values):
            // those are taken as they stand, ASCII being the same in GBK.
            bool ascii = true;
            for (std::size_t end = at_ + 1; end < text_.size(); ++end) {
                const char d = text_[end];
                if (d == '"' && ascii) {
                    value.emplace<Text>(text_.data() + at_ + 1, end - at_ - 1);
                    at_ = end + 1;
                    return true;
                }
                if (d == '"' || d == '\\') {
                    break;
                }
                ascii = ascii && static_cast<unsigned char>(d) < 0x80;
            }
            std::string utf8;
            if (!String(utf8)) {
                return false;
            }
            value = GbkFromUtf8(utf8);
            return true;
        }
        if (TakeWord("null")) {
            value = Variant();
            return true;
        }
        if (TakeWord("true") || TakeWord("false")) {
            value = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
            return true;
        }
        double number = 0;
        const auto [end, error] =
            std::from_chars(text_.data() + at_, text_.data() + text_.size(), number);
        if (error != std::errc()) {
            return false;
        }
        at_ = static_cast<std::size_t>(end - text_.data());
        value = number;
        return true;
    }

private:
    void SkipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' ||
                                      text_[at_] == '\t' || text_[at_] == '\r')) {
            ++at_;
        }
    }
    static void AppendUtf8(std::string& out, char32_t c) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    bool Hex4(char32_t& unit) {
        if (at_ + 4 > text_.size()) {
            return false;
        }
        unsigned value = 0;
        const auto [end, error] =
            std::from_chars(text_.data() + at_, text_.data() + at_ + 4, value, 16);
        if (error != std::errc() || end != text_.data() + at_ + 4) {
            return false;
        }
        at_ += 4;
        unit = value;
        return true;
    }
    bool String(std::string& out) {
        ++at_; // the opening quote
        while (at_ < text_.size()) {
            // Plain characters go over in one piece, up to the next quote or escape.
            const std::size_t plain = text_.find_first_of("\"\\", at_);
            if (plain == std::string_view::npos) {
                return false;
            }
            out.append(text_.substr(at_, plain - at_));
            at_ = plain;
            const char c = text_[at_++];
            if (c == '"') {
                return true;
            }
            if (at_ >= text_.size()) {
                return false;
            }
            const char e = text_[at_++];
            switch (e) {
            case 'n':
                out.push_back('\n');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'u': {
                char32_t unit = 0;
                if (!Hex4(unit)) {
                    return false;
                }
                if (unit >= 0xD800 && unit < 0xDC00 && text_.substr(at_, 2) == "\\u") {
                    at_ += 2;
                    char32_t low = 0;
                    if (!Hex4(low)) {
                        return false;
                    }
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
                break;
            }
            default:
                out.push_back(e); // \" \\ \/
            }
        }
        return false;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

std::vector<Variant> ParseJsonAnswers(std::string_view json) {
    Reader reader(json);
    std::vector<Variant> answers;
    if (!reader.Take('[')) {
        return {};
    }
    if (reader.Take(']')) {
        return answers;
    }
    // Commas bound the count from above (texts may hold some); the cap keeps a long text
    // full of commas from reserving much.
    answers.reserve(std::min<std::size_t>(std::count(json.begin(), json.end(), ',') + 1, 1 << 16));
    do {
        if (!reader.Value(answers.emplace_back())) {
            return {};
        }
    } while (reader.Take(','));
    if (!reader.Take(']') || !reader.AtEnd()) {
        return {};
    }
    return answers;
}

} // namespace zefra::linux_backend
