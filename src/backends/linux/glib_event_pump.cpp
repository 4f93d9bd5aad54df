#include "backends/linux/glib_event_pump.h"

#include <glib.h>

namespace zefra::linux_backend {

void GlibEventPump::RunPending() {
    // Bounded, so that a source that is always ready (an idle handler that re-arms
    // itself) cannot keep the caller here for ever.
    constexpr int kMaxDispatches = 1000;
    for (int i = 0; i < kMaxDispatches && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

} // namespace zefra::linux_backend
