// DES over CryptoAPI's base provider: the key imported as a plain-text key blob, ECB
// mode, no padding.
#pragma once

#include "config/des_block.h"

namespace zefra::windows_backend {

// A provider context and a key are made per call and released before it returns. Should
// the provider fail (a broken system), the data is zeroed: a copy of the input left in
// place would pass for its cipher text.
class CryptoApiDesBlock final : public DesBlock {
public:
    void EncryptEcb(const DesKey& key, unsigned char* data, std::size_t length) override;
    void DecryptEcb(const DesKey& key, unsigned char* data, std::size_t length) override;
};

} // namespace zefra::windows_backend
