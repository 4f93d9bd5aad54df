#include "config/config_text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const zefra::Text config(reinterpret_cast<const char*>(data), size);
    for (const char* key : {zefra::kServerKey, zefra::kHomeKey}) {
        if (config.find(zefra::ConfigEntryValue(config, key)) == zefra::Text::npos) {
            __builtin_trap();
        }
    }

    // Whatever the writer accepts, the reader must cut back exactly; it may refuse
    // only values that the plain layout would not give back.
    const zefra::Text server = config.substr(0, size / 2);
    const zefra::Text home = config.substr(size / 2);
    const zefra::Text written = zefra::MakeConfigText(server, home);
    if (written.empty()) {
        const zefra::Text plain =
            zefra::Text(zefra::kServerKey) + server + "}\r\n" + zefra::kHomeKey + home + "}\r\n";
        if (zefra::ConfigEntryValue(plain, zefra::kServerKey) == server &&
            zefra::ConfigEntryValue(plain, zefra::kHomeKey) == home) {
            __builtin_trap();
        }
    } else if (zefra::ConfigEntryValue(written, zefra::kServerKey) != server ||
               zefra::ConfigEntryValue(written, zefra::kHomeKey) != home) {
        __builtin_trap();
    }
    return 0;
}
