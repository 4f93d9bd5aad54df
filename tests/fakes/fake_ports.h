// Every port but the GUI host's as a fake: for the tests of a real GUI host, and the
// base of the tests that fake the host too (fake_app.h).
#pragma once

#include "fakes/fake_platform.h"
#include "fakes/fake_window_system.h"
#include "fakes/recording_internet_api.h"
#include "state/app_context.h"

namespace zefra::fakes {

struct FakePorts {
    CallLog netLog;
    RecordingInternetApi net{netLog};
    RecordingEventPump events{netLog};
    FakeWindowSystem windows;
    FakeCodePage codePage;
    ToyDesBlock des;
    ToySignatureCheck signatures;

    AppContext ContextFor(GuiHost& gui) {
        return AppContext{gui, HttpPorts{net, events}, windows, codePage, des, signatures};
    }
};

} // namespace zefra::fakes
