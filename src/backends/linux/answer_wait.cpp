#include "backends/linux/answer_wait.h"

#include <algorithm>
#include <glib.h>
#include <vector>

namespace zefra::linux_backend {

namespace {

// Below GDK's redraw and GTK's resize idles; the engine dispatches its messages to
// the main thread above them.
constexpr gint kFocusedPriority = G_PRIORITY_HIGH_IDLE + 10 - 1;

// One iteration of the main context that dispatches only sources of `maxPriority` and
// above, and polls for at most `pollMs`.
void IterateAbove(GMainContext* context, gint maxPriority, gint pollMs) {
    if (!g_main_context_acquire(context)) {
        g_main_context_iteration(context, FALSE);
        return;
    }
    gint readyPriority = 0;
    const bool ready = g_main_context_prepare(context, &readyPriority) && readyPriority <= maxPriority;
    static thread_local std::vector<GPollFD> fds(16);
    gint timeout = 0;
    gint count = 0;
    while ((count = g_main_context_query(context, maxPriority, &timeout, fds.data(),
                                         static_cast<gint>(fds.size()))) >
           static_cast<gint>(fds.size())) {
        fds.resize(static_cast<std::size_t>(count));
    }
    // A ready source of a lower priority makes the context's own time-out zero; it
    // must not turn this wait into a busy loop.
    gint wait = ready ? 0 : pollMs;
    if (!ready && timeout > 0) {
        wait = std::min(wait, timeout);
    }
    g_main_context_get_poll_func(context)(fds.data(), static_cast<guint>(count), wait);
    if (g_main_context_check(context, maxPriority, fds.data(), count)) {
        g_main_context_dispatch(context);
    }
    g_main_context_release(context);
}

} // namespace

bool WaitForAnswer(const std::function<bool()>& done, int timeoutMs, int focusedMs) {
    const gint64 start = g_get_monotonic_time();
    const gint64 focusedEnd = start + gint64{std::min(focusedMs, timeoutMs)} * 1000;
    while (!done() && g_get_monotonic_time() < focusedEnd) {
        IterateAbove(g_main_context_default(), kFocusedPriority, 1);
    }
    if (done()) {
        return true;
    }
    const gint64 left = start + gint64{timeoutMs} * 1000 - g_get_monotonic_time();
    if (left <= 0) {
        return false;
    }
    // Wakes the blocking iterations below at the deadline at the latest.
    bool timedOut = false;
    const guint timer = g_timeout_add(
        static_cast<guint>(std::max<gint64>(left / 1000, 1)),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut);
    while (!done() && !timedOut) {
        g_main_context_iteration(nullptr, TRUE);
    }
    if (!timedOut) {
        g_source_remove(timer);
    }
    return done();
}

} // namespace zefra::linux_backend
