// The Linux backend's answers to the core's port look-ups. The ports are stateless,
// so one instance of each serves the whole program.
#include "backends/linux/icu_code_page.h"
#include "backends/linux/nettle_des_block.h"

namespace zefra {

CodePage& SystemCodePage() {
    static linux_backend::IcuCodePage codePage;
    return codePage;
}

DesBlock& SystemDesBlock() {
    static linux_backend::NettleDesBlock des;
    return des;
}

} // namespace zefra
