// DES over nettle's single-block cipher.
#pragma once

#include "config/des_block.h"

namespace zefra::linux_backend {

class NettleDesBlock final : public DesBlock {
public:
    void EncryptEcb(const DesKey& key, unsigned char* data, std::size_t length) override;
    void DecryptEcb(const DesKey& key, unsigned char* data, std::size_t length) override;
};

} // namespace zefra::linux_backend
