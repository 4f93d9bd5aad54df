// The ports that the handlers work with, handed to them by the program's entry point.
#pragma once

#include "app/gui_host.h"
#include "net/http.h"
#include "page/window_system.h"

namespace zefra {

struct AppContext {
    GuiHost& gui;
    HttpPorts http;
    WindowSystem& windows;
};

} // namespace zefra
