// Showing a result: a message in a message box, or an address full-page inside the
// hosted document through a script that replaces its body by one IFRAME. While the
// document cannot be reached, the address is parked and the poll timer retries.
#pragma once

#include "state/app_context.h"

namespace zefra {

inline constexpr int kPollPeriodMs = 100;

// The script that shows `address` full-page. The address is escaped for the HTML
// attribute and then for the JavaScript string, so that any address shows that
// address and runs nothing else; an address without & " ' < > \ or control characters
// goes in unchanged.
Text EmbedScript(const Text& address);

void ShowInPage(AppContext& app, const Text& address, const Text& message);
void OnPollTimer(AppContext& app);

} // namespace zefra
