// The GUI host on Win32: the main window and its controls as plain user32 windows.
// Sizes and positions are design pixels; the program declares no DPI awareness, so
// the system scales the window on a screen above 96 DPI.
#pragma once

#include "backends/windows/browser_control_host.h"
#include "state/control_geometry.h"
#include "state/gui_host.h"
#include "state/shutdown_once.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

struct HWND__;
struct HFONT__;

namespace zefra::windows_backend {

class Win32GuiHost final : public GuiHost {
public:
    // `browserFactory` makes the browser control's object (tests hand in one that fails).
    explicit Win32GuiHost(BrowserFactory browserFactory = &CreateSystemBrowser);
    ~Win32GuiHost() override;
    Win32GuiHost(const Win32GuiHost&) = delete;
    Win32GuiHost& operator=(const Win32GuiHost&) = delete;

    bool Initialise() override;
    void LoadMainWindow(const MainWindowEvents& events) override;
    int RunMessageLoop() override;
    void RegisterShutdownRoutine(std::function<void()> routine) override;
    void EndProgram(int exitCode) override;
    int ReadControlProperty(Control control, Property property) override;
    Text ReadControlText(Control control) override;
    void WriteControlProperty(Control control, Property property, int value) override;
    void ShowMessage(const Text& text) override;
    WindowHandle GetWindowHandle(Control control) override;
    void NavigateBrowser(Control browser, const Text& address) override;
    void OpenInDefaultBrowser(const Text& address) override;

    // The window of a control; null for the timer and before LoadMainWindow.
    HWND__* Window(Control control) const;
    // The browser control in 互联网浏览器1's place; null where it could not be made, and
    // the place stays empty.
    BrowserControlHost* Browser() const { return browser_.get(); }

private:
    friend struct WindowProcedures;

    using Geometry = ControlGeometry;
    struct FontDeleter {
        void operator()(HFONT__* font) const;
    };

    void BuildWindow();
    HWND__* AddControl(Control control, HWND__* parent, const wchar_t* windowClass,
                       const wchar_t* text, unsigned long style, unsigned long exStyle,
                       Geometry geometry);
    void OnCommand(int id, int code);
    void OnSize(int width, int height);
    void OnPollTimer();
    void OnTerminateRequest();
    void PressPlay();
    // Runs a handler of the core, counting how deep handlers are nested.
    void Deliver(const std::function<void()>& handler) noexcept;
    void SetBusy(bool busy);
    void StartTimer();
    void ForgetWindows();

    MainWindowEvents events_;
    BrowserFactory browserFactory_;
    std::unique_ptr<BrowserControlHost> browser_;
    std::map<Control, HWND__*> windows_;
    std::map<Control, Geometry> geometry_;
    HWND__* main_ = nullptr;
    HWND__* savedFocus_ = nullptr;
    std::unique_ptr<HFONT__, FontDeleter> font_;
    // The group box's and the edit box's own window procedures, which ours call on.
    std::intptr_t groupProc_ = 0;
    std::intptr_t editProc_ = 0;
    ShutdownOnce shutdown_;
    bool oleInitialised_ = false;
    bool browserMissing_ = false;
    bool destroying_ = false;
    bool shown_ = false;
    bool polling_ = false;
    int period_ = 0;
    int busy_ = 0;
    int handlerDepth_ = 0;
    int checkedMode_ = 1;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
};

} // namespace zefra::windows_backend
