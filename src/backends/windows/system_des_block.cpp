#include "backends/system_ports.h"
#include "backends/windows/cryptoapi_des_block.h"

namespace zefra {

DesBlock& SystemDesBlock() {
    static windows_backend::CryptoApiDesBlock des; // stateless
    return des;
}

} // namespace zefra
