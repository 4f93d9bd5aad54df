#include "backends/system_ports.h"
#include "config/cipher.h"
#include "config/config_text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const zefra::Bytes payload(data, data + size);
    const zefra::Bytes plain =
        zefra::ConfigDecrypt(payload, zefra::kConfigPassPhrase, zefra::SystemDesBlock());
    // Whatever decrypts must encrypt back to the same payload, padding aside.
    if (!plain.empty() &&
        zefra::ConfigDecrypt(
            zefra::ConfigEncrypt(plain, zefra::kConfigPassPhrase, zefra::SystemDesBlock()),
            zefra::kConfigPassPhrase, zefra::SystemDesBlock()) != plain) {
        __builtin_trap();
    }
    return 0;
}
