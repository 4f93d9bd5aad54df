#include "backends/linux/nettle_des_block.h"
#include "backends/system_ports.h"

namespace zefra {

DesBlock& SystemDesBlock() {
    static linux_backend::NettleDesBlock des; // stateless
    return des;
}

} // namespace zefra
