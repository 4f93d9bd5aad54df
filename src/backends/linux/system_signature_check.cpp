#include "backends/linux/nettle_signature_check.h"
#include "backends/system_ports.h"

namespace zefra {

SignatureCheck& SystemSignatureCheck() {
    static linux_backend::NettleSignatureCheck check; // stateless
    return check;
}

} // namespace zefra
