// Pending window events on Linux are the sources of GLib's default main context,
// where GTK and the web engine dispatch theirs.
#pragma once

#include "net/event_pump.h"

#include <cstdint>

namespace zefra::linux_backend {

class GlibEventPump final : public EventPump {
public:
    // Runs what is pending, at most once per millisecond: a body read loop calls this
    // for every 2048 bytes, and asking the main context costs a system call, while no
    // one can see an event run a millisecond late.
    void RunPending() override;

private:
    std::int64_t lastRun_ = 0;
};

} // namespace zefra::linux_backend
