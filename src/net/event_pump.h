// Letting pending window events run in the middle of a long operation, so that the
// window stays responsive and other handlers (timers, clicks) run re-entrantly.
#pragma once

namespace zefra {

class EventPump {
public:
    virtual ~EventPump() = default;
    // Runs the events that are pending now and returns; never waits for new ones.
    // Nothing to run in a program without a window.
    virtual void RunPending() = 0;
};

} // namespace zefra
