// The system's browser control in 互联网浏览器1's place, in-process under Wine on a
// display of its own. Wine has the control but no engine behind it (the suite runs with
// Wine's HTML engine switched off, so no engine installer can ever prompt): no page is
// shown, and what is tested is our container around the control. The document mode is
// asked for before the control is made; the control fills its place whatever size is
// written; a navigation reaches the wire as a plain GET; the site's answers keep menus
// and script errors away; a page's new window is cancelled and only web addresses go on;
// and where the control cannot be made the place stays and the user is told once.
#include "backends/windows/browser_control_host.h"
#include "backends/windows/com_ptr.h"
#include "backends/windows/gbk_wide.h"
#include "backends/windows/gui/window_test_support.h"
#include "backends/windows/win32_gui_host.h"
#include "support/raw_http_server.h"

#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>
// After windows.h, which they need.
#include <docobj.h>
#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <ocidl.h>

namespace zefra {
namespace {

using testing::ClassOf;
using testing::PumpFor;
using testing::PumpUntil;
using testing::RawHttpServer;
using windows_backend::BrowserControlHost;
using windows_backend::BrowserFactory;
using windows_backend::ComPtr;
using windows_backend::CreateSystemBrowser;
using windows_backend::NewWindowAddress;
using windows_backend::Win32GuiHost;

constexpr wchar_t kCaption[] = L"信息：";
constexpr wchar_t kEmulationKey[] =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
constexpr GUID kDocHostCommandHandler = {
    0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};

std::wstring ExeName() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring whole = path;
    return whole.substr(whole.find_last_of(L"\\/") + 1);
}

std::optional<DWORD> DocumentMode() {
    DWORD mode = 0;
    DWORD size = sizeof mode;
    if (RegGetValueW(HKEY_CURRENT_USER, kEmulationKey, ExeName().c_str(), RRF_RT_REG_DWORD, nullptr,
                     &mode, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return mode;
}

void SetDocumentMode(std::optional<DWORD> mode) {
    if (mode) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kEmulationKey, ExeName().c_str(), REG_DWORD, &*mode,
                        sizeof *mode);
    } else {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kEmulationKey, ExeName().c_str());
    }
}

SIZE SizeOf(HWND window) {
    RECT box{};
    GetWindowRect(window, &box);
    return {box.right - box.left, box.bottom - box.top};
}

// Presses Enter on every message box of ours that comes up, and keeps its text.
class BoxAnswerer {
public:
    BoxAnswerer() : thread_([this] { Run(); }) {}
    ~BoxAnswerer() {
        stop_ = true;
        thread_.join();
    }
    std::vector<std::wstring> Texts() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }

private:
    void Run() {
        while (!stop_) {
            const HWND box = FindWindowW(nullptr, kCaption);
            if (box == nullptr) {
                Sleep(20);
                continue;
            }
            // The box may be found before its text is in.
            wchar_t text[256] = {};
            while (!stop_ && GetDlgItemTextW(box, 0xFFFF, text, 256) == 0) {
                Sleep(10);
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                texts_.push_back(text);
            }
            PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0x001C0001);
            PostMessageW(box, WM_KEYUP, VK_RETURN, 0xC01C0001);
            while (!stop_ && IsWindow(box)) {
                Sleep(20);
            }
        }
    }

    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::wstring> texts_;
    std::thread thread_;
};

// The thread's OLE, for a control hosted without the GUI host.
struct OleSession {
    OleSession() { OleInitialize(nullptr); }
    ~OleSession() { OleUninitialize(); }
};

TEST(NewWindowAddress, OnlyWebAddressesGoToTheDefaultBrowser) {
    struct Case {
        const wchar_t* url;
        std::optional<Text> address;
    };
    const Case cases[] = {
        {L"http://a.test/page?x=1", "http://a.test/page?x=1"},
        {L"HTTPS://A.test/", "HTTPS://A.test/"},
        {L" https://a.test/", " https://a.test/"},
        {L"http://a.test/请", "http://a.test/\xC7\xEB"},
        {L"javascript:window.open('http://a.test/')", std::nullopt},
        {L"file:///C:/windows/win.ini", std::nullopt},
        {L"about:blank", std::nullopt},
        {L"mailto:someone@a.test", std::nullopt},
        {L"data:text/html,<b>x</b>", std::nullopt},
        {L"ftp://a.test/", std::nullopt},
        {L"/relative/page", std::nullopt},
        {L"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NewWindowAddress(c.url), c.address) << windows_backend::Utf8FromWide(c.url);
    }
}

class BrowserControlTest : public ::testing::Test {
protected:
    // A host whose browser object comes from `factory`, its window loaded.
    void Load(BrowserFactory factory) {
        host = std::make_unique<Win32GuiHost>(std::move(factory));
        ASSERT_TRUE(host->Initialise());
        MainWindowEvents events;
        events.created = [this] {
            ++created;
            if (onCreated) {
                onCreated();
            }
        };
        events.playClicked = [this] { ++plays; };
        host->LoadMainWindow(events);
        ASSERT_NE(host->Window(Control::MainWindow), nullptr);
    }

    HWND Place() const { return host->Window(Control::Browser1); }

    std::unique_ptr<Win32GuiHost> host;
    int created = 0;
    int plays = 0;
    std::function<void()> onCreated;
};

TEST_F(BrowserControlTest, TheNewestDocumentModeIsAskedForBeforeTheControlIsMade) {
    for (const std::optional<DWORD> before : {std::optional<DWORD>(), std::optional<DWORD>(7000)}) {
        SetDocumentMode(before);
        std::optional<DWORD> atCreation;
        Load([&](IUnknown** object) {
            atCreation = DocumentMode();
            return CreateSystemBrowser(object);
        });
        EXPECT_EQ(atCreation, 11001u);
        EXPECT_NE(host->Browser(), nullptr);
        host.reset();
    }
}

TEST_F(BrowserControlTest, TheControlFillsItsPlaceWhateverSizeIsWritten) {
    Load(&CreateSystemBrowser);
    ASSERT_NE(host->Browser(), nullptr);
    EXPECT_EQ(ClassOf(Place()), L"ZefraBrowserPlaceholder");
    const HWND control = GetWindow(Place(), GW_CHILD);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(SizeOf(control).cx, 870);
    EXPECT_EQ(SizeOf(control).cy, 424);
    const SIZE sizes[] = {{892, 437}, {400, 200}, {1200, 700}, {870, 424}};
    for (const SIZE size : sizes) {
        host->WriteControlProperty(Control::Browser1, Property::Width, size.cx);
        host->WriteControlProperty(Control::Browser1, Property::Height, size.cy);
        EXPECT_EQ(SizeOf(control).cx, size.cx);
        EXPECT_EQ(SizeOf(control).cy, size.cy);
    }
}

// What a navigation told the control, as the control reports it to a second sink of its
// events (DWebBrowserEvents2's BeforeNavigate2), each argument read through the
// references in which the control wraps it.
class NavigationRecorder final : public IDispatch {
public:
    struct Navigation {
        std::wstring url;
        long flags;
        std::wstring targetFrame;
        VARTYPE postData;
        std::wstring headers;
    };
    std::vector<Navigation> navigations;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(IDispatch)) ||
            IsEqualIID(iid, DIID_DWebBrowserEvents2)) {
            *object = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the test's stack, longer than its connection.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* parameters,
                                     VARIANT*, EXCEPINFO*, UINT*) override {
        if (member != DISPID_BEFORENAVIGATE2 || parameters->cArgs != 7) {
            return S_OK;
        }
        // Last first: pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel.
        const VARIANT* a = parameters->rgvarg;
        const VARIANT& flags = Value(a[4]);
        navigations.push_back({TextOf(a[5]), flags.vt == VT_I4 ? flags.lVal : -1, TextOf(a[3]),
                               Value(a[2]).vt, TextOf(a[1])});
        return S_OK;
    }

private:
    static const VARIANT& Value(const VARIANT& argument) {
        const VARIANT* value = &argument;
        while (value->vt == (VT_BYREF | VT_VARIANT) && value->pvarVal != nullptr) {
            value = value->pvarVal;
        }
        return *value;
    }
    static std::wstring TextOf(const VARIANT& argument) {
        const VARIANT& value = Value(argument);
        return value.vt == VT_BSTR && value.bstrVal != nullptr ? value.bstrVal : L"";
    }
};

// The GBK address reaches the control whole, with no flags, target frame, post data or
// headers, and the control fetches it: a GET without a body.
TEST_F(BrowserControlTest, NavigationHandsTheControlTheAddressAndNothingElse) {
    RawHttpServer server([](const std::string&) {
        return RawHttpServer::Answer("200 OK", "Content-Type: text/html\r\n", "<p>page</p>");
    });
    Load(&CreateSystemBrowser);
    ASSERT_NE(host->Browser(), nullptr);
    ComPtr<IConnectionPointContainer> points;
    host->Browser()->Object()->QueryInterface(__uuidof(IConnectionPointContainer),
                                              points.ReceiveVoid());
    ASSERT_TRUE(points);
    ComPtr<IConnectionPoint> events;
    ASSERT_EQ(points->FindConnectionPoint(DIID_DWebBrowserEvents2, events.Receive()), S_OK);
    NavigationRecorder recorder;
    DWORD cookie = 0;
    ASSERT_EQ(events->Advise(&recorder, &cookie), S_OK);

    host->NavigateBrowser(Control::Browser1, server.Url("/page/\xC7\xEB?a=1"));
    ASSERT_TRUE(PumpUntil([&] { return !server.Requests().empty(); }));
    events->Unadvise(cookie);

    ASSERT_EQ(recorder.navigations.size(), 1u);
    const NavigationRecorder::Navigation& told = recorder.navigations.front();
    EXPECT_EQ(told.url, L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/page/请?a=1");
    EXPECT_EQ(told.flags, 0);
    EXPECT_EQ(told.targetFrame, L"");
    EXPECT_EQ(told.postData, VT_EMPTY);
    EXPECT_EQ(told.headers, L"");
    const std::string request = server.Requests().front();
    EXPECT_EQ(request.rfind("GET /page/", 0), 0u) << request;
    EXPECT_EQ(request.find("\r\n\r\n"), request.size() - 4) << request;
}

TEST_F(BrowserControlTest, TheSiteKeepsTheControlsMenuAndScriptErrorsAway) {
    Load(&CreateSystemBrowser);
    ASSERT_NE(host->Browser(), nullptr);
    ComPtr<IOleObject> object;
    host->Browser()->Object()->QueryInterface(__uuidof(IOleObject), object.ReceiveVoid());
    ASSERT_TRUE(object);
    ComPtr<IOleClientSite> site;
    ASSERT_EQ(object->GetClientSite(site.Receive()), S_OK);

    const auto ui = site.As<IDocHostUIHandler>();
    ASSERT_TRUE(ui);
    POINT at{10, 10};
    for (const DWORD menu :
         {CONTEXT_MENU_DEFAULT, CONTEXT_MENU_IMAGE, CONTEXT_MENU_ANCHOR, CONTEXT_MENU_TEXTSELECT}) {
        EXPECT_EQ(ui->ShowContextMenu(menu, &at, nullptr, nullptr), S_OK) << menu;
    }
    DOCHOSTUIINFO info{};
    info.cbSize = sizeof info;
    ASSERT_EQ(ui->GetHostInfo(&info), S_OK);
    EXPECT_NE(info.dwFlags & DOCHOSTUIFLAG_NO3DBORDER, 0u);

    const auto commands = site.As<IOleCommandTarget>();
    ASSERT_TRUE(commands);
    VARIANT goOn;
    VariantInit(&goOn);
    EXPECT_EQ(commands->Exec(&kDocHostCommandHandler, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &goOn),
              S_OK);
    EXPECT_EQ(goOn.vt, VT_BOOL);
    EXPECT_EQ(goOn.boolVal, VARIANT_TRUE);

    const auto browser = object.As<IWebBrowser2>();
    VARIANT_BOOL silent = VARIANT_FALSE;
    ASSERT_EQ(browser->get_Silent(&silent), S_OK);
    EXPECT_EQ(silent, VARIANT_TRUE);
}

// The control's own events, raised through its connection point as a page would raise
// them: a new window is always cancelled, only a web address is handed on, and a loaded
// document is told.
TEST(BrowserControlEvents, ANewWindowIsCancelledAndOnlyAWebAddressGoesOn) {
    OleSession ole;
    const HWND place = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 200, nullptr,
                                       nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(place, nullptr);
    std::vector<Text> opened;
    int completed = 0;
    auto control = BrowserControlHost::Create(
        place, &CreateSystemBrowser, [&](const Text& address) { opened.push_back(address); }, {},
        [&] { ++completed; });
    ASSERT_NE(control, nullptr);
    ComPtr<IConnectionPointContainer> points;
    control->Object()->QueryInterface(__uuidof(IConnectionPointContainer), points.ReceiveVoid());
    ASSERT_TRUE(points);
    ComPtr<IConnectionPoint> events;
    ASSERT_EQ(points->FindConnectionPoint(DIID_DWebBrowserEvents2, events.Receive()), S_OK);
    ComPtr<IEnumConnections> sinks;
    ASSERT_EQ(events->EnumConnections(sinks.Receive()), S_OK);
    CONNECTDATA connection{};
    ASSERT_EQ(sinks->Next(1, &connection, nullptr), S_OK);
    const auto sink = ComPtr<IUnknown>::Adopt(connection.pUnk).As<IDispatch>();
    ASSERT_TRUE(sink);

    struct Case {
        const wchar_t* url;
        std::vector<Text> opened;
    };
    const Case cases[] = {
        {L"https://a.test/x", {"https://a.test/x"}},
        {L"javascript:void(0)", {}},
        {L"file:///C:/windows/win.ini", {}},
    };
    for (const Case& c : cases) {
        opened.clear();
        IDispatch* window = nullptr;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        // Last first: ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl.
        VARIANT arguments[5];
        for (VARIANT& argument : arguments) {
            VariantInit(&argument);
        }
        arguments[4].vt = VT_BYREF | VT_DISPATCH;
        arguments[4].ppdispVal = &window;
        arguments[3].vt = VT_BYREF | VT_BOOL;
        arguments[3].pboolVal = &cancel;
        arguments[2].vt = VT_I4;
        arguments[2].lVal = 0;
        arguments[1].vt = VT_BSTR;
        arguments[1].bstrVal = SysAllocString(L"http://page.test/");
        arguments[0].vt = VT_BSTR;
        arguments[0].bstrVal = SysAllocString(c.url);
        DISPPARAMS parameters{arguments, nullptr, 5, 0};
        EXPECT_EQ(sink->Invoke(DISPID_NEWWINDOW3, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                               &parameters, nullptr, nullptr, nullptr),
                  S_OK);
        EXPECT_EQ(cancel, VARIANT_TRUE);
        EXPECT_EQ(opened, c.opened);
        VariantClear(&arguments[1]);
        VariantClear(&arguments[0]);
    }

    // A page's script does not close the control either.
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT arguments[2];
    VariantInit(&arguments[0]);
    VariantInit(&arguments[1]);
    arguments[1].vt = VT_BOOL;
    arguments[1].boolVal = VARIANT_FALSE;
    arguments[0].vt = VT_BYREF | VT_BOOL;
    arguments[0].pboolVal = &cancel;
    DISPPARAMS parameters{arguments, nullptr, 2, 0};
    sink->Invoke(DISPID_WINDOWCLOSING, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters,
                 nullptr, nullptr, nullptr);
    EXPECT_EQ(cancel, VARIANT_TRUE);

    // A document that has finished loading is told on (the poll timer ticks on it).
    VARIANT loaded[2];
    VariantInit(&loaded[0]);
    VariantInit(&loaded[1]);
    loaded[1].vt = VT_DISPATCH;
    loaded[1].pdispVal = nullptr;
    loaded[0].vt = VT_BSTR;
    loaded[0].bstrVal = SysAllocString(L"http://page.test/");
    DISPPARAMS loadedParameters{loaded, nullptr, 2, 0};
    sink->Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                 &loadedParameters, nullptr, nullptr, nullptr);
    VariantClear(&loaded[0]);
    EXPECT_EQ(completed, 1);

    control.reset();
    DestroyWindow(place);
}

// Where the control cannot be made (not there, or not a browser), the window goes on with
// an empty place: the user is told once, when the window is up, and the rest works.
TEST_F(BrowserControlTest, WithoutTheControlThePlaceStaysAndTheUserIsToldOnce) {
    struct Case {
        const char* what;
        BrowserFactory factory;
    };
    const Case cases[] = {
        {"not registered",
         [](IUnknown** object) {
             *object = nullptr;
             return static_cast<long>(REGDB_E_CLASSNOTREG);
         }},
        {"not a browser",
         [](IUnknown** object) {
             IStream* stream = nullptr;
             const HRESULT made = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
             *object = stream;
             return static_cast<long>(made);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        created = 0;
        plays = 0;
        BoxAnswerer answerer;
        std::size_t boxesBeforeCreated = 0;
        onCreated = [&] { boxesBeforeCreated = answerer.Texts().size(); };
        ::testing::internal::CaptureStderr();
        Load(c.factory);
        EXPECT_EQ(host->Browser(), nullptr);
        ASSERT_NE(Place(), nullptr);
        EXPECT_EQ(GetWindow(Place(), GW_CHILD), nullptr);
        const bool createdRan = PumpUntil([&] { return created == 1; });
        // Whatever else comes, it comes with the next messages.
        PumpFor(300);
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(createdRan);
        EXPECT_EQ(boxesBeforeCreated, 1u);
        EXPECT_EQ(answerer.Texts(), std::vector<std::wstring>{L"无法创建浏览器控件！"});
        const std::string logged = "zefra: message: 无法创建浏览器控件！";
        ASSERT_NE(log.find(logged), std::string::npos) << log;
        EXPECT_EQ(log.find(logged, log.find(logged) + 1), std::string::npos) << log;

        host->NavigateBrowser(Control::Browser1, "http://a.test/");
        host->WriteControlProperty(Control::Browser1, Property::Width, 400);
        EXPECT_EQ(SizeOf(Place()).cx, 400);
        SendMessageW(host->Window(Control::Button1), BM_CLICK, 0, 0);
        EXPECT_EQ(plays, 1);
        host.reset();
    }
}

} // namespace
} // namespace zefra
