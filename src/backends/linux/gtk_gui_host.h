// The GUI host on GTK 4 with a WebKitGTK web view as the browser control.
#pragma once

#include "backends/linux/webkit_engine.h"
#include "history/recent_links.h"
#include "state/control_geometry.h"
#include "state/gui_host.h"
#include "state/shutdown_once.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _GMainLoop GMainLoop;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _GdkSurface GdkSurface;
typedef struct _GtkListStore GtkListStore;

namespace zefra::linux_backend {

class GtkGuiHost final : public GuiHost {
public:
    explicit GtkGuiHost(EngineOptions options = {});
    ~GtkGuiHost() override;
    GtkGuiHost(const GtkGuiHost&) = delete;
    GtkGuiHost& operator=(const GtkGuiHost&) = delete;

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

    // The browser control's engine, once initialised; null before.
    WebEngine* Engine() const { return engine_.get(); }

    // For the program's own use and for tests.
    GtkWidget* Widget(Control control) const;
    // Ends the message loop as closing the window does.
    void Quit();
    // SIGINT and SIGTERM: ends the program promptly whatever it is doing.
    void Terminate();
    // F11: the page alone fills the screen, or the window comes back as it was.
    void ToggleFullScreen();
    bool IsFullScreen() const { return pageFillsWindow_; }

private:
    using Geometry = ControlGeometry;
    // Marks the window busy (pointer) while a long handler runs, once it has run for a
    // moment (kBusyPointerDelayMs): a quick play shows no busy pointer.
    void SetBusy(bool busy);
    void BuildWindow();
    // Presents the main window, once.
    void ShowWindow();
    // The poll timer's event, soon, if the timer runs.
    void TickTimerSoon();
    void RunPollTimer();
    void Place(Control control, GtkWidget* parent, Geometry geometry);
    void OnSurfaceLayout(int width, int height);
    // Puts a control where the core last placed it; while the page fills the window the
    // browser takes the whole window and the group box is hidden instead.
    void ApplyGeometry(Control control);
    // Full screen: the page fills the window, the group box is hidden, the core's
    // placements are kept and applied on the way back.
    void SetPageFillsWindow(bool fill);
    void LeaveFullScreen();
    void ConnectFullScreen();
    // The link box offers the links played before (a completion popup, also on Down).
    void ConnectRecentLinks();
    void ShowRecentLinks();
    // The ad filter's box and count, beside the variants; the choice is remembered.
    void ConnectFilter(GtkWidget* group);
    void ShowFilterStatus();
    // Before a play: the page's process has read its lists, or the user is told why not.
    void WaitForFilters();
    static void OnLayout(GdkSurface* surface, int width, int height, void* self);

    EngineOptions options_;
    MainWindowEvents events_;
    std::map<Control, GtkWidget*> widgets_;
    std::map<Control, Geometry> geometry_;
    GtkWidget* window_ = nullptr;
    std::unique_ptr<WebEngine> engine_; // from Initialise on
    GMainLoop* loop_ = nullptr;
    ShutdownOnce shutdown_;
    unsigned timerSource_ = 0;
    unsigned showTimeout_ = 0;
    unsigned earlyTick_ = 0;
    unsigned busyPointer_ = 0;
    bool pollRunning_ = false;
    bool shown_ = false;
    int period_ = 0;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    unsigned signalSources_[2] = {0, 0};
    bool pageFillsWindow_ = false;
    // The page asked for full screen (a player's button): the engine leaves it.
    bool pageAskedFullScreen_ = false;
    // The window's size and the layout before full screen, put back when the window
    // returns to that size (see OnSurfaceLayout).
    struct Layout {
        int width = 0;
        int height = 0;
        std::map<Control, Geometry> controls;
    };
    Layout beforeFullScreen_;
    bool leftFullScreen_ = false;
    std::unique_ptr<RecentLinks> recentLinks_; // from LoadMainWindow on
    GtkListStore* recentModel_ = nullptr;      // the links, then the entry that clears them
    GtkWidget* filterBox_ = nullptr;
    GtkWidget* filterCount_ = nullptr;
    std::string listProblems_; // lists refused or missing, told beside the box
    bool filterWaitTold_ = false;
};

} // namespace zefra::linux_backend
