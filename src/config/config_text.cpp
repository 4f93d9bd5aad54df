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

} // namespace zefra
