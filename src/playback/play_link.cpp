#include "playback/play_link.h"

#include "net/url.h"
#include "playback/show_in_page.h"
#include "state/build_constants.h"
#include "state/globals.h"
#include "text/percent.h"
#include "text/utf8_gbk.h"

namespace zefra {

namespace {

constexpr int kErrorThreshold = 100;
constexpr char kEllipsis[] = "\xA1\xAD"; // … in GBK

// A service's error text as the message box shows it: at most kMaxErrorCharacters,
// "…" where it was cut, so that any answer gives a readable box at once.
Text ErrorTextForBox(const Text& text) {
    Text shown = FirstCharacters(text, kMaxErrorCharacters);
    if (shown.size() < text.size()) {
        shown += kEllipsis;
    }
    return shown;
}

} // namespace

Text EndpointPrefix(int mode) {
    switch (mode) {
    case 1:
        return Text("http://") + kParseHostA + "/?u=";
    case 2:
    case 3:
        return Text("http://") + kParseHostB + "/?u=";
    case 4:
        return Text("http://") + kParseHostC + "/?u=";
    default:
        return {};
    }
}

PlayAnswer CutPlayAnswer(const Text& answer) {
    const int e = FindText(answer, "errinfo");
    if (e <= kErrorThreshold) {
        const int f = FindText(answer, "<iframe");
        const int g = FindText(answer, "src=", f);
        const int s = g + 5;
        const int m = FindText(answer, "></iframe>", s);
        return {false, MidText(answer, s, (m - 1) - s)};
    }
    const int f = FindText(answer, "style>", e);
    const int s = f + 6;
    const int l = FindText(answer, "</span>", s);
    return {true, MidText(answer, s, l - s)};
}

void PlayLink(AppContext& app, int mode, const Text& link) {
    const Text address = EndpointPrefix(mode) + PercentEncode(PercentDecode(link));
    Text headers = Text("Referer: http://") + kParseRefererHost + "/\r\n";
    Text response;
    const Bytes body = HttpFetch(app.http, address, Text(), Text(), &headers, Text(), &response);
    // A request that reached no service (nothing could be opened, or the send found no
    // server: no body and no header block) is no empty answer: the page stays as it is
    // and the user is told.
    if (body == HttpFetchFailure() || (body.empty() && response.rfind("HTTP/", 0) != 0)) {
        app.gui.ShowMessage(app.messages.ServiceUnreachable(UrlHost(address, true)));
        return;
    }
    PlayAnswer cut = CutPlayAnswer(TextFromBytes(body));
    g_PlayerText = std::move(cut.text);
    if (!cut.error) {
        // A copy: attaching lets events run, and a nested request may replace the global.
        const Text playerAddress = g_PlayerText;
        ShowInPage(app, playerAddress, Text());
        return;
    }
    // The mode of this moment, not the request's: a radio click during the request
    // decides how the text is read.
    if (g_PlayMode == 2 || g_PlayMode == 3) {
        g_PlayerText = PercentDecodeUtf8(g_PlayerText, app.codePage);
    }
    const Text errorText = ErrorTextForBox(g_PlayerText);
    ShowInPage(app, Text(), errorText);
}

} // namespace zefra
