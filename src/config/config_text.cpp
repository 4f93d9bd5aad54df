#include "config/config_text.h"

namespace zefra {

Text ConfigEntryValue(const Text& config, const Text& key) {
    const int at = FindText(config, key);
    const int start = at + static_cast<int>(key.size());
    const int end = FindText(config, "}", start);
    return MidText(config, start, end - start);
}

Text MakeConfigText(const Text& serverUrl, const Text& homeUrl) {
    if (FindText(serverUrl, "}") != -1 || FindText(homeUrl, "}") != -1) {
        return {};
    }
    return Text(kServerKey) + serverUrl + "}\r\n" + kHomeKey + homeUrl + "}\r\n";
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
