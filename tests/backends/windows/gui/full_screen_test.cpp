// Full screen on the real Win32 window under Wine, through the host's own message loop:
// F11 in the link box or in the page makes the window a borderless one over its monitor
// with the page filling it and the group box hidden, while the layout rule goes on
// placing the controls; Escape or F11 brings back the earlier placement (design size or
// maximised), frame and layout. The browser control's reports of its FullScreen and
// TheaterMode properties are followed the same way.
#include "app/main_window.h"
#include "backends/windows/com_ptr.h"
#include "backends/windows/win32_gui_host.h"
#include "fakes/fake_ports.h"
#include "state/app_context.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>
#include <windows.h>
// After windows.h, which it needs.
#include <exdisp.h>
// Last: it brings windows.h, whose GetObject macro would rename the fakes' member.
#include "backends/windows/gui/window_test_support.h"

namespace zefra {
namespace {

using testing::HoldsFor;
using testing::PostKey;
using testing::PumpUntil;
using testing::RunSteps;
using windows_backend::ComPtr;
using windows_backend::Win32GuiHost;

// How long full screen must have stood before the key that leaves it: longer than the
// window manager takes to answer what entering it asked.
constexpr ULONGLONG kSettleMs = 300;

bool operator==(const RECT& a, const RECT& b) {
    return EqualRect(&a, &b) != FALSE;
}

// How a rectangle reads in a failure.
std::string Show(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// What full screen changes and must bring back.
struct Layout {
    UINT showCmd = 0;
    RECT normal{}, frame{}, client{}, browser{}, group{};
    LONG_PTR style = 0;
    bool groupVisible = false;

    bool operator==(const Layout& o) const {
        return showCmd == o.showCmd && normal == o.normal && frame == o.frame &&
               client == o.client && browser == o.browser && group == o.group && style == o.style &&
               groupVisible == o.groupVisible;
    }
    friend std::ostream& operator<<(std::ostream& out, const Layout& l) {
        return out << "show " << l.showCmd << " normal " << Show(l.normal) << " frame "
                   << Show(l.frame) << " client " << Show(l.client) << " browser "
                   << Show(l.browser) << " group " << Show(l.group) << " style " << std::hex
                   << l.style << std::dec << (l.groupVisible ? " group shown" : " group hidden");
    }
};

class FullScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Initialise());
        MainWindowEvents events;
        events.resized = [this] { OnMainWindowResized(app); };
        host.LoadMainWindow(events);
        ASSERT_NE(Main(), nullptr);
        ASSERT_NE(host.Browser(), nullptr);
    }

    HWND Main() { return host.Window(Control::MainWindow); }

    // A control's box in its parent's client area.
    RECT Box(Control control) {
        const HWND window = host.Window(control);
        RECT box{};
        GetWindowRect(window, &box);
        MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&box), 2);
        return box;
    }

    Layout Now() {
        Layout l;
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(Main(), &placement);
        l.showCmd = placement.showCmd;
        l.normal = placement.rcNormalPosition;
        GetWindowRect(Main(), &l.frame);
        GetClientRect(Main(), &l.client);
        l.browser = Box(Control::Browser1);
        l.group = Box(Control::GroupBox1);
        l.style = GetWindowLongPtrW(Main(), GWL_STYLE);
        l.groupVisible = IsWindowVisible(host.Window(Control::GroupBox1)) != FALSE;
        return l;
    }

    RECT Monitor() {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        GetMonitorInfoW(MonitorFromWindow(Main(), MONITOR_DEFAULTTONEAREST), &info);
        return info.rcMonitor;
    }

    // The innermost window of the browser control: where its keys arrive.
    HWND Page() {
        HWND page = host.Window(Control::Browser1);
        while (const HWND inner = GetWindow(page, GW_CHILD)) {
            page = inner;
        }
        return page;
    }

    // The window covers its monitor without a frame, the page fills it, the group box
    // is hidden and the layout rule still placed 互联网浏览器1 for the new size.
    bool FullScreenShown(std::string& why) {
        const Layout l = Now();
        const RECT monitor = Monitor();
        const RECT whole{0, 0, monitor.right - monitor.left, monitor.bottom - monitor.top};
        why = "monitor " + Show(monitor) + "; " + ::testing::PrintToString(l);
        return host.IsFullScreen() && l.frame == monitor && l.client == whole &&
               l.browser == whole && !l.groupVisible && (l.style & WS_CAPTION) == 0 &&
               host.ReadControlProperty(Control::Browser1, Property::Width) == whole.right - 8 &&
               host.ReadControlProperty(Control::Browser1, Property::Height) == whole.bottom - 130;
    }

    // Under Wine the window manager takes a maximised window of a fixed frame back to its
    // normal size a moment later (Windows keeps it maximised): here the window gets a
    // sizing frame first, which full screen must then bring back too, and counts as
    // maximised once that has held for a moment.
    void Maximise() {
        SetWindowLongPtrW(Main(), GWL_STYLE, GetWindowLongPtrW(Main(), GWL_STYLE) | WS_THICKFRAME);
        SetWindowPos(Main(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        ShowWindow(Main(), SW_MAXIMIZE);
        ASSERT_TRUE(PumpUntil(HoldsFor(
            [&] {
                return IsZoomed(Main()) &&
                       Box(Control::Browser1).right ==
                           1 + host.ReadControlProperty(Control::MainWindow, Property::Width) - 8;
            },
            kSettleMs)));
    }

    fakes::FakePorts ports;
    Win32GuiHost host;
    AppContext app = ports.ContextFor(host);
};

enum class Where { LinkBox, Page };

struct KeyCase {
    const char* name;
    bool maximised;
    Where enterIn;
    WPARAM leaveKey;
};

class FullScreenKeys : public FullScreenTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(FullScreenKeys, F11FillsTheMonitorWithThePageAndTheKeyBringsTheWindowBack) {
    const KeyCase& c = GetParam();
    if (c.maximised) {
        Maximise();
    }
    const HWND target = c.enterIn == Where::LinkBox ? host.Window(Control::Edit1) : Page();
    SetFocus(target);
    ASSERT_EQ(GetFocus(), target);
    const Layout before = Now();
    std::string why;
    bool focusInPage = false;
    HWND focusAfter = nullptr;
    Layout after;

    const std::size_t done =
        RunSteps(Main(), [&] { host.RunMessageLoop(); },
                 {
                     [&] {
                         PostKey(target, VK_F11);
                         return true;
                     },
                     HoldsFor([&] { return FullScreenShown(why); }, kSettleMs),
                     [&] {
                         const HWND focus = GetFocus();
                         focusInPage =
                             focus != nullptr && (focus == host.Window(Control::Browser1) ||
                                                  IsChild(host.Window(Control::Browser1), focus));
                         PostKey(focus != nullptr ? focus : Main(), c.leaveKey);
                         return true;
                     },
                     [&] {
                         after = Now();
                         focusAfter = GetFocus();
                         return !host.IsFullScreen() && after == before;
                     },
                 });
    EXPECT_EQ(done, 4u) << why;
    EXPECT_TRUE(focusInPage);
    EXPECT_EQ(after, before);
    EXPECT_EQ(before.showCmd, static_cast<UINT>(c.maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL));
    EXPECT_EQ(focusAfter, target);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullScreenKeys,
    ::testing::Values(KeyCase{"DesignSizeLinkBoxEscape", false, Where::LinkBox, VK_ESCAPE},
                      KeyCase{"MaximisedLinkBoxF11", true, Where::LinkBox, VK_F11},
                      KeyCase{"DesignSizePageF11", false, Where::Page, VK_F11},
                      KeyCase{"MaximisedPageEscape", true, Where::Page, VK_ESCAPE}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// The browser control only reports its FullScreen and TheaterMode properties; the host
// makes the window full screen for them, and the property turned off or the user's Escape
// brings it back, with the property off.
struct ControlCase {
    const char* name;
    HRESULT (STDMETHODCALLTYPE IWebBrowser2::*put)(VARIANT_BOOL);
    HRESULT (STDMETHODCALLTYPE IWebBrowser2::*get)(VARIANT_BOOL*);
    bool turnedOff;
};

class ControlFullScreen : public FullScreenTest,
                          public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlFullScreen, TheControlsReportsAreFollowed) {
    const ControlCase& c = GetParam();
    const auto browser = ComPtr<IUnknown>::Share(host.Browser()->Object()).As<IWebBrowser2>();
    ASSERT_TRUE(browser);
    const Layout before = Now();
    std::string why;
    Layout after;
    VARIANT_BOOL on = VARIANT_TRUE;

    const std::size_t done =
        RunSteps(Main(), [&] { host.RunMessageLoop(); },
                 {
                     [&] { return (browser.get()->*c.put)(VARIANT_TRUE) == S_OK; },
                     HoldsFor([&] { return FullScreenShown(why); }, kSettleMs),
                     [&] {
                         if (c.turnedOff) {
                             (browser.get()->*c.put)(VARIANT_FALSE);
                         } else {
                             PostKey(GetFocus() != nullptr ? GetFocus() : Main(), VK_ESCAPE);
                         }
                         return true;
                     },
                     [&] {
                         after = Now();
                         (browser.get()->*c.get)(&on);
                         return !host.IsFullScreen() && after == before && on == VARIANT_FALSE;
                     },
                 });
    EXPECT_EQ(done, 4u) << why;
    EXPECT_EQ(after, before);
    EXPECT_EQ(on, VARIANT_FALSE);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControlFullScreen,
    ::testing::Values(ControlCase{"FullScreenTurnedOff", &IWebBrowser2::put_FullScreen,
                                  &IWebBrowser2::get_FullScreen, true},
                      ControlCase{"FullScreenLeftByEscape", &IWebBrowser2::put_FullScreen,
                                  &IWebBrowser2::get_FullScreen, false},
                      ControlCase{"TheatreModeTurnedOff", &IWebBrowser2::put_TheaterMode,
                                  &IWebBrowser2::get_TheaterMode, true},
                      ControlCase{"TheatreModeLeftByEscape", &IWebBrowser2::put_TheaterMode,
                                  &IWebBrowser2::get_TheaterMode, false}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace zefra
