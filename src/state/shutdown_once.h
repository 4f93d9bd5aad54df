// The shutdown routine as a GUI host keeps it: registered once, run at most once
// however the program ends (the loop ends, EndProgram, a signal).
#pragma once

#include <cstdio>
#include <functional>
#include <utility>

namespace zefra {

class ShutdownOnce {
public:
    void Register(std::function<void()> routine) { routine_ = std::move(routine); }

    // Runs the routine unless it has run; says so on standard error, which the tests read.
    void Run() {
        if (ran_) {
            return;
        }
        ran_ = true;
        std::fprintf(stderr, "zefra: shutting down\n");
        if (routine_) {
            routine_();
        }
    }

private:
    std::function<void()> routine_;
    bool ran_ = false;
};

} // namespace zefra
