#include "state/globals.h"

namespace zefra {

std::int32_t g_PlayMode = 0;
Text g_ServerUrl;
Text g_HomeUrl;
Text g_PendingUrl;
Text g_PlayerText;
std::unique_ptr<PageDocument> g_Document;

} // namespace zefra
