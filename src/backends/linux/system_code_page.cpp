#include "backends/system_ports.h"
// The backend's port look-ups live one to a file, so that a program links only the
// ports it uses (a command-line tool pulls in no GUI).
#include "backends/linux/icu_code_page.h"

namespace zefra {

CodePage& SystemCodePage() {
    static linux_backend::IcuCodePage codePage; // stateless
    return codePage;
}

} // namespace zefra
