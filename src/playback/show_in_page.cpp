#include "playback/show_in_page.h"

#include "net/url.h"
#include "state/globals.h"

namespace zefra {

namespace {

constexpr char kIframeTemplate[] =
    "<IFRAME marginHeight=0 width=\"100%\" height=\"100%\" src=\"{url}\" frameBorder=0 "
    "allowTransparency marginWidth=0 scrolling=no allowfullscreen></IFRAME>";
constexpr char kPlaceholder[] = "{url}";
constexpr char kScriptPrefix[] = "document.body.style.margin='0px';document.body.style.overflow="
                                 "'hidden';document.body.innerHTML='";
constexpr char kScriptSuffix[] = "'";

// Character by character as the code page reads the script on its way to the engine:
// the trail byte of a double-byte character is never taken for a special ASCII
// character, and a byte that the code page reads by itself (whatever came before it)
// is escaped by itself.
template <typename Escape>
Text EscapeEach(const Text& text, Escape escape) {
    Text out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (i + 1 < text.size() && IsCodePagePair(byte, static_cast<unsigned char>(text[i + 1]))) {
            out.push_back(text[i]);
            out.push_back(text[++i]);
        } else {
            escape(out, static_cast<char>(byte));
        }
    }
    return out;
}

Text EscapeHtmlAttribute(const Text& text) {
    return EscapeEach(text, [](Text& out, char c) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out.push_back(c);
        }
    });
}

Text EscapeJavaScriptString(const Text& text) {
    return EscapeEach(text, [](Text& out, char c) {
        static const char hex[] = "0123456789abcdef";
        if (c == '\\' || c == '\'') {
            out.push_back('\\');
            out.push_back(c);
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            out += "\\x";
            out.push_back(hex[(c >> 4) & 0xF]);
            out.push_back(hex[c & 0xF]);
        } else if (static_cast<unsigned char>(c) >= 0x81 && static_cast<unsigned char>(c) <= 0xFE) {
            // A lead byte without its trail: the code page would read it as a
            // replacement character, but beside the next escape's backslash as one
            // character with it, which would undo that escape. So the replacement
            // character goes in by name.
            out += "\\ufffd";
        } else {
            out.push_back(c);
        }
    });
}

} // namespace

Text EmbedScript(const Text& address) {
    const Text escaped = EscapeJavaScriptString(EscapeHtmlAttribute(address));
    return kScriptPrefix + ReplaceAllText(kIframeTemplate, kPlaceholder, escaped) + kScriptSuffix;
}

void ShowInPage(AppContext& app, const Text& address, const Text& message) {
    if (!message.empty()) {
        app.gui.ShowMessage(message);
        return;
    }
    // The IFRAME runs in the server page's origin: an address of another scheme
    // (javascript:, data:, file:) would run or show the answer's content there.
    if (!address.empty() && !IsWebAddress(address)) {
        app.gui.ShowMessage(app.messages.unshowableAddress);
        return;
    }
    const WindowHandle browser = app.gui.GetWindowHandle(Control::Browser1);
    if (g_Document->AttachAndExecute(browser, EmbedScript(address)) != 0) {
        return;
    }
    Text parked = address; // a copy first: the caller may pass g_PendingUrl itself
    g_PendingUrl = std::move(parked);
    app.gui.WriteControlProperty(Control::Timer1, Property::Period, kPollPeriodMs);
}

void OnPollTimer(AppContext& app) {
    const WindowHandle browser = app.gui.GetWindowHandle(Control::Browser1);
    if (g_Document->Attach(browser) == 1) {
        app.gui.WriteControlProperty(Control::Timer1, Property::Period, 0);
        const Text pending = g_PendingUrl; // attaching lets events run that may park anew
        ShowInPage(app, pending, Text());
    }
}

} // namespace zefra
