// The system's global state, shared by the handlers of the one GUI thread. Created or
// reset by the start-up routine, released by the shutdown routine.
#pragma once

#include "page/page_document.h"
#include "text/text.h"

#include <cstdint>
#include <memory>

namespace zefra {

extern std::int32_t g_PlayMode;
extern Text g_ServerUrl;
extern Text g_HomeUrl;
extern Text g_PendingUrl;
extern Text g_PlayerText;
extern std::unique_ptr<PageDocument> g_Document;

} // namespace zefra
