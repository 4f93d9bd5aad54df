// The system's web browser control in a window of ours, through a small OLE container
// of our own: a client site, an in-place site that is also its frame, a host UI handler
// (no context menu of the control's own, script errors silent) and a sink for the
// control's events (a page's new windows go to the default browser; its full screen and
// theatre mode are the host's to make).
#pragma once

#include "text/text.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

struct HWND__;
struct IUnknown;
struct tagMSG;

namespace zefra::windows_backend {

// Makes the browser object with one reference for the caller; answers as
// CoCreateInstance does (an HRESULT).
using BrowserFactory = std::function<long(IUnknown** object)>;

// The system's browser control (CLSID_WebBrowser), in process.
long CreateSystemBrowser(IUnknown** object);

// Asks the control for the newest document mode in this program: the per-user
// FEATURE_BROWSER_EMULATION value named by the executable's file name, 11001. Without it
// the control shows pages in an old mode. It must be set before the first control of
// the process is made; failures leave the old mode.
void RequestNewestDocumentMode();

// Where a page's request for a new window goes: the address, in GBK, when it is a web
// address (http or https), which goes to the default browser; otherwise nowhere. The
// control opens no window of its own either way.
std::optional<Text> NewWindowAddress(std::wstring_view url);

class BrowserControlHost {
public:
    // The object that `factory` makes, in place inside `place` and filling its client
    // area; null when it cannot be made or activated. `openNewWindow` gets the addresses
    // of NewWindowAddress; `fullScreen` is told when the control's FullScreen or
    // TheaterMode property turns on or off (OnFullScreen, OnTheaterMode): the control
    // itself only reports them. `documentComplete` is told when a document (a frame's
    // too) has finished loading (DocumentComplete).
    static std::unique_ptr<BrowserControlHost>
    Create(HWND__* place, const BrowserFactory& factory,
           std::function<void(const Text& address)> openNewWindow,
           std::function<void(bool on)> fullScreen = {},
           std::function<void()> documentComplete = {});
    // Deactivates and closes the control while its place still exists.
    ~BrowserControlHost();
    BrowserControlHost(const BrowserControlHost&) = delete;
    BrowserControlHost& operator=(const BrowserControlHost&) = delete;

    // Navigation with no flags, no target frame, no post data and no extra headers;
    // returns at once, failures unreported.
    void Navigate(const Text& address);
    // The control's new size, its place's client size.
    void Fit(int width, int height);
    // Turns the control's FullScreen and TheaterMode properties off where they are on,
    // which the control reports as it reports any change of them.
    void EndFullScreen();
    // Offers a key message meant for a window inside the control to the control first
    // (Tab, arrows and shortcuts inside the page); true when the control took it.
    bool TakeKey(tagMSG& message);
    // The control object (not counted for the caller).
    IUnknown* Object() const;

private:
    struct Parts;

public:
    // Made by Create, which alone has the parts.
    explicit BrowserControlHost(std::unique_ptr<Parts> parts);

private:
    std::unique_ptr<Parts> parts_;
};

} // namespace zefra::windows_backend
