// The GUI host on Win32: the main window and its controls as plain user32 windows.
// Sizes and positions are design pixels; the program declares no DPI awareness, so
// the system scales the window on a screen above 96 DPI.
#pragma once

#include "backends/windows/browser_control_host.h"
#include "backends/windows/recent_links_box.h"
#include "state/control_geometry.h"
#include "state/gui_host.h"
#include "state/shutdown_once.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

struct HWND__;
struct HFONT__;
struct tagMSG;
struct tagWINDOWPLACEMENT;
struct tagMONITORINFO;
struct tagRECT;

namespace zefra::windows_backend {

struct HostOptions {
    // The recent links' file: by default Zefra\recent-links.txt in the user's roaming
    // application-data folder; an empty path keeps them in memory.
    std::optional<std::filesystem::path> recentLinksFile;
};

// The default recent links' file; empty where the system names no such folder.
std::filesystem::path DefaultRecentLinksFile();

class Win32GuiHost final : public GuiHost {
public:
    // `browserFactory` makes the browser control's object (tests hand in one that fails).
    explicit Win32GuiHost(BrowserFactory browserFactory = &CreateSystemBrowser,
                          HostOptions options = {});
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
    // The link box's recent links; null before LoadMainWindow.
    RecentLinksBox* LinkBox() const { return linkBox_.get(); }

    // F11: the page alone fills the monitor (a borderless window, the group box hidden),
    // or the window comes back with its earlier placement, frame and layout.
    void ToggleFullScreen();
    bool IsFullScreen() const { return fullScreen_; }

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
    // Keys of the whole window, taken before the focused control or the page sees them:
    // F11, and Escape while full screen. True when taken.
    bool TakeWindowKey(const tagMSG& message);
    void EnterFullScreen();
    // The monitor nearest the main window, and the main window on top over `area`.
    bool MonitorOfWindow(tagMONITORINFO& monitor) const;
    void CoverMonitor(const tagRECT& area, unsigned extraFlags);
    // See kLateAnswerMs.
    void ReclaimMonitorIfMoved();
    bool FillsMonitor() const;
    void FillMonitor();
    void LeaveFullScreen();
    // While the page fills the window the browser's place takes the whole client area and
    // the group box is hidden; the core's placements go on being recorded.
    void SetPageFillsWindow(bool fill);
    // Puts a control where the core last placed it, or the page over the whole window.
    void ApplyGeometry(Control control);
    // Where the focus goes when the main window gets it.
    HWND__* FocusTarget() const;
    HWND__* PageWindow() const;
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
    HostOptions options_;
    std::unique_ptr<BrowserControlHost> browser_;
    std::unique_ptr<RecentLinksBox> linkBox_;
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
    // Inside the link box's WM_SETTEXT: a text put in as a whole, not typed.
    bool settingLinkText_ = false;
    bool fullScreen_ = false;
    // Between leaving full screen and the earlier layout being put back.
    bool restoring_ = false;
    // What full screen changes, as it was before: the placement, the frame, the focus,
    // the client size and the layout rule's placements for it.
    std::unique_ptr<tagWINDOWPLACEMENT> placement_;
    std::intptr_t frameStyle_ = 0;
    HWND__* focusBeforeFullScreen_ = nullptr;
    int clientWidthBefore_ = 0;
    int clientHeightBefore_ = 0;
    std::map<Control, Geometry> layoutBefore_;
    // Since full screen last began: until when a window manager's late answer is
    // undone, and how often it was.
    std::uint64_t reclaimUntil_ = 0;
    int monitorReclaims_ = 0;
    int period_ = 0;
    int busy_ = 0;
    int handlerDepth_ = 0;
    int checkedMode_ = 1;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
};

} // namespace zefra::windows_backend
