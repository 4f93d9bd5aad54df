// The real GTK window in-process: controls where the design puts them, the radio
// group, the disabled button, and the layout rule after a real resize.
#include "app/main_window.h"
#include "backends/linux/gtk_gui_host.h"
#include "backends/system_ports.h"
#include "gui/gui_test_support.h"
#include "state/app_context.h"
#include "state/globals.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <string>
#include <vector>
#include <webkit/webkit.h>

namespace zefra {
namespace {

using linux_backend::GtkGuiHost;

using testing::RunUntil;

class GtkWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()) << "no display"; }

    void SetUp() override {
        ASSERT_TRUE(host.Initialise());
        MainWindowEvents events;
        events.radioClicked = [](int mode) { OnRadioClicked(mode); };
        events.resized = [this] { OnMainWindowResized(app); };
        host.LoadMainWindow(events);
        ASSERT_TRUE(
            RunUntil([&] { return gtk_widget_get_width(host.Widget(Control::Edit1)) > 0; }));
    }

    GtkGuiHost host;
    AppContext app{host,
                   HttpPorts{SystemInternetApi(), SystemEventPump()},
                   SystemWindowSystem(),
                   SystemCodePage(),
                   SystemDesBlock(),
                   SystemSignatureCheck()};

    // A control's allocated box, relative to the container it was placed in.
    graphene_rect_t Box(Control control) {
        GtkWidget* widget = host.Widget(control);
        graphene_rect_t bounds;
        EXPECT_TRUE(gtk_widget_compute_bounds(widget, gtk_widget_get_parent(widget), &bounds));
        return bounds;
    }
};

TEST_F(GtkWindowTest, PlacesEveryControlAsDesigned) {
    struct Expected {
        Control control;
        int left, top, width, height;
    };
    const Expected design[] = {
        {Control::Browser1, 1, 1, 870, 424}, {Control::GroupBox1, 10, 440, 872, 80},
        {Control::Edit1, 11, 19, 616, 32},   {Control::Button1, 643, 16, 64, 36},
        {Control::Button2, 719, 16, 64, 36}, {Control::Button3, 795, 16, 64, 36},
        {Control::Radio1, 10, 56, 72, 16},   {Control::Radio2, 80, 56, 72, 16},
        {Control::Radio3, 152, 56, 72, 16},  {Control::Radio4, 224, 56, 72, 16},
    };
    for (const auto& d : design) {
        const graphene_rect_t box = Box(d.control);
        SCOPED_TRACE(static_cast<int>(d.control));
        EXPECT_EQ(static_cast<int>(box.origin.x), d.left);
        EXPECT_EQ(static_cast<int>(box.origin.y), d.top);
        EXPECT_EQ(static_cast<int>(box.size.width), d.width);
        EXPECT_EQ(static_cast<int>(box.size.height), d.height);
    }
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(host.Widget(Control::MainWindow))),
                 "Zefra1.0-免费无广告");
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(host.Widget(Control::Button1))), "播放");
}

TEST_F(GtkWindowTest, TheRadioButtonsAreOneGroupAndTheDownloadButtonIsDisabled) {
    auto active = [&](Control c) {
        return gtk_check_button_get_active(GTK_CHECK_BUTTON(host.Widget(c)));
    };
    EXPECT_TRUE(active(Control::Radio1));
    gtk_widget_activate(host.Widget(Control::Radio3));
    EXPECT_TRUE(active(Control::Radio3));
    EXPECT_FALSE(active(Control::Radio1));
    EXPECT_EQ(g_PlayMode, 3);
    EXPECT_FALSE(gtk_widget_is_sensitive(host.Widget(Control::Button3)));
    EXPECT_TRUE(gtk_widget_is_sensitive(host.Widget(Control::Button1)));
}

TEST_F(GtkWindowTest, AResizeRunsTheLayoutRule) {
    gtk_window_maximize(GTK_WINDOW(host.Widget(Control::MainWindow)));
    ASSERT_TRUE(RunUntil(
        [&] { return host.ReadControlProperty(Control::MainWindow, Property::Width) > 900; }));
    ASSERT_TRUE(RunUntil([&] {
        return static_cast<int>(Box(Control::Browser1).size.width) ==
               host.ReadControlProperty(Control::MainWindow, Property::Width) - 8;
    }));
    const int width = host.ReadControlProperty(Control::MainWindow, Property::Width);
    const int height = host.ReadControlProperty(Control::MainWindow, Property::Height);
    EXPECT_EQ(static_cast<int>(Box(Control::Browser1).size.height), height - 130);
    const graphene_rect_t group = Box(Control::GroupBox1);
    EXPECT_EQ(static_cast<int>(group.origin.x), (width - 872) / 2);
    EXPECT_EQ(static_cast<int>(group.origin.y), 1 + (height - 130) + 5);
    EXPECT_EQ(static_cast<int>(group.size.width), 872);
}

// Full screen from a maximised window: the page fills the screen with the group box
// hidden, and leaving brings back the maximised window with the layout rule's values.
TEST_F(GtkWindowTest, FullScreenReturnsToTheMaximisedLayout) {
    GtkWindow* window = GTK_WINDOW(host.Widget(Control::MainWindow));
    gtk_window_maximize(window);
    ASSERT_TRUE(RunUntil([&] { return gtk_window_is_maximized(window); }));
    ASSERT_TRUE(RunUntil([&] {
        return static_cast<int>(Box(Control::Browser1).size.width) ==
               host.ReadControlProperty(Control::MainWindow, Property::Width) - 8;
    }));
    const int width = host.ReadControlProperty(Control::MainWindow, Property::Width);
    const int height = host.ReadControlProperty(Control::MainWindow, Property::Height);

    host.ToggleFullScreen();
    ASSERT_TRUE(RunUntil([&] { return gtk_window_is_fullscreen(window); }));
    ASSERT_TRUE(RunUntil([&] {
        const graphene_rect_t page = Box(Control::Browser1);
        return static_cast<int>(page.size.width) ==
                   host.ReadControlProperty(Control::MainWindow, Property::Width) &&
               static_cast<int>(page.size.height) ==
                   host.ReadControlProperty(Control::MainWindow, Property::Height) &&
               page.origin.x == 0 && page.origin.y == 0;
    }));
    EXPECT_FALSE(gtk_widget_get_visible(host.Widget(Control::GroupBox1)));

    host.ToggleFullScreen();
    ASSERT_TRUE(RunUntil([&] {
        return !gtk_window_is_fullscreen(window) &&
               host.ReadControlProperty(Control::MainWindow, Property::Width) == width &&
               host.ReadControlProperty(Control::MainWindow, Property::Height) == height &&
               static_cast<int>(Box(Control::Browser1).size.width) == width - 8;
    }));
    EXPECT_TRUE(gtk_window_is_maximized(window));
    EXPECT_TRUE(gtk_widget_get_visible(host.Widget(Control::GroupBox1)));
    EXPECT_EQ(host.ReadControlProperty(Control::MainWindow, Property::Height), height);
    const graphene_rect_t page = Box(Control::Browser1);
    EXPECT_EQ(static_cast<int>(page.origin.x), 1);
    EXPECT_EQ(static_cast<int>(page.size.height), height - 130);
    EXPECT_EQ(static_cast<int>(Box(Control::GroupBox1).origin.y), 1 + (height - 130) + 5);
}

// From the design layout and back: exactly the design's places, not the layout rule's
// values for that window size.
TEST_F(GtkWindowTest, FullScreenReturnsToTheDesignLayout) {
    GtkWindow* window = GTK_WINDOW(host.Widget(Control::MainWindow));
    const int width = host.ReadControlProperty(Control::MainWindow, Property::Width);
    host.ToggleFullScreen();
    ASSERT_TRUE(RunUntil([&] {
        return gtk_window_is_fullscreen(window) &&
               host.ReadControlProperty(Control::MainWindow, Property::Width) != width;
    }));
    host.ToggleFullScreen();
    ASSERT_TRUE(RunUntil([&] {
        return !gtk_window_is_fullscreen(window) &&
               host.ReadControlProperty(Control::MainWindow, Property::Width) == width &&
               static_cast<int>(Box(Control::Browser1).size.width) == 870;
    }));
    const graphene_rect_t page = Box(Control::Browser1);
    const graphene_rect_t group = Box(Control::GroupBox1);
    EXPECT_EQ(static_cast<int>(page.origin.x), 1);
    EXPECT_EQ(static_cast<int>(page.size.height), 424);
    EXPECT_EQ(static_cast<int>(group.origin.x), 10);
    EXPECT_EQ(static_cast<int>(group.origin.y), 440);
    EXPECT_EQ(host.ReadControlProperty(Control::Browser1, Property::Height), 424);
}

// The window and its timer around the start: the created event runs before the window
// shows (its first frame must not hold up the work that the event starts), a long one
// does not keep it hidden, and a finished page load ticks the poll timer at once.
class GtkWindowStartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()) << "no display"; }
    void SetUp() override { ASSERT_TRUE(host.Initialise()); }

    bool Shown() { return gtk_widget_get_mapped(host.Widget(Control::MainWindow)); }
    void Load(const char* html) {
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(host.Widget(Control::Browser1)), html,
                                  "http://zefra.test/");
    }

    GtkGuiHost host;
    MainWindowEvents events;
};

TEST_F(GtkWindowStartTest, TheWindowShowsOnceTheCreatedEventHasRun) {
    bool shownDuringCreated = true;
    events.created = [&] { shownDuringCreated = Shown(); };
    host.LoadMainWindow(events);
    ASSERT_TRUE(RunUntil([&] { return Shown(); }));
    EXPECT_FALSE(shownDuringCreated);
}

TEST_F(GtkWindowStartTest, ACreatedEventThatWaitsShowsTheWindowMeanwhile) {
    bool shownWhileWaiting = false;
    events.created = [&] { shownWhileWaiting = RunUntil([&] { return Shown(); }, 3000); };
    host.LoadMainWindow(events);
    ASSERT_TRUE(RunUntil([&] { return Shown(); }));
    EXPECT_TRUE(shownWhileWaiting);
}

TEST_F(GtkWindowStartTest, AFinishedLoadTicksTheRunningPollTimerOnceAtATime) {
    int ticks = 0;
    int depth = 0;
    int deepest = 0;
    bool nestedLoaded = false;
    events.pollTimer = [&] {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        if (ticks == 1) {
            // A tick that waits for another load: that load's end ticks nothing anew.
            Load("<p>second</p>");
            nestedLoaded = RunUntil([&] {
                return !webkit_web_view_is_loading(WEBKIT_WEB_VIEW(host.Widget(Control::Browser1)));
            });
            RunUntil([] { return false; }, 200);
        }
        --depth;
    };
    host.LoadMainWindow(events);
    ASSERT_TRUE(RunUntil([&] { return Shown(); }));
    host.WriteControlProperty(Control::Timer1, Property::Period, 60000);
    Load("<p>first</p>");
    ASSERT_TRUE(RunUntil([&] { return ticks == 1 && depth == 0; }, 5000));
    EXPECT_TRUE(nestedLoaded);
    EXPECT_EQ(deepest, 1);

    // A stopped timer does not tick.
    host.WriteControlProperty(Control::Timer1, Property::Period, 0);
    Load("<p>third</p>");
    RunUntil([] { return false; }, 500);
    EXPECT_EQ(ticks, 1);
}

TEST_F(GtkWindowStartTest, OnlyAPlayThatLastsShowsTheBusyPointer) {
    int lastsMs = 0;
    std::vector<std::string> pointers; // the window's pointer as each play ends
    GtkWidget* window = nullptr;
    events.playClicked = [&] {
        RunUntil([] { return false; }, lastsMs);
        GdkCursor* cursor = gtk_widget_get_cursor(window);
        const char* name = cursor != nullptr ? gdk_cursor_get_name(cursor) : nullptr;
        pointers.emplace_back(name != nullptr ? name : "");
    };
    host.LoadMainWindow(events);
    window = host.Widget(Control::MainWindow);
    ASSERT_TRUE(RunUntil([&] { return Shown(); }));
    g_signal_emit_by_name(host.Widget(Control::Button1), "clicked");
    lastsMs = 400;
    g_signal_emit_by_name(host.Widget(Control::Button1), "clicked");
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(pointers, (std::vector<std::string>{"", "wait"}));
    EXPECT_EQ(gtk_widget_get_cursor(window), nullptr);
}

} // namespace
} // namespace zefra
