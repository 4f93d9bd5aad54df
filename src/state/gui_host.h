// The GUI host: builds the main window from its design, delivers its events on the
// GUI thread and offers the services the handlers use. Controls are named by their
// design names; texts are GBK.
#pragma once

#include "page/window_system.h"
#include "text/text.h"

#include <functional>

namespace zefra {

enum class Control {
    MainWindow, // zefrawindows
    Timer1,     // 时钟1
    Browser1,   // 互联网浏览器1
    GroupBox1,  // 分组框1
    Edit1,      // 编辑框1
    Button1,    // 按钮1 "播放"
    Button2,    // 按钮2 "BT上传"
    Button3,    // 按钮3 "下载", disabled
    Radio1,     // 单选框1 "稳定版"
    Radio2,     // 单选框2 "燃烧版"
    Radio3,     // 单选框3 "高速版"
    Radio4,     // 单选框4 "拖动版"
};

enum class Property { Left, Top, Width, Height, Text, Period };

// The handlers that the host runs for the main window's events.
struct MainWindowEvents {
    std::function<void()> created;
    std::function<void()> resized;
    std::function<void()> playClicked;
    std::function<void()> uploadClicked;
    std::function<void(int mode)> radioClicked; // 1 to 4
    std::function<void()> pollTimer;
};

class GuiHost {
public:
    virtual ~GuiHost() = default;

    virtual bool Initialise() = 0;
    // Creates the window and its controls as designed; raises the created event once.
    virtual void LoadMainWindow(const MainWindowEvents& events) = 0;
    // Delivers events until the main window is closed; returns the exit code.
    virtual int RunMessageLoop() = 0;
    // The routine runs exactly once when the program ends, whichever way it ends.
    virtual void RegisterShutdownRoutine(std::function<void()> routine) = 0;
    // Runs the shutdown routine and ends the process with `exitCode`. Callers return
    // right after it, for hosts (test doubles) where it does return.
    virtual void EndProgram(int exitCode) = 0;

    virtual int ReadControlProperty(Control control, Property property) = 0;
    virtual Text ReadControlText(Control control) = 0;
    virtual void WriteControlProperty(Control control, Property property, int value) = 0;
    // A modal box (caption "信息：", one OK button) that returns when dismissed.
    virtual void ShowMessage(const Text& text) = 0;
    virtual WindowHandle GetWindowHandle(Control control) = 0;
    virtual void NavigateBrowser(Control browser, const Text& address) = 0;
    virtual void OpenInDefaultBrowser(const Text& address) = 0;
};

} // namespace zefra
