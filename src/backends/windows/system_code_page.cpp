#include "backends/system_ports.h"
// The backend's port look-ups live one to a file, so that a program links only the
// ports it uses (a command-line tool pulls in no GUI).
#include "backends/windows/windows_code_page.h"

namespace zefra {

CodePage& SystemCodePage() {
    static windows_backend::WindowsCodePage codePage; // stateless
    return codePage;
}

} // namespace zefra
