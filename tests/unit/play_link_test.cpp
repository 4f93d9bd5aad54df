#include "fakes/fake_app.h"
#include "net/url.h"
#include "playback/play_link.h"
#include "playback/show_in_page.h"
#include "state/build_constants.h"
#include "state/globals.h"

#include <gtest/gtest.h>

namespace zefra {
namespace {

using namespace fakes;

class PlayLinkTest : public FakeAppTest {
protected:
    void SetUp() override {
        FakeAppTest::SetUp();
        g_PlayMode = 1;
    }

    // Plays `link` against an answer; returns what was shown: "page <address>" or
    // "message <text>".
    std::string Play(int mode, const Text& link, const Text& answer) {
        netLog.clear();
        gui.calls.clear();
        windows.automation.calls.clear();
        net.Answer({answer});
        net.rawHeaders = "HTTP/1.1 200 OK\r\n\r\n";
        PlayLink(app, mode, link);
        if (!gui.calls.empty()) {
            return gui.calls.back();
        }
        return "page " + g_PlayerText;
    }
};

TEST_F(PlayLinkTest, SendsTheLinkToTheModesEndpointWithTheReferer) {
    const std::pair<int, Text> cases[] = {
        {1, kParseHostA}, {2, kParseHostB}, {3, kParseHostB}, {4, kParseHostC}};
    for (const auto& [mode, host] : cases) {
        Play(mode, "http://v/a b%41", "");
        EXPECT_EQ(netLog[1], "connect " + UrlHost("http://" + host + "/") + " " +
                                 std::to_string(UrlPort("http://" + host + "/")));
        // Decoded, then encoded: the blank escaped, %41 sent as the plain letter.
        EXPECT_EQ(netLog[2], "request [] /?u=http%3A%2F%2Fv%2Fa%20bA HTTP/1.1") << mode;
        EXPECT_EQ(net.sentHeaders.substr(0, net.sentHeaders.find("\r\n") + 2),
                  "Referer: http://" + Text(kParseRefererHost) + "/\r\n");
        EXPECT_EQ(net.sentHeaders.find("Referer: ", 1), Text::npos); // no second Referer
    }
    EXPECT_EQ(EndpointPrefix(0), "");
    EXPECT_EQ(EndpointPrefix(5), "");
}

Text ErrorAnswerAt(int position, const Text& text) {
    Text answer(static_cast<std::size_t>(position - 1), 'x');
    return answer + "errinfo\"><span style>" + text + "</span>";
}

TEST_F(PlayLinkTest, CutsThePlayerAddressOrTheErrorText) {
    struct Case {
        const char* what;
        int mode;
        Text answer;
        std::string shown;
    };
    const Text player = "<p><iframe src=\"http://p/play?id=1\"></iframe></p>";
    const Case cases[] = {
        {"a player answer", 1, player, "page http://p/play?id=1"},
        {"errinfo at 100 is still a player answer", 1, ErrorAnswerAt(100, "bad") + player,
         "page http://p/play?id=1"},
        {"errinfo at 101 is an error answer", 1, ErrorAnswerAt(101, "bad%20link"),
         "message bad%20link"},
        {"modes 2 and 3 decode UTF-8", 2, ErrorAnswerAt(200, "%E8%A7%A3%E6%9E%90"),
         "message \xBD\xE2\xCE\xF6"},
        {"mode 3 too", 3, ErrorAnswerAt(200, "a%20b"), "message a b"},
        {"mode 4 shows it as sent", 4, ErrorAnswerAt(200, "a%20b"), "message a%20b"},
        {"a failed request blanks the page", 1, "", "page "},
        {"attributes after src run on", 1, "<iframe src='http://u' id=x></iframe>",
         "page http://u' id="},
        {"no src= cuts from position 4", 1, "012http://x\"></iframe>", "page http://x"},
        {"an address that is no web address is not shown", 1,
         "<iframe src=\"javascript:alert(1)\"></iframe>",
         "message " + app.messages.unshowableAddress},
        {"no closing tag gives nothing", 1, "<iframe src=\"u\">", "page "},
        {"no style> after errinfo cuts from position 5", 1,
         "<style>" + Text(100, 'y') + "errinfo</span>", "message le>" + Text(100, 'y') + "errinfo"},
        {"no </span> blanks the page", 1, ErrorAnswerAt(200, "t").substr(0, 225), "page "},
    };
    for (const auto& c : cases) {
        g_PlayMode = c.mode;
        EXPECT_EQ(Play(c.mode, "l", c.answer), c.shown) << c.what;
    }
}

TEST_F(PlayLinkTest, AnErrorTextIsShownUpToItsLimitWithAnEllipsis) {
    const Text exact(kMaxErrorCharacters, 'e');
    EXPECT_EQ(Play(1, "l", ErrorAnswerAt(200, exact)), "message " + exact);
    // 2 MB of double-byte characters: the first characters whole, then "…".
    Text huge;
    for (int i = 0; i < 1'000'000; ++i) {
        huge += "\xD6\xD0";
    }
    Text expected;
    for (std::size_t i = 0; i < kMaxErrorCharacters; ++i) {
        expected += "\xD6\xD0";
    }
    EXPECT_EQ(Play(1, "l", ErrorAnswerAt(200, "x" + huge)),
              "message x" + expected.substr(0, expected.size() - 2) + "\xA1\xAD");
    EXPECT_EQ(g_PlayerText, "x" + huge); // the global keeps the whole text
}

TEST_F(PlayLinkTest, AServiceThatCannotBeReachedIsNamedAndThePageStays) {
    g_PlayerText = "http://p/earlier";
    for (bool RecordingInternetApi::*failure :
         {&RecordingInternetApi::failOpen, &RecordingInternetApi::failConnect,
          &RecordingInternetApi::failRequest}) {
        net.*failure = true;
        EXPECT_EQ(Play(2, "l", "<iframe src=\"http://p/x\"></iframe>"),
                  "message " + app.messages.ServiceUnreachable(kParseHostB));
        net.*failure = false;
        EXPECT_EQ(g_PlayerText, "http://p/earlier");
        EXPECT_TRUE(windows.acquired.empty()); // the page was not touched
    }
    // A send that found no server: no body, no header block.
    netLog.clear();
    gui.calls.clear();
    net.Answer({});
    net.rawHeaders.clear();
    PlayLink(app, 4, "l");
    EXPECT_EQ(gui.calls,
              std::vector<std::string>{"message " + app.messages.ServiceUnreachable(kParseHostC)});
    // An empty answer of a service that was reached is still an empty player page.
    EXPECT_EQ(Play(1, "l", ""), "page ");
}

TEST_F(PlayLinkTest, ARadioClickDuringTheRequestDecidesTheDecoding) {
    g_PlayMode = 1;
    events.onRun = [] { g_PlayMode = 2; };
    EXPECT_EQ(Play(1, "l", ErrorAnswerAt(150, "a%20b")), "message a b");
    g_PlayMode = 2;
    events.onRun = [] { g_PlayMode = 4; };
    EXPECT_EQ(Play(2, "l", ErrorAnswerAt(150, "a%20b")), "message a%20b");
}

} // namespace
} // namespace zefra
