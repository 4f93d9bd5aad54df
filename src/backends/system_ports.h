// The port instances of the backend linked into a program, for its entry points: each
// backend's main, the tools, the backend's own tests and benchmarks. The core never
// asks for them; it works with the ports it is handed (see state/app_context.h).
#pragma once

#include "config/des_block.h"
#include "config/signature_check.h"
#include "history/list_file_store.h"
#include "net/event_pump.h"
#include "net/internet_api.h"
#include "page/window_system.h"
#include "text/code_page.h"

namespace zefra {

CodePage& SystemCodePage();
DesBlock& SystemDesBlock();
SignatureCheck& SystemSignatureCheck();
InternetApi& SystemInternetApi();
EventPump& SystemEventPump();
WindowSystem& SystemWindowSystem();
ListFileStore& SystemListFileStore();

} // namespace zefra
