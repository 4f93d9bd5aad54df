#include "config/config_text.h"

namespace zefra {

Text ConfigEntryValue(const Text& config, const Text& key) {
    const int at = FindText(config, key);
    const int start = at + static_cast<int>(key.size());
    const int end = FindText(config, "}", start);
    return MidText(config, start, end - start);
}

Text MakeConfigText(const Text& serverUrl, const Text& homeUrl) {
    const Text text = Text(kServerKey) + serverUrl + "}\r\n" + kHomeKey + homeUrl + "}\r\n";
    // A reader cuts by the first key and the first "}" after it on a character
    // boundary: a value that holds "}" or the other key, or ends in a lone lead byte
    // that would swallow the "}", reads back as something else.
    if (ConfigEntryValue(text, kServerKey) != serverUrl ||
        ConfigEntryValue(text, kHomeKey) != homeUrl) {
        return {};
    }
    return text;
}

std::optional<Text> CutSignatureEntry(Text& config) {
    const int at = FindText(config, kSignKey);
    if (at == -1) {
        return std::nullopt;
    }
    const int start = at + static_cast<int>(sizeof kSignKey) - 1;
    const int end = FindText(config, "}", start);
    if (end == -1) {
        return std::nullopt;
    }
    Text value = MidText(config, start, end - start);
    const bool lineEnd = config.compare(static_cast<std::size_t>(end), 2, "\r\n") == 0;
    config.erase(static_cast<std::size_t>(at - 1),
                 static_cast<std::size_t>(end - at + 1 + (lineEnd ? 2 : 0)));
    return value;
}

Text WithSignatureEntry(const Text& config, const Text& value) {
    if (FindText(value, "}") != -1) {
        return {};
    }
    return Text(kSignKey) + value + "}\r\n" + config;
}

} // namespace zefra
