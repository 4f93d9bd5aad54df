#include "backends/system_ports.h"
#include "backends/windows/win32_list_file_store.h"

namespace zefra {

ListFileStore& SystemListFileStore() {
    static windows_backend::Win32ListFileStore store; // stateless
    return store;
}

} // namespace zefra
