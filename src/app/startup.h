// The start-up routine, the created event's handler and the shutdown routine.
#pragma once

#include "state/app_context.h"

namespace zefra {

// Creates the global objects, registers the shutdown routine, loads the main window
// and runs the message loop; returns 0 when the window is closed.
int RunZefra(AppContext& app);
void OnMainWindowCreated(AppContext& app);
// Releases every global in a fixed order. Safe to run more than once.
void ShutdownRoutine();

} // namespace zefra
