#include "backends/linux/glib_event_pump.h"

#include <glib.h>

namespace zefra::linux_backend {

namespace {

constexpr std::int64_t kMinIntervalMicroseconds = 1000;
// Bounded, so that a source that is always ready (an idle handler that re-arms itself)
// cannot keep the caller here for ever.
constexpr int kMaxDispatches = 1000;

} // namespace

void GlibEventPump::RunPending() {
    const std::int64_t now = g_get_monotonic_time();
    if (now - lastRun_ < kMinIntervalMicroseconds) {
        return;
    }
    lastRun_ = now;
    for (int i = 0; i < kMaxDispatches && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

} // namespace zefra::linux_backend
