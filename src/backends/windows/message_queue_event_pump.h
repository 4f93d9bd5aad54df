// Pending window events on Windows are the messages in the calling thread's queue,
// where the window procedures of its windows get them.
#pragma once

#include "net/event_pump.h"

#include <chrono>

namespace zefra::windows_backend {

class MessageQueueEventPump final : public EventPump {
public:
    // Runs what is queued, at most once per millisecond: a body read loop calls this
    // for every 2048 bytes, while no one can see a message run a millisecond late.
    // A WM_QUIT taken from the queue here is posted again, so the program's message
    // loop still sees it and ends.
    void RunPending() override;

private:
    std::chrono::steady_clock::time_point lastRun_{};
};

} // namespace zefra::windows_backend
