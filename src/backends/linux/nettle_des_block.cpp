#include "backends/linux/nettle_des_block.h"

#include <nettle/des.h>

namespace zefra::linux_backend {

// des_set_key reports weak keys but schedules them all the same; the configuration
// format allows any key (the empty pass phrase folds to all zeros), so the report is
// not an error here. nettle's des_encrypt walks the blocks one by one: that is ECB.

void NettleDesBlock::EncryptEcb(const DesKey& key, unsigned char* data, std::size_t length) {
    des_ctx context{};
    (void)des_set_key(&context, key.data());
    des_encrypt(&context, length, data, data);
}

void NettleDesBlock::DecryptEcb(const DesKey& key, unsigned char* data, std::size_t length) {
    des_ctx context{};
    (void)des_set_key(&context, key.data());
    des_decrypt(&context, length, data, data);
}

} // namespace zefra::linux_backend
