#include "backends/system_ports.h"
#include "text/percent.h"
#include "text/utf8_gbk.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const zefra::Text text =
        zefra::TextUpToZero(std::string_view(reinterpret_cast<const char*>(data), size));
    if (zefra::PercentDecode(zefra::PercentEncode(text)) != text) {
        __builtin_trap();
    }
    (void)zefra::PercentDecode(text);
    (void)zefra::PercentDecodeUtf8(text, zefra::SystemCodePage());
    return 0;
}
