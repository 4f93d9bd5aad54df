#include "backends/windows/browser_control_host.h"

#include "backends/windows/com_object.h"
#include "backends/windows/com_ptr.h"
#include "backends/windows/gbk_wide.h"
#include "net/url.h"

#include <algorithm>
#include <string>
#include <windows.h>
// After windows.h, which they need.
#include <docobj.h>
#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <ole2.h>

namespace zefra::windows_backend {

namespace {

constexpr wchar_t kEmulationKey[] =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
// The document mode of the control's last version, 11, whatever a page's doctype asks for.
constexpr DWORD kNewestDocumentMode = 11001;
// The longest path the system's wide functions take.
constexpr std::size_t kLongestPath = 32768;

// The command group in which the control asks its host before it shows a script error.
constexpr GUID kDocHostCommandHandler = {
    0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};

struct BstrDeleter {
    void operator()(wchar_t* text) const { SysFreeString(text); }
};
using Bstr = std::unique_ptr<wchar_t, BstrDeleter>;

std::wstring ModuleFileName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        // Cut short: the buffer was too small.
        if (path.size() >= kLongestPath) {
            return {};
        }
        path.resize(path.size() * 2);
    }
}

// An event's "Cancel" argument, which the control passes by reference.
void Cancel(VARIANT& argument) {
    if (argument.vt == (VT_BYREF | VT_BOOL) && argument.pboolVal != nullptr) {
        *argument.pboolVal = VARIANT_TRUE;
    }
}

// The control's one contact with us. The control may hold references to it after the
// host has closed it; the host detaches it first, and a detached site hands nothing on.
class Site final : public ComObject<Site, IOleClientSite, IOleInPlaceSite, IOleInPlaceFrame,
                                    IDocHostUIHandler, IOleCommandTarget, IDispatch> {
public:
    Site(HWND place, std::function<void(const Text& address)> openNewWindow,
         std::function<void(bool on)> fullScreen, std::function<void()> documentComplete)
        : place_(place), openNewWindow_(std::move(openNewWindow)),
          fullScreen_(std::move(fullScreen)), documentComplete_(std::move(documentComplete)) {}

    void Detach() {
        place_ = nullptr;
        openNewWindow_ = nullptr;
        fullScreen_ = nullptr;
        documentComplete_ = nullptr;
    }

    // IOleClientSite: an object that is never saved and has no container to name.
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
        return Nothing(moniker, E_NOTIMPL);
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
        return Nothing(container, E_NOINTERFACE);
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow, of the in-place site and of the frame alike: the place.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (window == nullptr) {
            return E_POINTER;
        }
        *window = place_;
        return place_ != nullptr ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite: the control fills the place; its size is ours to set.
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override {
        return place_ != nullptr ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame,
                                               IOleInPlaceUIWindow** document, RECT* position,
                                               RECT* clip, OLEINPLACEFRAMEINFO* info) override {
        if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr ||
            info == nullptr) {
            return E_POINTER;
        }
        if (place_ == nullptr) {
            *frame = nullptr;
            *document = nullptr;
            return E_FAIL;
        }
        // The site is its own frame; there is no document window between the two.
        *frame = static_cast<IOleInPlaceFrame*>(this);
        AddRef();
        *document = nullptr;
        GetClientRect(place_, position);
        *clip = *position;
        info->fMDIApp = FALSE;
        info->hwndFrame = GetAncestor(place_, GA_ROOT);
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow and IOleInPlaceFrame: a frame with no menus, tool space or
    // status bar to share.
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override {
        return INPLACE_E_NOTOOLSPACE;
    }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    // Of the frame and of the UI handler alike.
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IDocHostUIHandler.
    HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
        // "Shown": the control shows no menu of its own (a page's own menu still works).
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override {
        if (info == nullptr) {
            return E_POINTER;
        }
        // The page fills its place without a sunken edge, its form controls in the
        // system's visual style.
        info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_THEME;
        info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
        info->pchHostCss = nullptr;
        info->pchHostNS = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                     IOleInPlaceFrame*, IOleInPlaceUIWindow*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE HideUI() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UpdateUI() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, const GUID*, DWORD) override {
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* key, DWORD) override {
        return Nothing(key, S_FALSE);
    }
    HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget** target) override {
        return Nothing(target, E_NOTIMPL);
    }
    HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) override {
        return Nothing(external, S_FALSE);
    }
    HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR* translated) override {
        return Nothing(translated, S_FALSE);
    }
    HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject** filtered) override {
        return Nothing(filtered, S_FALSE);
    }

    // IOleCommandTarget: asked before a script error is shown, the answer is "shown, and
    // let the page's scripts go on".
    HRESULT STDMETHODCALLTYPE QueryStatus(const GUID* group, ULONG, OLECMD*, OLECMDTEXT*) override {
        return group != nullptr && !IsEqualGUID(*group, kDocHostCommandHandler)
                   ? OLECMDERR_E_UNKNOWNGROUP
                   : OLECMDERR_E_NOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE Exec(const GUID* group, DWORD command, DWORD, VARIANT*,
                                   VARIANT* out) override {
        if (group == nullptr) {
            return OLECMDERR_E_NOTSUPPORTED;
        }
        if (!IsEqualGUID(*group, kDocHostCommandHandler)) {
            return OLECMDERR_E_UNKNOWNGROUP;
        }
        if (command != OLECMDID_SHOWSCRIPTERROR) {
            return OLECMDERR_E_NOTSUPPORTED;
        }
        if (out != nullptr) {
            VariantClear(out);
            out->vt = VT_BOOL;
            out->boolVal = VARIANT_TRUE;
        }
        return S_OK;
    }

    // IDispatch, as the sink of the control's events (DWebBrowserEvents2).
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        return Nothing(info, E_NOTIMPL);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* parameters,
                                     VARIANT*, EXCEPINFO*, UINT*) override {
        if (parameters == nullptr || parameters->rgvarg == nullptr) {
            return S_OK;
        }
        // Arguments come last first.
        VARIANT* arguments = parameters->rgvarg;
        switch (member) {
        case DISPID_NEWWINDOW3:
            // (ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl): no window of the
            // control's own, web addresses to the default browser.
            if (parameters->cArgs >= 5) {
                Cancel(arguments[3]);
                if (arguments[0].vt == VT_BSTR && openNewWindow_) {
                    const std::wstring_view url(arguments[0].bstrVal,
                                                SysStringLen(arguments[0].bstrVal));
                    if (const auto address = NewWindowAddress(url)) {
                        // The handler may detach us; it runs on a copy.
                        const auto open = openNewWindow_;
                        open(*address);
                    }
                }
            }
            break;
        case DISPID_ONFULLSCREEN:
        case DISPID_ONTHEATERMODE:
            // (FullScreen) and (TheaterMode): the control only reports the change. The
            // handler may detach us; it runs on a copy.
            if (parameters->cArgs >= 1 && fullScreen_) {
                const auto tell = fullScreen_;
                tell(IsOn(arguments[0]));
            }
            break;
        case DISPID_DOCUMENTCOMPLETE:
            // (pDisp, URL): the handler may detach us; it runs on a copy.
            if (documentComplete_) {
                const auto tell = documentComplete_;
                tell();
            }
            break;
        case DISPID_WINDOWCLOSING:
            // (IsChildWindow, Cancel): a page's script does not close the control.
            if (parameters->cArgs >= 2) {
                Cancel(arguments[0]);
            }
            break;
        default:
            break;
        }
        return S_OK;
    }

private:
    friend ComObject;
    ~Site() = default;

    void* Find(REFIID iid) {
        if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(IOleClientSite))) {
            return static_cast<IOleClientSite*>(this);
        }
        if (IsEqualIID(iid, __uuidof(IOleWindow)) || IsEqualIID(iid, __uuidof(IOleInPlaceSite))) {
            return static_cast<IOleInPlaceSite*>(this);
        }
        if (IsEqualIID(iid, __uuidof(IOleInPlaceUIWindow)) ||
            IsEqualIID(iid, __uuidof(IOleInPlaceFrame))) {
            return static_cast<IOleInPlaceFrame*>(this);
        }
        if (IsEqualIID(iid, __uuidof(IDocHostUIHandler))) {
            return static_cast<IDocHostUIHandler*>(this);
        }
        if (IsEqualIID(iid, __uuidof(IOleCommandTarget))) {
            return static_cast<IOleCommandTarget*>(this);
        }
        if (IsEqualIID(iid, __uuidof(IDispatch)) || IsEqualIID(iid, DIID_DWebBrowserEvents2)) {
            return static_cast<IDispatch*>(this);
        }
        return nullptr;
    }

    // An out argument that receives nothing, and the answer that goes with it.
    template <typename T>
    static HRESULT Nothing(T** out, HRESULT answer) {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        return answer;
    }

    static bool IsOn(const VARIANT& argument) {
        if (argument.vt == (VT_BYREF | VT_BOOL) && argument.pboolVal != nullptr) {
            return *argument.pboolVal != VARIANT_FALSE;
        }
        return argument.vt == VT_BOOL && argument.boolVal != VARIANT_FALSE;
    }

    HWND place_;
    std::function<void(const Text& address)> openNewWindow_;
    std::function<void(bool on)> fullScreen_;
    std::function<void()> documentComplete_;
};

} // namespace

long CreateSystemBrowser(IUnknown** object) {
    return CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IUnknown),
                            reinterpret_cast<void**>(object));
}

void RequestNewestDocumentMode() {
    const std::wstring path = ModuleFileName();
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (name.empty()) {
        return;
    }
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kEmulationKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    const DWORD mode = kNewestDocumentMode;
    RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode),
                   sizeof mode);
    RegCloseKey(key);
}

std::optional<Text> NewWindowAddress(std::wstring_view url) {
    Text address = GbkFromWide(url);
    if (!IsWebAddress(address)) {
        return std::nullopt;
    }
    return address;
}

struct BrowserControlHost::Parts {
    // Declared first, so released last: the control's references to it go before ours.
    ComPtr<Site> site;
    HWND place = nullptr;
    ComPtr<IOleObject> object;
    ComPtr<IWebBrowser2> browser;
    ComPtr<IOleInPlaceObject> inPlace;
    ComPtr<IOleInPlaceActiveObject> active;
    ComPtr<IConnectionPoint> events;
    DWORD eventsCookie = 0;
};

BrowserControlHost::BrowserControlHost(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

std::unique_ptr<BrowserControlHost>
BrowserControlHost::Create(HWND place, const BrowserFactory& factory,
                           std::function<void(const Text& address)> openNewWindow,
                           std::function<void(bool on)> fullScreen,
                           std::function<void()> documentComplete) {
    if (place == nullptr || !factory) {
        return nullptr;
    }
    ComPtr<IUnknown> made;
    if (FAILED(factory(made.Receive())) || !made) {
        return nullptr;
    }
    auto parts = std::make_unique<Parts>();
    parts->object = made.As<IOleObject>();
    parts->browser = made.As<IWebBrowser2>();
    if (!parts->object || !parts->browser) {
        return nullptr;
    }
    parts->place = place;
    parts->site = ComPtr<Site>::Adopt(new Site(place, std::move(openNewWindow),
                                               std::move(fullScreen), std::move(documentComplete)));
    // From here on the host's destructor undoes whatever was done.
    auto host = std::make_unique<BrowserControlHost>(std::move(parts));
    Parts& p = *host->parts_;
    IOleClientSite* site = p.site.get();
    if (FAILED(p.object->SetClientSite(site))) {
        return nullptr;
    }
    // Script errors are not shown, nor any other dialog the control would raise itself.
    p.browser->put_Silent(VARIANT_TRUE);
    if (const auto points = p.browser.As<IConnectionPointContainer>()) {
        if (FAILED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, p.events.Receive())) ||
            !p.events ||
            FAILED(p.events->Advise(static_cast<IDispatch*>(p.site.get()), &p.eventsCookie))) {
            p.events.Reset();
        }
    }
    RECT area{};
    GetClientRect(place, &area);
    if (FAILED(p.object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, place, &area))) {
        return nullptr;
    }
    p.inPlace = p.object.As<IOleInPlaceObject>();
    p.active = p.object.As<IOleInPlaceActiveObject>();
    host->Fit(area.right, area.bottom);
    return host;
}

BrowserControlHost::~BrowserControlHost() {
    Parts& p = *parts_;
    if (p.events) {
        p.events->Unadvise(p.eventsCookie);
    }
    if (p.inPlace) {
        p.inPlace->InPlaceDeactivate();
    }
    if (p.object) {
        p.object->Close(OLECLOSE_NOSAVE);
        p.object->SetClientSite(nullptr);
    }
    if (p.site) {
        p.site->Detach();
    }
}

void BrowserControlHost::Navigate(const Text& address) {
    const std::wstring wide = WideFromGbk(address);
    const Bstr url(SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size())));
    if (url == nullptr) {
        return;
    }
    // VT_EMPTY for the flags, the target frame, the post data and the headers.
    VARIANT none;
    VariantInit(&none);
    parts_->browser->Navigate(url.get(), &none, &none, &none, &none);
}

void BrowserControlHost::Fit(int width, int height) {
    if (!parts_->inPlace) {
        return;
    }
    const RECT area{0, 0, std::max(width, 0), std::max(height, 0)};
    parts_->inPlace->SetObjectRects(&area, &area);
}

void BrowserControlHost::EndFullScreen() {
    const ComPtr<IWebBrowser2>& browser = parts_->browser;
    VARIANT_BOOL on = VARIANT_FALSE;
    if (SUCCEEDED(browser->get_FullScreen(&on)) && on != VARIANT_FALSE) {
        browser->put_FullScreen(VARIANT_FALSE);
    }
    on = VARIANT_FALSE;
    if (SUCCEEDED(browser->get_TheaterMode(&on)) && on != VARIANT_FALSE) {
        browser->put_TheaterMode(VARIANT_FALSE);
    }
}

bool BrowserControlHost::TakeKey(MSG& message) {
    if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST || !parts_->active ||
        message.hwnd == nullptr || !IsChild(parts_->place, message.hwnd)) {
        return false;
    }
    return parts_->active->TranslateAccelerator(&message) == S_OK;
}

IUnknown* BrowserControlHost::Object() const {
    return parts_->object.get();
}

} // namespace zefra::windows_backend
