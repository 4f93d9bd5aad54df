// A GUI host that keeps control properties in memory and records what the handlers
// ask of it.
#pragma once

#include "state/gui_host.h"

#include <map>
#include <string>
#include <vector>

namespace zefra::fakes {

class FakeGuiHost final : public GuiHost {
public:
    std::vector<std::string> calls;
    std::map<std::pair<Control, Property>, int> properties{
        {{Control::MainWindow, Property::Width}, 900},
        {{Control::MainWindow, Property::Height}, 567},
        {{Control::Browser1, Property::Left}, 1},
        {{Control::Browser1, Property::Top}, 1},
        {{Control::Browser1, Property::Width}, 870},
        {{Control::Browser1, Property::Height}, 424},
        {{Control::GroupBox1, Property::Left}, 10},
        {{Control::GroupBox1, Property::Top}, 440},
        {{Control::GroupBox1, Property::Width}, 872},
        {{Control::GroupBox1, Property::Height}, 80},
        {{Control::Timer1, Property::Period}, 0},
    };
    Text editText;
    WindowHandle browserWindow = 1;
    int endedWith = -1;
    std::function<void()> shutdown;
    std::function<void(const Text&)> onMessage;

    bool Initialise() override { return true; }
    void LoadMainWindow(const MainWindowEvents& events) override {
        calls.push_back("load window");
        if (events.created) {
            events.created();
        }
    }
    int RunMessageLoop() override {
        calls.push_back("message loop");
        return 0;
    }
    void RegisterShutdownRoutine(std::function<void()> routine) override {
        shutdown = std::move(routine);
    }
    void EndProgram(int exitCode) override {
        calls.push_back("end " + std::to_string(exitCode));
        endedWith = exitCode;
        if (shutdown) {
            shutdown();
        }
    }
    int ReadControlProperty(Control control, Property property) override {
        return properties[{control, property}];
    }
    Text ReadControlText(Control) override { return editText; }
    void WriteControlProperty(Control control, Property property, int value) override {
        if (control == Control::Timer1) {
            calls.push_back("timer " + std::to_string(value));
        }
        properties[{control, property}] = value;
    }
    void ShowMessage(const Text& text) override {
        calls.push_back("message " + text);
        if (onMessage) {
            onMessage(text);
        }
    }
    WindowHandle GetWindowHandle(Control control) override {
        return control == Control::Browser1 ? browserWindow : kNoWindow;
    }
    void NavigateBrowser(Control, const Text& address) override {
        calls.push_back("navigate " + address);
    }
    void OpenInDefaultBrowser(const Text& address) override { calls.push_back("open " + address); }
};

} // namespace zefra::fakes
