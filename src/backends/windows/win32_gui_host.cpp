#include "backends/windows/win32_gui_host.h"

#include "backends/system_ports.h"
#include "backends/windows/gbk_wide.h"
#include "text/messages.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

namespace zefra::windows_backend {

namespace {

constexpr int kDesignWidth = 900;
constexpr int kDesignHeight = 567;
constexpr wchar_t kMainClass[] = L"zefrawindows";
// 互联网浏览器1's place: the browser control lives inside it, and where the control
// cannot be made the place stays, empty.
constexpr wchar_t kPlaceholderClass[] = L"ZefraBrowserPlaceholder";
constexpr wchar_t kTitle[] = L"Zefra1.0-免费无广告";
constexpr wchar_t kCaption[] = L"信息：";

constexpr DWORD kMainStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
// What full screen takes off the main window, and puts back as it was.
constexpr LONG_PTR kFrameStyle =
    WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Above what IsDialogMessage and the dialog messages (WM_USER + n) use.
constexpr UINT kCreatedMessage = WM_APP + 1;
constexpr UINT kTerminateMessage = WM_APP + 2;
// The poll timer's event ahead of its period: a document has finished loading.
constexpr UINT kEarlyTickMessage = WM_APP + 3;
// Full screen takes the monitor area back from a window manager's late answer.
constexpr UINT kFillMonitorMessage = WM_APP + 4;
// Under Wine a window manager answers a size or state request a moment later, and may
// answer one that entering full screen made (the end of a maximised state) after the
// window was sized to the monitor: for this long after full screen begins, a window
// moved off the monitor area is put back, at most this many times, so that a manager
// that insists wins rather than the two trading sizes.
constexpr ULONGLONG kLateAnswerMs = 1000;
constexpr int kMaxMonitorReclaims = 3;
constexpr UINT_PTR kPollTimerId = 1;
// Clear of IDOK and IDCANCEL, which IsDialogMessage sends for Enter and Escape.
constexpr int kFirstControlId = 100;

struct Design {
    Control control;
    int left, top, width, height;
    const wchar_t* text;
};

// The group box's content, relative to its client area, as the Linux host has it.
constexpr Design kGroupContent[] = {
    {Control::Edit1, 11, 19, 616, 32, L""},         {Control::Button1, 643, 16, 64, 36, L"播放"},
    {Control::Button2, 719, 16, 64, 36, L"BT上传"}, {Control::Button3, 795, 16, 64, 36, L"下载"},
    {Control::Radio1, 10, 56, 72, 16, L"稳定版"},   {Control::Radio2, 80, 56, 72, 16, L"燃烧版"},
    {Control::Radio3, 152, 56, 72, 16, L"高速版"},  {Control::Radio4, 224, 56, 72, 16, L"拖动版"},
};

// The console's control routine runs on a thread of its own and has no way to the host
// but this: the window that it asks to end the program.
std::atomic<HWND> consoleTarget{nullptr};

int IdOf(Control control) {
    return kFirstControlId + static_cast<int>(control);
}

bool ControlOfId(int id, Control& control) {
    if (id < IdOf(Control::MainWindow) || id > IdOf(Control::Radio4)) {
        return false;
    }
    control = static_cast<Control>(id - kFirstControlId);
    return true;
}

// The IDC_ and IDI_ names are integer resources in the ANSI spelling of the macro; the
// value is the same for the wide functions.
HCURSOR SystemCursor(LPCSTR id) {
    return LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(id));
}

std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(std::max(GetWindowTextW(window, text.data(), length + 1), 0)));
    return text;
}

Win32GuiHost* HostOf(HWND window) {
    return reinterpret_cast<Win32GuiHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

bool RegisterClassOnce(const wchar_t* name, WNDPROC procedure, HBRUSH background) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, name, &existing)) {
        return true;
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = SystemCursor(IDC_ARROW);
    windowClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    return RegisterClassExW(&windowClass) != 0;
}

} // namespace

struct WindowProcedures {
    static LRESULT CALLBACK Main(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        Win32GuiHost* host = HostOf(window);
        if (host == nullptr) {
            return DefWindowProcW(window, message, wParam, lParam);
        }
        switch (message) {
        case WM_COMMAND:
            host->OnCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_SIZE:
            // Minimised, the client area is empty; the layout keeps its last size.
            if (wParam != SIZE_MINIMIZED) {
                host->OnSize(LOWORD(lParam), HIWORD(lParam));
            }
            return 0;
        case WM_TIMER:
            if (wParam == kPollTimerId) {
                host->OnPollTimer();
                return 0;
            }
            break;
        case WM_SETCURSOR:
            // Controls ask their parents first (DefWindowProc), so this covers them all.
            if (host->busy_ > 0) {
                SetCursor(SystemCursor(IDC_WAIT));
                return TRUE;
            }
            break;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                if (focus != nullptr && IsChild(window, focus)) {
                    host->savedFocus_ = focus;
                }
            }
            break;
        case WM_SETFOCUS: {
            // The control that had the focus gets it back; at first, or where it is hidden
            // by full screen, the link box or the page.
            const HWND focus = host->FocusTarget();
            if (focus != nullptr) {
                SetFocus(focus);
            }
            return 0;
        }
        case DM_GETDEFID: {
            // IsDialogMessage asks on Enter: the focused push button is pressed, as by
            // Space (a plain window has no default button of its own).
            const HWND focus = GetFocus();
            for (const Control button : {Control::Button1, Control::Button2, Control::Button3}) {
                if (focus != nullptr && focus == host->Window(button)) {
                    return MAKELRESULT(IdOf(button), DC_HASDEFID);
                }
            }
            return 0;
        }
        case kCreatedMessage:
            // Told once, with the window up, before the program's own start-up runs.
            if (host->browserMissing_) {
                host->Deliver(
                    [host] { host->ShowMessage(Messages(SystemCodePage()).browserUnavailable); });
            }
            host->Deliver(host->events_.created);
            return 0;
        case kTerminateMessage:
            host->OnTerminateRequest();
            return 0;
        case kEarlyTickMessage:
            if (host->period_ > 0) {
                host->OnPollTimer();
            }
            return 0;
        case kFillMonitorMessage:
            if (host->fullScreen_ && !host->FillsMonitor()) {
                host->FillMonitor();
            }
            return 0;
        case WM_DESTROY:
            // The control closes while its place still exists: the children go next.
            host->browser_.reset();
            // Closing the window ends the message loop; the host's own clean-up does not.
            if (!host->destroying_) {
                PostQuitMessage(0);
            }
            return 0;
        case WM_NCDESTROY:
            host->ForgetWindows();
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            break;
        default:
            break;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    // The group box holds its controls as children, so that they move with it as on
    // Linux. Children report to their parent, and the group box's own procedure would
    // drop their notifications: they go on to the main window.
    static LRESULT CALLBACK Group(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        Win32GuiHost* host = HostOf(window);
        switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
            return SendMessageW(GetParent(window), message, wParam, lParam);
        case WM_ERASEBKGND: {
            // The main window clips its children and a group box paints only its frame:
            // the inside is the group box's to fill.
            RECT inside;
            GetClientRect(window, &inside);
            FillRect(reinterpret_cast<HDC>(wParam), &inside, GetSysColorBrush(COLOR_BTNFACE));
            return 1;
        }
        default:
            break;
        }
        return CallWindowProcW(reinterpret_cast<WNDPROC>(host->groupProc_), window, message, wParam,
                               lParam);
    }

    // Enter in the link box presses Play. The system's autocompletion, set up after this
    // procedure, sees the box's messages first and passes on those it does not keep.
    static LRESULT CALLBACK Edit(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        Win32GuiHost* host = HostOf(window);
        const auto base = reinterpret_cast<WNDPROC>(host->editProc_);
        RecentLinksBox* links = host->linkBox_.get();
        switch (message) {
        case WM_GETDLGCODE: {
            // IsDialogMessage in the message loop would take Enter for the dialog's
            // default button, and Escape for its cancel button; the link box asks for
            // Enter, and for Escape while the recent links' list is open, to close it.
            LRESULT code = CallWindowProcW(base, window, message, wParam, lParam);
            const auto* pending = reinterpret_cast<const MSG*>(lParam);
            if (pending != nullptr && pending->message == WM_KEYDOWN &&
                (pending->wParam == VK_RETURN ||
                 (pending->wParam == VK_ESCAPE && links != nullptr && links->ListShown()))) {
                code |= DLGC_WANTMESSAGE;
            }
            return code;
        }
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                // Enter on the recent links' clearing entry picks it (the message loop
                // then clears); it is no link to play.
                if (links == nullptr || !links->HoldsClearEntry()) {
                    host->PressPlay();
                }
                return 0;
            }
            break;
        case WM_SETTEXT: {
            host->settingLinkText_ = true;
            const LRESULT result = CallWindowProcW(base, window, message, wParam, lParam);
            host->settingLinkText_ = false;
            return result;
        }
        case WM_CHAR:
            // A single-line edit box beeps at the carriage return that Enter also types.
            if (wParam == L'\r') {
                return 0;
            }
            break;
        default:
            break;
        }
        return CallWindowProcW(base, window, message, wParam, lParam);
    }

    // The browser control fills its place, whatever changes the place's size.
    static LRESULT CALLBACK Placeholder(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_SIZE) {
            Win32GuiHost* host = HostOf(window);
            if (host != nullptr && host->browser_ != nullptr) {
                host->browser_->Fit(LOWORD(lParam), HIWORD(lParam));
            }
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    // Ctrl+C, Ctrl+Break and the console's close, on a thread of the system's.
    static BOOL WINAPI Console(DWORD event) {
        const HWND target = consoleTarget.load();
        if (target == nullptr || !PostMessageW(target, kTerminateMessage, 0, 0)) {
            return FALSE;
        }
        if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
            return TRUE;
        }
        // For a close, log-off or shut-down the system ends the process as soon as this
        // returns; the GUI thread ends it itself once the shutdown routine has run.
        Sleep(INFINITE);
        return TRUE;
    }
};

void Win32GuiHost::FontDeleter::operator()(HFONT__* font) const {
    DeleteObject(font);
}

std::filesystem::path DefaultRecentLinksFile() {
    PWSTR folder = nullptr;
    std::filesystem::path file;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder))) {
        file = std::filesystem::path(folder) / L"Zefra" / L"recent-links.txt";
    }
    // Freed whether or not the call succeeded, as the system asks.
    CoTaskMemFree(folder);
    return file;
}

Win32GuiHost::Win32GuiHost(BrowserFactory browserFactory, HostOptions options)
    : browserFactory_(std::move(browserFactory)), options_(std::move(options)) {}

Win32GuiHost::~Win32GuiHost() {
    SetConsoleCtrlHandler(&WindowProcedures::Console, FALSE);
    browser_.reset();
    linkBox_.reset();
    if (main_ != nullptr) {
        destroying_ = true;
        DestroyWindow(main_);
    }
    if (oleInitialised_) {
        OleUninitialize();
    }
}

bool Win32GuiHost::Initialise() {
    // The GUI thread is a single-threaded apartment: the shell's hand-over to the
    // default browser runs through COM, and the browser control needs OLE.
    oleInitialised_ = SUCCEEDED(OleInitialize(nullptr));
    RequestNewestDocumentMode();
    if (!RegisterClassOnce(kMainClass, &WindowProcedures::Main,
                           reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)) ||
        !RegisterClassOnce(kPlaceholderClass, &WindowProcedures::Placeholder,
                           static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)))) {
        return false;
    }
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // The labels are Chinese: asked for with its character set, the message font's
        // face is replaced by one that has them where it lacks them (Wine's Tahoma).
        metrics.lfMessageFont.lfCharSet = GB2312_CHARSET;
        font_.reset(CreateFontIndirectW(&metrics.lfMessageFont));
    }
    return true;
}

HWND Win32GuiHost::AddControl(Control control, HWND parent, const wchar_t* windowClass,
                              const wchar_t* text, unsigned long style, unsigned long exStyle,
                              Geometry geometry) {
    const HWND window =
        CreateWindowExW(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, geometry.left,
                        geometry.top, geometry.width, geometry.height, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(control))),
                        GetModuleHandleW(nullptr), nullptr);
    if (window != nullptr && font_ != nullptr) {
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    }
    windows_[control] = window;
    geometry_[control] = geometry;
    return window;
}

void Win32GuiHost::BuildWindow() {
    RECT frame{0, 0, kDesignWidth, kDesignHeight};
    AdjustWindowRectEx(&frame, kMainStyle, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    main_ = CreateWindowExW(0, kMainClass, kTitle, kMainStyle, left, top, width, height, nullptr,
                            nullptr, GetModuleHandleW(nullptr), this);
    if (main_ == nullptr) {
        return;
    }
    windows_[Control::MainWindow] = main_;
    RECT client;
    GetClientRect(main_, &client);
    clientWidth_ = client.right;
    clientHeight_ = client.bottom;

    const HWND place =
        AddControl(Control::Browser1, main_, kPlaceholderClass, L"", 0, 0, {1, 1, 870, 424});
    if (place != nullptr) {
        SetWindowLongPtrW(place, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        browser_ = BrowserControlHost::Create(
            place, browserFactory_, [this](const Text& address) { OpenInDefaultBrowser(address); },
            [this](bool on) { on ? EnterFullScreen() : LeaveFullScreen(); },
            // The poll timer waits for a document: when one has loaded, the timer ticks
            // at once instead of at the end of its period.
            [this] {
                if (period_ > 0 && main_ != nullptr) {
                    PostMessageW(main_, kEarlyTickMessage, 0, 0);
                }
            });
    }
    browserMissing_ = browser_ == nullptr;
    // WS_EX_CONTROLPARENT: Tab and the arrow keys walk into the group box's controls.
    const HWND group =
        AddControl(Control::GroupBox1, main_, L"BUTTON", L"", BS_GROUPBOX | WS_CLIPCHILDREN,
                   WS_EX_CONTROLPARENT, {10, 440, 872, 80});
    if (group == nullptr) {
        return;
    }
    SetWindowLongPtrW(group, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    groupProc_ = SetWindowLongPtrW(group, GWLP_WNDPROC,
                                   reinterpret_cast<LONG_PTR>(&WindowProcedures::Group));

    for (const Design& d : kGroupContent) {
        const Geometry geometry{d.left, d.top, d.width, d.height};
        if (d.control == Control::Edit1) {
            const HWND edit =
                AddControl(d.control, group, L"EDIT", d.text,
                           WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, geometry);
            if (edit != nullptr) {
                SetWindowLongPtrW(edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
                editProc_ = SetWindowLongPtrW(edit, GWLP_WNDPROC,
                                              reinterpret_cast<LONG_PTR>(&WindowProcedures::Edit));
                linkBox_ = std::make_unique<RecentLinksBox>(
                    edit, options_.recentLinksFile.value_or(DefaultRecentLinksFile()));
            }
        } else if (d.control >= Control::Radio1) {
            // One group: from the first radio button (WS_GROUP) to the end of the list.
            const unsigned long first = d.control == Control::Radio1 ? WS_GROUP | WS_TABSTOP : 0;
            AddControl(d.control, group, L"BUTTON", d.text, BS_AUTORADIOBUTTON | first, 0,
                       geometry);
        } else {
            AddControl(d.control, group, L"BUTTON", d.text, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP,
                       0, geometry);
        }
    }
    SendMessageW(Window(Control::Radio1), BM_SETCHECK, BST_CHECKED, 0);
    checkedMode_ = 1;
    EnableWindow(Window(Control::Button3), FALSE);
    geometry_[Control::Timer1] = {704, 520, 40, 24};
}

void Win32GuiHost::LoadMainWindow(const MainWindowEvents& events) {
    events_ = events;
    BuildWindow();
    if (main_ == nullptr) {
        std::fprintf(stderr, "zefra: the main window could not be created\n");
        return;
    }
    consoleTarget.store(main_);
    SetConsoleCtrlHandler(&WindowProcedures::Console, TRUE);
    StartTimer();
    // From here on size changes run the layout rule, also one that showing the window
    // makes (a start maximised).
    shown_ = true;
    ShowWindow(main_, SW_SHOWDEFAULT);
    UpdateWindow(main_);
    // The created event runs from the message loop, once the window is up.
    PostMessageW(main_, kCreatedMessage, 0, 0);
}

int Win32GuiHost::RunMessageLoop() {
    int exitCode = 1;
    if (shown_) {
        MSG message{};
        BOOL got;
        while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
            if (TakeWindowKey(message)) {
                continue;
            }
            // The recent links' list closes when an entry is picked from it, and whether
            // the message closed it is known only once it has been handled.
            const bool mayPick = linkBox_ != nullptr && linkBox_->MayPick(message);
            // Keys inside the page are the control's first (Tab among its links, arrows,
            // shortcuts); the dialog keys of the controls below come after: Tab,
            // Shift+Tab, the arrow keys in the radio group, Space on a button.
            if (!(browser_ != nullptr && browser_->TakeKey(message)) &&
                !(main_ != nullptr && IsDialogMessageW(main_, &message))) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            if (mayPick) {
                linkBox_->ClearIfPicked();
            }
        }
        exitCode = got == 0 ? static_cast<int>(message.wParam) : 1;
    }
    shutdown_.Run();
    return exitCode;
}

void Win32GuiHost::RegisterShutdownRoutine(std::function<void()> routine) {
    shutdown_.Register(std::move(routine));
}

void Win32GuiHost::EndProgram(int exitCode) {
    shutdown_.Run();
    std::exit(exitCode);
}

void Win32GuiHost::OnTerminateRequest() {
    // Straight from the message loop, ending the loop ends the program. Deeper down a
    // handler is running (a message box waits, a request reads) that would go on after
    // the loop was told to end: the program ends here, with the shutdown routine.
    if (handlerDepth_ == 0) {
        PostQuitMessage(0);
        return;
    }
    std::fprintf(stderr, "zefra: ending on a signal\n");
    EndProgram(0);
}

void Win32GuiHost::Deliver(const std::function<void()>& handler) noexcept {
    if (!handler) {
        return;
    }
    ++handlerDepth_;
    handler();
    --handlerDepth_;
}

void Win32GuiHost::OnCommand(int id, int code) {
    Control control;
    if (!ControlOfId(id, control)) {
        return;
    }
    if (control == Control::Edit1 && code == EN_CHANGE && !settingLinkText_ &&
        linkBox_ != nullptr) {
        linkBox_->NoteTyped();
        return;
    }
    if (code != BN_CLICKED) {
        return;
    }
    switch (control) {
    case Control::Button1:
        PressPlay();
        return;
    case Control::Button2:
        Deliver(events_.uploadClicked);
        return;
    case Control::Radio1:
    case Control::Radio2:
    case Control::Radio3:
    case Control::Radio4: {
        // A radio button also reports a click when it merely gets the focus, and a click
        // on the checked one changes nothing: only a newly checked one is an event.
        const int mode = static_cast<int>(control) - static_cast<int>(Control::Radio1) + 1;
        if (SendMessageW(Window(control), BM_GETCHECK, 0, 0) != BST_CHECKED ||
            mode == checkedMode_) {
            return;
        }
        checkedMode_ = mode;
        if (events_.radioClicked) {
            Deliver([this, mode] { events_.radioClicked(mode); });
        }
        return;
    }
    default:
        return;
    }
}

void Win32GuiHost::PressPlay() {
    const HWND play = Window(Control::Button1);
    if (play == nullptr || !IsWindowEnabled(play)) {
        return;
    }
    // Remembered before the play request, which may end the program.
    if (linkBox_ != nullptr) {
        linkBox_->Record(WindowText(Window(Control::Edit1)));
    }
    SetBusy(true);
    Deliver(events_.playClicked);
    SetBusy(false);
    if (linkBox_ != nullptr && linkBox_->TakeSaveFailureNotice()) {
        ShowMessage(Messages(SystemCodePage()).recentLinksUnsaved);
    }
}

void Win32GuiHost::OnSize(int width, int height) {
    if (width == clientWidth_ && height == clientHeight_) {
        return;
    }
    clientWidth_ = width;
    clientHeight_ = height;
    if (fullScreen_) {
        ApplyGeometry(Control::Browser1);
        if (!restoring_) {
            ReclaimMonitorIfMoved();
        }
    }
    if (shown_ && !restoring_) {
        Deliver(events_.resized);
    }
}

void Win32GuiHost::OnPollTimer() {
    // As a GLib source is not dispatched inside its own dispatch: a handler that lets
    // events run does not meet itself.
    if (polling_) {
        return;
    }
    polling_ = true;
    Deliver(events_.pollTimer);
    polling_ = false;
}

void Win32GuiHost::StartTimer() {
    if (main_ == nullptr) {
        return;
    }
    if (period_ > 0) {
        SetTimer(main_, kPollTimerId, static_cast<UINT>(period_), nullptr);
    } else {
        KillTimer(main_, kPollTimerId);
    }
}

void Win32GuiHost::SetBusy(bool busy) {
    busy_ += busy ? 1 : -1;
    if (busy_ > 0) {
        SetCursor(SystemCursor(IDC_WAIT));
        return;
    }
    // The pointer takes the shape of whatever it is over again, without waiting for it
    // to move.
    POINT pointer;
    if (main_ == nullptr || !GetCursorPos(&pointer)) {
        return;
    }
    const HWND under = WindowFromPoint(pointer);
    if (under != nullptr && (under == main_ || IsChild(main_, under))) {
        SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    }
}

void Win32GuiHost::ForgetWindows() {
    HWND expected = main_;
    consoleTarget.compare_exchange_strong(expected, nullptr);
    main_ = nullptr;
    savedFocus_ = nullptr;
    focusBeforeFullScreen_ = nullptr;
    windows_.clear();
}

HWND Win32GuiHost::Window(Control control) const {
    const auto it = windows_.find(control);
    return it == windows_.end() ? nullptr : it->second;
}

int Win32GuiHost::ReadControlProperty(Control control, Property property) {
    if (property == Property::Period) {
        return period_;
    }
    if (control == Control::MainWindow) {
        RECT frame{};
        switch (property) {
        case Property::Left:
        case Property::Top:
            if (main_ == nullptr || !GetWindowRect(main_, &frame)) {
                return 0;
            }
            return property == Property::Left ? frame.left : frame.top;
        case Property::Width:
            return clientWidth_ > 0 ? clientWidth_ : kDesignWidth;
        case Property::Height:
            return clientHeight_ > 0 ? clientHeight_ : kDesignHeight;
        default:
            return 0;
        }
    }
    const auto it = geometry_.find(control);
    if (it == geometry_.end()) {
        return 0;
    }
    const Geometry& g = it->second;
    return g.Get(property);
}

Text Win32GuiHost::ReadControlText(Control control) {
    const HWND window = Window(control);
    return window == nullptr ? Text() : GbkFromWide(WindowText(window));
}

void Win32GuiHost::WriteControlProperty(Control control, Property property, int value) {
    if (control == Control::Timer1 && property == Property::Period) {
        if (value == period_) {
            return;
        }
        period_ = value;
        StartTimer();
        return;
    }
    if (control == Control::MainWindow) {
        if (main_ == nullptr) {
            return;
        }
        RECT frame{};
        GetWindowRect(main_, &frame);
        if (property == Property::Left || property == Property::Top) {
            const int left = property == Property::Left ? value : frame.left;
            const int top = property == Property::Top ? value : frame.top;
            SetWindowPos(main_, nullptr, left, top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (property == Property::Width || property == Property::Height) {
            // The main window's width and height are its client area's.
            RECT client{0, 0, property == Property::Width ? value : clientWidth_,
                        property == Property::Height ? value : clientHeight_};
            AdjustWindowRectEx(&client, static_cast<DWORD>(GetWindowLongPtrW(main_, GWL_STYLE)),
                               FALSE, static_cast<DWORD>(GetWindowLongPtrW(main_, GWL_EXSTYLE)));
            SetWindowPos(main_, nullptr, 0, 0, client.right - client.left,
                         client.bottom - client.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return;
    }
    const auto it = geometry_.find(control);
    if (it == geometry_.end()) {
        return;
    }
    if (it->second.Set(property, value)) {
        ApplyGeometry(control);
    }
}

void Win32GuiHost::ApplyGeometry(Control control) {
    const HWND window = Window(control);
    const auto it = geometry_.find(control);
    if (window == nullptr || it == geometry_.end()) {
        return;
    }
    // What was written reads back as written; the window cannot be narrower than nothing.
    Geometry g = it->second;
    if (fullScreen_ && control == Control::Browser1) {
        g = {0, 0, clientWidth_, clientHeight_};
    }
    SetWindowPos(window, nullptr, g.left, g.top, std::max(g.width, 0), std::max(g.height, 0),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Win32GuiHost::TakeWindowKey(const MSG& message) {
    if (message.message != WM_KEYDOWN || main_ == nullptr || message.hwnd == nullptr ||
        (message.hwnd != main_ && !IsChild(main_, message.hwnd))) {
        return false;
    }
    // A key held down repeats; full screen turns once per press.
    const bool repeat = (message.lParam & (1L << 30)) != 0;
    if (message.wParam == VK_F11) {
        if (!repeat) {
            ToggleFullScreen();
        }
        return true;
    }
    if (message.wParam == VK_ESCAPE && fullScreen_) {
        LeaveFullScreen();
        return true;
    }
    return false;
}

void Win32GuiHost::ToggleFullScreen() {
    if (fullScreen_) {
        LeaveFullScreen();
    } else {
        EnterFullScreen();
    }
}

void Win32GuiHost::EnterFullScreen() {
    // A minimised window has no monitor area to fill until the user brings it back.
    if (fullScreen_ || main_ == nullptr || IsIconic(main_)) {
        return;
    }
    auto placement = std::make_unique<WINDOWPLACEMENT>();
    placement->length = sizeof(WINDOWPLACEMENT);
    MONITORINFO monitor{};
    if (!GetWindowPlacement(main_, placement.get()) || !MonitorOfWindow(monitor)) {
        return;
    }
    placement_ = std::move(placement);
    clientWidthBefore_ = clientWidth_;
    clientHeightBefore_ = clientHeight_;
    layoutBefore_.clear();
    for (const Control control : {Control::Browser1, Control::GroupBox1}) {
        layoutBefore_[control] = geometry_[control];
    }
    const LONG_PTR style = GetWindowLongPtrW(main_, GWL_STYLE);
    frameStyle_ = style & kFrameStyle;
    const HWND focus = GetFocus();
    focusBeforeFullScreen_ = focus != nullptr && IsChild(main_, focus) ? focus : nullptr;
    SetPageFillsWindow(true);
    const RECT& area = monitor.rcMonitor;
    if (IsZoomed(main_)) {
        // A maximised window becomes a normal one over the monitor in one step, without
        // showing its earlier normal size; the saved placement brings the state back. The
        // placement counts from the monitor's work area.
        WINDOWPLACEMENT normal = *placement_;
        normal.showCmd = SW_SHOWNORMAL;
        normal.rcNormalPosition = area;
        OffsetRect(&normal.rcNormalPosition, -monitor.rcWork.left, -monitor.rcWork.top);
        SetWindowPlacement(main_, &normal);
    }
    SetWindowLongPtrW(main_, GWL_STYLE, GetWindowLongPtrW(main_, GWL_STYLE) & ~kFrameStyle);
    CoverMonitor(area, SWP_FRAMECHANGED);
    // The sizes on the way here were full screen's own; an answer may also have come
    // in the middle of the requests.
    monitorReclaims_ = 0;
    reclaimUntil_ = GetTickCount64() + kLateAnswerMs;
    ReclaimMonitorIfMoved();
}

void Win32GuiHost::ReclaimMonitorIfMoved() {
    if (monitorReclaims_ < kMaxMonitorReclaims && GetTickCount64() < reclaimUntil_ &&
        !FillsMonitor()) {
        ++monitorReclaims_;
        PostMessageW(main_, kFillMonitorMessage, 0, 0);
    }
}

bool Win32GuiHost::MonitorOfWindow(tagMONITORINFO& monitor) const {
    monitor.cbSize = sizeof monitor;
    return GetMonitorInfoW(MonitorFromWindow(main_, MONITOR_DEFAULTTONEAREST), &monitor) != FALSE;
}

void Win32GuiHost::CoverMonitor(const tagRECT& area, unsigned extraFlags) {
    SetWindowPos(main_, HWND_TOP, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOOWNERZORDER | extraFlags);
}

bool Win32GuiHost::FillsMonitor() const {
    MONITORINFO monitor{};
    RECT frame{};
    return IsIconic(main_) || !GetWindowRect(main_, &frame) || !MonitorOfWindow(monitor) ||
           EqualRect(&frame, &monitor.rcMonitor);
}

void Win32GuiHost::FillMonitor() {
    MONITORINFO monitor{};
    if (MonitorOfWindow(monitor)) {
        CoverMonitor(monitor.rcMonitor, 0);
    }
}

void Win32GuiHost::LeaveFullScreen() {
    if (!fullScreen_ || main_ == nullptr) {
        return;
    }
    const LONG_PTR style = GetWindowLongPtrW(main_, GWL_STYLE);
    restoring_ = true;
    SetWindowLongPtrW(main_, GWL_STYLE, (style & ~kFrameStyle) | frameStyle_);
    if (placement_ != nullptr) {
        SetWindowPlacement(main_, placement_.get());
    }
    SetWindowPos(main_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    restoring_ = false;
    // Back at the earlier size, the layout is the earlier one (the design's, before any
    // resize); at another size the layout rule places the controls for it.
    const bool sameSize =
        clientWidth_ == clientWidthBefore_ && clientHeight_ == clientHeightBefore_;
    if (sameSize) {
        for (const auto& [control, geometry] : layoutBefore_) {
            geometry_[control] = geometry;
        }
    }
    SetPageFillsWindow(false);
    ApplyGeometry(Control::GroupBox1);
    if (!sameSize && shown_) {
        Deliver(events_.resized);
    }
    if (focusBeforeFullScreen_ != nullptr && IsWindow(focusBeforeFullScreen_) &&
        IsWindowVisible(focusBeforeFullScreen_)) {
        SetFocus(focusBeforeFullScreen_);
    }
    focusBeforeFullScreen_ = nullptr;
    // The control's full screen or theatre mode ends with the window's.
    if (browser_ != nullptr) {
        browser_->EndFullScreen();
    }
}

void Win32GuiHost::SetPageFillsWindow(bool fill) {
    fullScreen_ = fill;
    if (const HWND group = Window(Control::GroupBox1)) {
        ShowWindow(group, fill ? SW_HIDE : SW_SHOWNA);
    }
    ApplyGeometry(Control::Browser1);
    // The hidden group box's controls keep no focus: the keys go to the page.
    const HWND focus = GetFocus();
    if (fill && focus != nullptr && !IsWindowVisible(focus)) {
        if (const HWND page = PageWindow()) {
            SetFocus(page);
        }
    }
}

HWND Win32GuiHost::PageWindow() const {
    const HWND place = Window(Control::Browser1);
    if (place == nullptr) {
        return nullptr;
    }
    const HWND control = GetWindow(place, GW_CHILD);
    return control != nullptr ? control : place;
}

HWND Win32GuiHost::FocusTarget() const {
    if (savedFocus_ != nullptr && IsWindowVisible(savedFocus_)) {
        return savedFocus_;
    }
    return fullScreen_ ? PageWindow() : Window(Control::Edit1);
}

void Win32GuiHost::ShowMessage(const Text& text) {
    const std::wstring wide = WideFromGbk(text);
    // What the user is told also goes to the log (standard error).
    std::fprintf(stderr, "zefra: message: %s\n", Utf8FromWide(wide).c_str());
    // No owner, task-modal: every window of the thread takes no input while it is up.
    MessageBoxW(nullptr, wide.c_str(), kCaption, MB_OK | MB_TASKMODAL);
}

WindowHandle Win32GuiHost::GetWindowHandle(Control control) {
    return reinterpret_cast<WindowHandle>(Window(control));
}

void Win32GuiHost::NavigateBrowser(Control browser, const Text& address) {
    if (browser == Control::Browser1 && browser_ != nullptr) {
        browser_->Navigate(address);
    }
}

void Win32GuiHost::OpenInDefaultBrowser(const Text& address) {
    // Failures are not reported, as on Linux.
    ShellExecuteW(nullptr, L"open", WideFromGbk(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace zefra::windows_backend
