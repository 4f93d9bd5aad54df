// Every port of the program as a fake, wired into an AppContext, with the globals
// reset around each test: the browser window 5 holds the document window 6.
#pragma once

#include "app/startup.h"
#include "fakes/fake_gui_host.h"
#include "fakes/fake_ports.h"
#include "state/globals.h"

#include <gtest/gtest.h>

namespace zefra::fakes {

class FakeAppTest : public ::testing::Test, protected FakePorts {
protected:
    FakeGuiHost gui;
    AppContext app = ContextFor(gui);

    void SetUp() override {
        ShutdownRoutine();
        // The suite does not depend on the build's key: the tests that want one set it.
        app.configPublicKey.clear();
        g_PlayMode = 0;
        g_Document = std::make_unique<PageDocument>(windows);
        gui.browserWindow = 5;
        windows.windows[5] = {"Browser", {6}, true};
        windows.windows[6] = {"DocumentWindow", {}, true};
    }
    void TearDown() override { ShutdownRoutine(); }
};

} // namespace zefra::fakes
