// For tests that run GTK in-process on the display that run_under_display.sh made.
#pragma once

#include <functional>
#include <glib.h>

namespace zefra::testing {

// Runs the main context until `done` or the time-out; false on time-out.
inline bool RunUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    const gint64 deadline = g_get_monotonic_time() + gint64{timeoutMs} * 1000;
    while (!done()) {
        if (g_get_monotonic_time() > deadline) {
            return false;
        }
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

} // namespace zefra::testing
