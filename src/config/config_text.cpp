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

} // namespace zefra
