// Pending window events on Linux are the sources of GLib's default main context,
// where GTK and the web engine dispatch theirs.
#pragma once

#include "app/event_pump.h"

namespace zefra::linux_backend {

class GlibEventPump final : public EventPump {
public:
    void RunPending() override;
};

} // namespace zefra::linux_backend
