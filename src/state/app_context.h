// The ports that the handlers work with, handed to them by the program's entry point.
// This is the core's one way to the platform: a routine that needs a port takes it
// from here, or as an argument from a caller that took it from here.
#pragma once

#include "config/des_block.h"
#include "config/signature_check.h"
#include "net/http.h"
#include "page/window_system.h"
#include "state/build_constants.h"
#include "state/gui_host.h"
#include "text/code_page.h"
#include "text/messages.h"

namespace zefra {

struct AppContext {
    AppContext(GuiHost& gui, HttpPorts http, WindowSystem& windows, CodePage& codePage,
               DesBlock& des, SignatureCheck& signatures)
        : gui(gui), http(http), windows(windows), codePage(codePage), des(des),
          signatures(signatures), messages(codePage) {}

    GuiHost& gui;
    HttpPorts http;
    WindowSystem& windows;
    CodePage& codePage;
    DesBlock& des;
    SignatureCheck& signatures;
    // The system's texts in GBK, converted once.
    const Messages messages;
    // Hex of the public key whose signature the configuration must carry; empty: none.
    Text configPublicKey = kConfigPublicKey;
};

} // namespace zefra
