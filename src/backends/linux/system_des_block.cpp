#include "backends/linux/nettle_des_block.h"

namespace zefra {

DesBlock& SystemDesBlock() {
    static linux_backend::NettleDesBlock des; // stateless
    return des;
}

} // namespace zefra
