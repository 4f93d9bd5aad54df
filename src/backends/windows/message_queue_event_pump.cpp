#include "backends/windows/message_queue_event_pump.h"

#include <windows.h>

namespace zefra::windows_backend {

namespace {

constexpr std::chrono::milliseconds kMinInterval{1};
// Bounded, so that a window that keeps posting to itself cannot keep the caller here
// for ever.
constexpr int kMaxDispatches = 1000;

} // namespace

void MessageQueueEventPump::RunPending() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastRun_ < kMinInterval) {
        return;
    }
    lastRun_ = now;
    MSG message;
    for (int i = 0; i < kMaxDispatches && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace zefra::windows_backend
