#include "backends/linux/posix_list_file_store.h"
#include "backends/system_ports.h"

namespace zefra {

ListFileStore& SystemListFileStore() {
    static linux_backend::PosixListFileStore store; // stateless
    return store;
}

} // namespace zefra
