// The real Win32 window in-process, under Wine on a display of its own: controls where
// the design puts them, the radio group, the disabled button, Enter and the message box
// through the host's own message loop, the poll timer, the layout rule after a real
// maximise, the created event, and the shutdown routine however the program ends.
#include "app/main_window.h"
#include "backends/windows/win32_gui_host.h"
#include "fakes/fake_ports.h"
#include "state/app_context.h"
#include "state/globals.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>
// Last: it brings windows.h, whose GetObject macro would rename the fakes' member.
#include "backends/windows/gui/window_test_support.h"

namespace zefra {
namespace {

using testing::ClassOf;
using testing::PumpFor;
using testing::PumpUntil;
using testing::TextOf;
using windows_backend::Win32GuiHost;

// The message box is found by this title from another thread.
constexpr wchar_t kCaption[] = L"信息：";

HCURSOR WaitCursor() {
    // A system cursor loaded with no instance is a shared handle, so comparing it with GetCursor()
    // tells whether the wait cursor is up.
    return LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT));
}

class Win32WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // g_PlayMode is a global that outlives each test, so it is reset before the window loads.
        g_PlayMode = 1;
        ASSERT_TRUE(host.Initialise());
        MainWindowEvents events;
        events.created = [this] {
            ++created;
            // Records whether the window was already visible when the created event ran.
            createdWhileShowing = IsWindowVisible(Window(Control::MainWindow)) != FALSE;
            if (onCreated) {
                onCreated();
            }
        };
        // The real layout rule is wired in, so the maximise test sees the controls it moves.
        events.resized = [this] { OnMainWindowResized(app); };
        events.playClicked = [this] {
            ++plays;
            // Records whether the wait cursor was up while the play event ran.
            waitCursorDuringPlay = GetCursor() == WaitCursor();
            if (onPlay) {
                onPlay();
            }
        };
        events.uploadClicked = [this] { ++uploads; };
        events.radioClicked = [this](int mode) {
            radioModes.push_back(mode);
            // The real radio handler runs after recording; the radio test checks its effect
            // through g_PlayMode.
            OnRadioClicked(mode);
        };
        events.pollTimer = [this] {
            if (onPoll) {
                onPoll();
            }
        };
        host.LoadMainWindow(events);
        ASSERT_NE(Window(Control::MainWindow), nullptr);
    }

    HWND Window(Control control) { return host.Window(control); }

    // A control's box in its parent's client area.
    RECT Box(Control control) {
        const HWND window = Window(control);
        RECT box{};
        GetWindowRect(window, &box);
        MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&box), 2);
        return box;
    }

    bool Checked(Control radio) {
        return SendMessageW(Window(radio), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }

    fakes::FakePorts ports;
    Win32GuiHost host;
    AppContext app = ports.ContextFor(host);

    int created = 0;
    bool createdWhileShowing = false;
    int plays = 0;
    bool waitCursorDuringPlay = false;
    int uploads = 0;
    std::vector<int> radioModes;
    std::function<void()> onCreated;
    std::function<void()> onPlay;
    std::function<void()> onPoll;
};

TEST_F(Win32WindowTest, PlacesEveryControlAsDesigned) {
    const HWND main = Window(Control::MainWindow);
    EXPECT_EQ(ClassOf(main), L"zefrawindows");
    EXPECT_EQ(TextOf(main), L"Zefra1.0-免费无广告");
    RECT client;
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, 900);
    EXPECT_EQ(client.bottom, 567);
    RECT frame;
    GetWindowRect(main, &frame);
    // The frame is centred on the screen with integer division. Centring with the frame size gives
    // 900 by 567 for the client, and the window has no sizing frame.
    EXPECT_EQ(frame.left, (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2);
    EXPECT_EQ(frame.top, (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2);
    const LONG_PTR style = GetWindowLongPtrW(main, GWL_STYLE);
    for (const LONG_PTR wanted : {WS_CAPTION, WS_SYSMENU, WS_MINIMIZEBOX, WS_MAXIMIZEBOX}) {
        EXPECT_EQ(style & wanted, wanted);
    }
    EXPECT_EQ(style & WS_THICKFRAME, 0);

    struct Expected {
        Control control;
        int left, top, width, height;
        Control parent;
    };
    // Boxes are in the parent's client area, so the controls inside the group box are placed
    // relative to it.
    const Expected design[] = {
        {Control::Browser1, 1, 1, 870, 424, Control::MainWindow},
        {Control::GroupBox1, 10, 440, 872, 80, Control::MainWindow},
        {Control::Edit1, 11, 19, 616, 32, Control::GroupBox1},
        {Control::Button1, 643, 16, 64, 36, Control::GroupBox1},
        {Control::Button2, 719, 16, 64, 36, Control::GroupBox1},
        {Control::Button3, 795, 16, 64, 36, Control::GroupBox1},
        {Control::Radio1, 10, 56, 72, 16, Control::GroupBox1},
        {Control::Radio2, 80, 56, 72, 16, Control::GroupBox1},
        {Control::Radio3, 152, 56, 72, 16, Control::GroupBox1},
        {Control::Radio4, 224, 56, 72, 16, Control::GroupBox1},
    };
    for (const auto& d : design) {
        SCOPED_TRACE(static_cast<int>(d.control));
        ASSERT_NE(Window(d.control), nullptr);
        EXPECT_EQ(GetParent(Window(d.control)), Window(d.parent));
        const RECT box = Box(d.control);
        EXPECT_EQ(box.left, d.left);
        EXPECT_EQ(box.top, d.top);
        EXPECT_EQ(box.right - box.left, d.width);
        EXPECT_EQ(box.bottom - box.top, d.height);
        // The property reads must agree with where the windows really are.
        EXPECT_EQ(host.ReadControlProperty(d.control, Property::Left), d.left);
        EXPECT_EQ(host.ReadControlProperty(d.control, Property::Top), d.top);
        EXPECT_EQ(host.ReadControlProperty(d.control, Property::Width), d.width);
        EXPECT_EQ(host.ReadControlProperty(d.control, Property::Height), d.height);
    }
    EXPECT_EQ(host.ReadControlProperty(Control::MainWindow, Property::Width), 900);
    EXPECT_EQ(host.ReadControlProperty(Control::MainWindow, Property::Height), 567);
    EXPECT_EQ(GetWindowLongPtrW(Window(Control::GroupBox1), GWL_STYLE) & BS_TYPEMASK, BS_GROUPBOX);
    // The browser is a real control, not a Static placeholder.
    EXPECT_NE(ClassOf(Window(Control::Browser1)), L"Static");
    EXPECT_EQ(TextOf(Window(Control::Button1)), L"播放");
    EXPECT_EQ(TextOf(Window(Control::Button2)), L"BT上传");
    EXPECT_EQ(TextOf(Window(Control::Radio4)), L"拖动版");
    EXPECT_EQ(host.GetWindowHandle(Control::Browser1),
              reinterpret_cast<WindowHandle>(Window(Control::Browser1)));
}

TEST_F(Win32WindowTest, TheRadioButtonsAreOneGroupAndTheDownloadButtonIsDisabled) {
    const Control radios[] = {Control::Radio1, Control::Radio2, Control::Radio3, Control::Radio4};
    for (const Control radio : radios) {
        EXPECT_EQ(GetWindowLongPtrW(Window(radio), GWL_STYLE) & BS_TYPEMASK, BS_AUTORADIOBUTTON);
    }
    EXPECT_TRUE(Checked(Control::Radio1));
    EXPECT_FALSE(Checked(Control::Radio3));

    // BM_CLICK on an auto radio button checks it and clears the others in its group, and raises
    // the radio event with that mode.
    SendMessageW(Window(Control::Radio3), BM_CLICK, 0, 0);
    EXPECT_TRUE(Checked(Control::Radio3));
    EXPECT_FALSE(Checked(Control::Radio1));
    EXPECT_EQ(g_PlayMode, 3);
    // The checked one again is no change.
    SendMessageW(Window(Control::Radio3), BM_CLICK, 0, 0);
    SendMessageW(Window(Control::Radio1), BM_CLICK, 0, 0);
    // Only 3 and 1 were recorded: clicking the already-checked Radio3 raised no event.
    EXPECT_EQ(radioModes, (std::vector<int>{3, 1}));
    EXPECT_EQ(g_PlayMode, 1);

    EXPECT_FALSE(IsWindowEnabled(Window(Control::Button3)));
    EXPECT_TRUE(IsWindowEnabled(Window(Control::Button1)));
    EXPECT_TRUE(IsWindowEnabled(Window(Control::Button2)));
}

TEST_F(Win32WindowTest, ButtonsDeliverTheirEventsAndTheLinkReadsAsGbk) {
    SendMessageW(Window(Control::Button1), BM_CLICK, 0, 0);
    EXPECT_EQ(plays, 1);
    EXPECT_TRUE(waitCursorDuringPlay);
    // The upload button raises only its own event; the play count stays at 1.
    SendMessageW(Window(Control::Button2), BM_CLICK, 0, 0);
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(plays, 1);

    SetWindowTextW(Window(Control::Edit1), L"请输入 http://a.test/é");
    // ReadControlText gives the wide text converted to GBK bytes; the ASCII part passes through
    // unchanged.
    EXPECT_EQ(host.ReadControlText(Control::Edit1),
              "\xC7\xEB\xCA\xE4\xC8\xEB http://a.test/\xA8\xA6");
}

// Through the host's own loop: Enter in the link box runs the real Play handler, which
// finds the box empty and says so in a message box; a key press dismisses it; closing
// the window ends the loop and runs the shutdown routine once.
TEST_F(Win32WindowTest, EnterInTheLinkBoxPlaysAndTheMessageBoxWaitsForAKey) {
    int shutdowns = 0;
    // Counts how often the shutdown routine runs, to check it runs exactly once.
    host.RegisterShutdownRoutine([&] { ++shutdowns; });
    const HWND main = Window(Control::MainWindow);
    const HWND edit = Window(Control::Edit1);
    // The Enter key is posted once the created event runs, so it is handled by the host's own
    // loop.
    onCreated = [&] {
        PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        PostMessageW(edit, WM_KEYUP, VK_RETURN, 0xC01C0001);
    };
    onPlay = [&] {
        // The real play handler finds the box empty and shows a message box that keeps events
        // running. The close is posted only after the box has gone.
        OnPlayClicked(app);
        PostMessageW(main, WM_CLOSE, 0, 0);
    };

    std::wstring boxText;
    HWND boxOwner = main;
    bool mainEnabledUnderBox = true;
    bool boxFound = false;
    // A second thread plays the user. It polls every 20 ms, for up to ten seconds, for a window
    // with the caption. If none appears, it closes the main window so the loop still ends.
    std::thread user([&] {
        HWND box = nullptr;
        const ULONGLONG deadline = GetTickCount64() + 10000;
        while ((box = FindWindowW(nullptr, kCaption)) == nullptr && GetTickCount64() < deadline) {
            Sleep(20);
        }
        if (box == nullptr) {
            PostMessageW(main, WM_CLOSE, 0, 0);
            return;
        }
        boxFound = true;
        wchar_t text[256] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 256);
        boxText = text;
        // The owner and the main window's enabled state are read while the box is still up: the
        // box has no owner, yet the main window is disabled under it.
        boxOwner = GetWindow(box, GW_OWNER);
        mainEnabledUnderBox = IsWindowEnabled(main) != FALSE;
        // A posted Enter dismisses the box, letting the play handler go on to post WM_CLOSE.
        PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        PostMessageW(box, WM_KEYUP, VK_RETURN, 0xC01C0001);
    });
    ::testing::internal::CaptureStderr();
    const int exitCode = host.RunMessageLoop();
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Joined after the loop, so everything the thread wrote is seen by the checks.
    user.join();

    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(plays, 1);
    EXPECT_TRUE(waitCursorDuringPlay);
    ASSERT_TRUE(boxFound);
    EXPECT_EQ(boxText, L"对不起，请输入内容");
    EXPECT_EQ(boxOwner, nullptr);
    EXPECT_FALSE(mainEnabledUnderBox);
    EXPECT_NE(log.find("zefra: message: 对不起，请输入内容"), std::string::npos) << log;
    EXPECT_EQ(shutdowns, 1);
    EXPECT_FALSE(IsWindow(main));
    // Once the window is destroyed, the host no longer hands out its handle.
    EXPECT_EQ(host.Window(Control::MainWindow), nullptr);
}

TEST_F(Win32WindowTest, TheTimerPollsUntilStoppedAndNeverInsideItself) {
    int fired = 0;
    int depth = 0;
    int deepest = 0;
    // The first firing pumps events for 200 ms with a 20 ms period, so the timer comes due inside
    // the handler. deepest staying 1 shows the handler was never entered again while running. The
    // third firing sets the period to 0.
    onPoll = [&] {
        ++fired;
        deepest = std::max(deepest, ++depth);
        if (fired == 1) {
            // Events run inside the handler (as attaching lets them): the timer comes
            // round meanwhile.
            PumpFor(200);
        }
        if (fired == 3) {
            host.WriteControlProperty(Control::Timer1, Property::Period, 0);
        }
        --depth;
    };
    host.WriteControlProperty(Control::Timer1, Property::Period, 20);
    EXPECT_EQ(host.ReadControlProperty(Control::Timer1, Property::Period), 20);
    ASSERT_TRUE(PumpUntil([&] { return fired >= 3; }));
    EXPECT_EQ(host.ReadControlProperty(Control::Timer1, Property::Period), 0);
    // 300 ms with no further firings shows a period of 0 stopped the timer.
    PumpFor(300);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(deepest, 1);
}

TEST_F(Win32WindowTest, AMaximiseRunsTheLayoutRule) {
    const HWND main = Window(Control::MainWindow);
    ShowWindow(main, SW_MAXIMIZE);
    // The first wait is for the maximised size to reach the width property; the second is for the
    // layout rule to have placed the browser at that width.
    ASSERT_TRUE(PumpUntil(
        [&] { return host.ReadControlProperty(Control::MainWindow, Property::Width) > 900; }));
    ASSERT_TRUE(PumpUntil([&] {
        const RECT browser = Box(Control::Browser1);
        return browser.right - browser.left ==
               host.ReadControlProperty(Control::MainWindow, Property::Width) - 8;
    }));
    const int width = host.ReadControlProperty(Control::MainWindow, Property::Width);
    const int height = host.ReadControlProperty(Control::MainWindow, Property::Height);
    RECT client;
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, width);
    EXPECT_EQ(client.bottom, height);
    const RECT browser = Box(Control::Browser1);
    EXPECT_EQ(browser.bottom - browser.top, height - 130);
    const RECT group = Box(Control::GroupBox1);
    // The group box is centred across the width and sits 5 below the browser, which starts at 1
    // and is height - 130 tall.
    EXPECT_EQ(group.left, (width - 872) / 2);
    EXPECT_EQ(group.top, 1 + (height - 130) + 5);
    EXPECT_EQ(group.right - group.left, 872);
    // The group box's controls went with it.
    const RECT edit = Box(Control::Edit1);
    // The edit keeps its place inside the group box, since its parent moved.
    EXPECT_EQ(edit.left, 11);
    EXPECT_EQ(edit.top, 19);

    ShowWindow(main, SW_RESTORE);
    ASSERT_TRUE(PumpUntil(
        [&] { return host.ReadControlProperty(Control::MainWindow, Property::Width) == 900; }));
    // Back at 900 wide, the rule gives a browser 892 wide and a group box at (900 - 872) / 2 = 14.
    EXPECT_EQ(Box(Control::Browser1).right - Box(Control::Browser1).left, 900 - 8);
    EXPECT_EQ(Box(Control::GroupBox1).left, (900 - 872) / 2);
}

TEST_F(Win32WindowTest, TheCreatedEventRunsOnceFromTheLoopWithTheWindowShowing) {
    // The created event has not run by the end of SetUp; it runs once pumping starts, and a
    // further 200 ms brings no second run.
    EXPECT_EQ(created, 0);
    ASSERT_TRUE(PumpUntil([&] { return created > 0; }));
    EXPECT_TRUE(createdWhileShowing);
    PumpFor(200);
    EXPECT_EQ(created, 1);
}

// In a child process: a host whose shutdown routine writes how often it ran, `onCreated`
// as its created handler, and `exitCode` as the exit once the message loop has ended.
void RunChild(const std::function<void(Win32GuiHost&)>& onCreated, int exitCode) {
    Win32GuiHost host;
    if (!host.Initialise()) {
        // Exit code 100 sets a failed start apart from every code the tests expect.
        std::exit(100);
    }
    int runs = 0;
    // The routine prints its running count, so the death tests' patterns, ending in "routine run
    // 1", show it ran exactly once.
    host.RegisterShutdownRoutine([&] { std::fprintf(stderr, "routine run %d\n", ++runs); });
    MainWindowEvents events;
    events.created = [&] { onCreated(host); };
    host.LoadMainWindow(events);
    host.RunMessageLoop();
    // Reached only if the program is still running after the loop ends; the code given here is
    // then the exit code.
    host.EndProgram(exitCode);
}

// Ctrl+C on a console of the child's own, so that no other process sees it.
void PressCtrlC() {
    // A console made just for this process means a Ctrl+C sent to process group 0 reaches only
    // processes on that console. Exit code 101 marks a failure to set it up.
    FreeConsole();
    if (!AllocConsole() || !GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        std::exit(101);
    }
}

class Win32HostEndTest : public ::testing::Test {
protected:
    // The threadsafe style starts each death test's child as a new run of the test binary instead
    // of forking.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Win32HostEndTest, EndProgramRunsTheShutdownRoutineAndExitsWithTheCode) {
    // EndProgram(7) inside the created handler ends the program there, so the loop never returns
    // and the 1 passed for afterwards is never used.
    EXPECT_EXIT(RunChild([](Win32GuiHost& host) { host.EndProgram(7); }, 1),
                ::testing::ExitedWithCode(7), "routine run 1\\s*$");
}

TEST_F(Win32HostEndTest, TheShutdownRoutineRunsOnceWhenTheWindowWasClosedFirst) {
    // The close ends the loop and EndProgram(3) then exits with 3, yet the routine's count shows
    // it ran only once.
    EXPECT_EXIT(RunChild(
                    [](Win32GuiHost& host) {
                        PostMessageW(host.Window(Control::MainWindow), WM_CLOSE, 0, 0);
                    },
                    3),
                ::testing::ExitedWithCode(3), "routine run 1\\s*$");
}

// Between handlers, Ctrl+C ends the message loop as closing the window does.
TEST_F(Win32HostEndTest, CtrlCBetweenHandlersEndsTheLoop) {
    // Ctrl+C arrives after the created handler has returned: the loop ends, the host logs that it
    // is shutting down, and EndProgram(4) gives the exit code.
    EXPECT_EXIT(RunChild([](Win32GuiHost&) { PressCtrlC(); }, 4), ::testing::ExitedWithCode(4),
                "zefra: shutting down\\s+routine run 1\\s*$");
}

// Inside a handler that lets events run (a message box, a request), Ctrl+C ends the
// program there, with the shutdown routine and exit code 0.
TEST_F(Win32HostEndTest, CtrlCInsideAHandlerEndsTheProgramThere) {
    // The Ctrl+C is handled while PumpFor lets events run, so the program ends inside the handler
    // with code 0. The WM_CLOSE and the 5 are never reached.
    EXPECT_EXIT(RunChild(
                    [](Win32GuiHost& host) {
                        PressCtrlC();
                        PumpFor(10000);
                        PostMessageW(host.Window(Control::MainWindow), WM_CLOSE, 0, 0);
                    },
                    5),
                ::testing::ExitedWithCode(0),
                "ending on a signal\\s+zefra: shutting down\\s+routine run 1\\s*$");
}

} // namespace
} // namespace zefra
