#include "config/cipher.h"
#include "config/config_text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const zefra::Bytes payload(data, data + size);
    const zefra::Bytes plain = zefra::ConfigDecrypt(payload, zefra::kConfigPassPhrase);
    // Whatever decrypts must encrypt back to the same payload, padding aside.
    if (!plain.empty() &&
        zefra::ConfigDecrypt(zefra::ConfigEncrypt(plain, zefra::kConfigPassPhrase),
                             zefra::kConfigPassPhrase) != plain) {
        __builtin_trap();
    }
    return 0;
}
