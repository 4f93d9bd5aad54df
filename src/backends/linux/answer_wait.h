// Waiting on the main context for an answer that another process sends (the web
// process's reply to a script), with the window's events running meanwhile.
#pragma once

#include <functional>

namespace zefra::linux_backend {

// Runs the main context until `done` holds or `timeoutMs` has passed; whether `done`
// holds. For its first `focusedMs` only sources above the redraw priority run (input,
// the engine's messages, timers): a frame's paint, tens of milliseconds of software
// rendering while a video plays, cannot hold up an answer already on its way. After
// that everything runs, so that a slow page never keeps the window from painting.
bool WaitForAnswer(const std::function<bool()>& done, int timeoutMs, int focusedMs = 50);

} // namespace zefra::linux_backend
