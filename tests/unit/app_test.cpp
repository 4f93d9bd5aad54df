// The handlers, page embedding, the remote configuration and the play request, over
// fakes of every port.
#include "app/main_window.h"
#include "app/startup.h"
#include "config/cipher.h"
#include "config/config_signature.h"
#include "config/config_text.h"
#include "config/remote_config.h"
#include "elements/global_lists.h"
#include "fakes/fake_app.h"
#include "net/url.h"
#include "playback/play_link.h"
#include "playback/show_in_page.h"
#include "state/build_constants.h"
#include "state/globals.h"
#include "text/utf8_gbk.h"

#include <gtest/gtest.h>

namespace zefra {
namespace {

using namespace fakes;

Text Gbk(const char* utf8) {
    FakeCodePage codePage;
    return Utf8ToGbk(BytesFromText(utf8), codePage);
}

class AppTest : public FakeAppTest {
protected:
    void DocumentReady(bool ready) { windows.windows[6].answers = ready; }
    // The scripts that reached the document, in order.
    std::vector<std::string> Scripts() const {
        std::vector<std::string> scripts;
        for (const auto& call : windows.automation.calls) {
            const auto at = call.find(" execScript [");
            if (at != std::string::npos) {
                scripts.push_back(call.substr(at + 13, call.size() - at - 13 - 14));
            }
        }
        return scripts;
    }
};

TEST_F(AppTest, LaysTheWindowOutByTheRule) {
    struct Case {
        int width, height, browserWidth, browserHeight, groupLeft, groupTop;
    };
    const Case cases[] = {
        {900, 567, 892, 437, 14, 443},
        {861, 567, 853, 437, -5, 443}, // (861 - 872) / 2 = -5.5 truncates toward zero
        {901, 567, 893, 437, 14, 443},
        {903, 600, 895, 470, 15, 476},
        {1920, 1080, 1912, 950, 524, 956},
    };
    for (const auto& c : cases) {
        gui.properties[{Control::MainWindow, Property::Width}] = c.width;
        gui.properties[{Control::MainWindow, Property::Height}] = c.height;
        OnMainWindowResized(app);
        EXPECT_EQ((gui.properties[{Control::Browser1, Property::Width}]), c.browserWidth);
        EXPECT_EQ((gui.properties[{Control::Browser1, Property::Height}]), c.browserHeight);
        EXPECT_EQ((gui.properties[{Control::GroupBox1, Property::Left}]), c.groupLeft) << c.width;
        EXPECT_EQ((gui.properties[{Control::GroupBox1, Property::Top}]), c.groupTop);
        EXPECT_EQ((gui.properties[{Control::Browser1, Property::Left}]), 1);
        EXPECT_EQ((gui.properties[{Control::GroupBox1, Property::Width}]), 872);
    }
}

TEST_F(AppTest, UploadShowsItsNoticeThenOpensTheUploadSite) {
    OnUploadClicked(app);
    EXPECT_EQ(gui.calls,
              (std::vector<std::string>{"message " + app.messages.uploadNotice,
                                        std::string("open http://") + kConfigServerHost}));
    EXPECT_EQ(
        app.messages.uploadNotice,
        Gbk("打开网站后.尽量使用360或者谷歌浏览器！点BT上传后 得到BT加密字符，然后使用软件播放"));
}

TEST_F(AppTest, PlayRefusesAnEmptyLinkButSendsABlank) {
    OnPlayClicked(app);
    EXPECT_EQ(gui.calls, std::vector<std::string>{"message " + Gbk("对不起，请输入内容")});
    EXPECT_TRUE(netLog.empty());

    g_PlayMode = 1;
    gui.editText = " ";
    OnPlayClicked(app);
    EXPECT_EQ(netLog.at(2), "request [] /?u=%20 HTTP/1.1");
}

TEST_F(AppTest, RadioButtonsSetThePlayMode) {
    for (int mode : {3, 1, 4, 2}) {
        OnRadioClicked(mode);
        EXPECT_EQ(g_PlayMode, mode);
    }
}

TEST_F(AppTest, AMessageGoesToTheBoxAndNothingIsAttached) {
    ShowInPage(app, "http://x/", "hello");
    EXPECT_EQ(gui.calls, std::vector<std::string>{"message hello"});
    EXPECT_TRUE(windows.acquired.empty());
}

TEST_F(AppTest, ShowInPageEmbedsOrParksAndThePollShowsTheParkedAddress) {
    DocumentReady(false);
    ShowInPage(app, "http://home/", "");
    EXPECT_EQ(g_PendingUrl, "http://home/");
    EXPECT_EQ(gui.calls, std::vector<std::string>{"timer 100"});

    ShowInPage(app, "http://second/", ""); // parked again while polling
    EXPECT_EQ(g_PendingUrl, "http://second/");
    OnPollTimer(app); // still not ready: nothing happens
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"timer 100", "timer 100"}));
    EXPECT_TRUE(Scripts().empty());

    DocumentReady(true);
    ShowInPage(app, "http://now/", ""); // attaches at once: shown, timer left alone
    OnPollTimer(app);                   // then the parked address is shown over it
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"timer 100", "timer 100", "timer 0"}));
    EXPECT_EQ(Scripts(), (std::vector<std::string>{EmbedScript("http://now/"),
                                                   EmbedScript("http://second/")}));
    EXPECT_EQ(windows.acquired.size(), 6u);    // 2 failed, 1 failed poll, 1 shown, poll + its show
    EXPECT_EQ(g_PendingUrl, "http://second/"); // never cleared
}

TEST_F(AppTest, ShowInPageEmbedsOnlyWebAddressesAndTheEmptyOne) {
    for (const Text address : {"javascript:alert(document.cookie)", " data:text/html,x",
                               "file:///etc/passwd", "//elsewhere/x"}) {
        ShowInPage(app, address, "");
    }
    EXPECT_EQ(gui.calls, std::vector<std::string>(4, "message " + app.messages.unshowableAddress));
    EXPECT_TRUE(Scripts().empty());
    EXPECT_TRUE(windows.acquired.empty()); // the page is left as it was

    gui.calls.clear();
    ShowInPage(app, "", "");
    ShowInPage(app, "HTTPS://player/", "");
    EXPECT_TRUE(gui.calls.empty());
    EXPECT_EQ(Scripts(),
              (std::vector<std::string>{EmbedScript(""), EmbedScript("HTTPS://player/")}));
}

TEST_F(AppTest, EmbedScriptIsThePartsScriptForOrdinaryAddresses) {
    const Text address = "http://127.0.0.1:18081/player.html?v=1";
    const Text expected =
        "document.body.style.margin='0px';document.body.style.overflow='hidden';"
        "document.body.innerHTML='<IFRAME marginHeight=0 width=\"100%\" height=\"100%\" src=\"" +
        address +
        "\" frameBorder=0 allowTransparency marginWidth=0 scrolling=no allowfullscreen></IFRAME>'";
    EXPECT_EQ(EmbedScript(address), expected);
    // The design's script is 222 bytes around the address; the frame's permission for full
    // screen adds 16.
    constexpr std::size_t kFixed = 222 + 16;
    EXPECT_EQ(EmbedScript(address).size(), kFixed + address.size());
    EXPECT_EQ(EmbedScript("").size(), kFixed);
    EXPECT_EQ(EmbedScript("a{url}b").size(), kFixed + 7);  // inserted once, not replaced again
    EXPECT_EQ(EmbedScript("\x81\x5C").size(), kFixed + 2); // a trail byte 0x5C is no backslash
}

TEST_F(AppTest, EmbedScriptEscapesWhatWouldBreakOutOfTheAttributeOrString) {
    const std::pair<Text, Text> cases[] = {
        {"a'b", "a&#39;b"},
        {"a\"b", "a&quot;b"},
        {"a\\b", "a\\\\b"},
        {"a</script>", "a&lt;/script&gt;"},
        {"a&b", "a&amp;b"},
        {"a\nb", "a\\x0ab"},
        // Bytes the code page reads alone are escaped alone: 0x80 and 0xFF, and a lead
        // byte before a byte that cannot be its trail. Such a lead byte goes in as the
        // replacement character it reads as, so that it cannot pair with the backslash
        // of the next escape.
        {"\x80'", "\x80&#39;"},
        {"\xFF\\", "\xFF\\\\"},
        {"\x81\"", "\\ufffd&quot;"},
        {"\x81\n", "\\ufffd\\x0a"},
        {"\xB0\x02", "\\ufffd\\x02"},
        // A real double-byte character whose trail byte is "\\" stays whole.
        {"\x81\\'", "\x81\\&#39;"},
    };
    for (const auto& [address, inserted] : cases) {
        const Text script = EmbedScript(address);
        EXPECT_NE(script.find("src=\"" + inserted + "\" frameBorder"), Text::npos) << address;
    }
}

// A configuration server in the recording fake: the body is the payload for `config`.
void ServeConfig(RecordingInternetApi& net, const Text& config) {
    ToyDesBlock des; // stateless: the same cipher as the context's
    const Bytes payload = ConfigEncrypt(BytesFromText(config), kConfigPassPhrase, des);
    net.Answer({std::string(payload.begin(), payload.end())});
}

TEST_F(AppTest, TheCreatedEventLoadsTheConfigurationAndSetsModeOne) {
    ServeConfig(net, "server={http://a/s}\r\nzhuye={http://b/h}\r\n");
    OnMainWindowCreated(app);
    EXPECT_EQ(netLog[1], "connect " + UrlHost(ConfigAddress()) + " " +
                             std::to_string(UrlPort(ConfigAddress())));
    EXPECT_EQ(netLog[2], "request [] /config.asp HTTP/1.1");
    EXPECT_EQ(g_ServerUrl, "http://a/s");
    EXPECT_EQ(g_HomeUrl, "http://b/h");
    EXPECT_EQ(gui.calls, std::vector<std::string>{"navigate http://a/s"});
    EXPECT_EQ(Scripts(), std::vector<std::string>{EmbedScript("http://b/h")});
    EXPECT_EQ(g_PlayMode, 1);
}

TEST_F(AppTest, AHomePageThatIsNoWebAddressIsNotShown) {
    ServeConfig(net, "server={http://a/s}zhuye={javascript:alert(1)}");
    OnMainWindowCreated(app);
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"navigate http://a/s",
                                                   "message " + app.messages.unshowableAddress}));
    EXPECT_TRUE(Scripts().empty());
    EXPECT_EQ(g_PlayMode, 1); // the program goes on with the server page
}

TEST_F(AppTest, AConfigurationWithoutKeysStillNavigates) {
    ServeConfig(net, "SERVER={A}");
    OnMainWindowCreated(app);
    EXPECT_EQ(g_ServerUrl, "={A");
    EXPECT_EQ(g_HomeUrl, "R={A");
    // The home page's cut is no web address: it is not shown.
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"navigate ={A",
                                                   "message " + app.messages.unshowableAddress}));
    EXPECT_TRUE(Scripts().empty());
}

TEST_F(AppTest, NoConfigurationShowsTheMessageAndEndsWithCodeOne) {
    for (const std::string& body : {std::string(), std::string(255, '\0'), std::string(16, 'x')}) {
        gui.calls.clear();
        net.Answer({body});
        g_Document = std::make_unique<PageDocument>(windows);
        bool shutDown = false;
        gui.shutdown = [&] {
            shutDown = true;
            ShutdownRoutine();
        };
        OnMainWindowCreated(app);
        EXPECT_EQ(gui.calls, (std::vector<std::string>{
                                 "message " + Gbk("连接服务器失败！请稍后在试！"), "end 1"}));
        EXPECT_TRUE(shutDown);
        EXPECT_EQ(g_PlayMode, 0);
    }
}

// A build that trusts a key, and configurations signed with the fake's scheme.
class SignedConfigTest : public AppTest {
protected:
    static constexpr Ed25519PublicKey kKey{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                           12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                           23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    static constexpr char kPlain[] = "server={http://a/s}\r\nzhuye={http://b/h}\r\n";

    static Text SignatureHex(const Text& text, const Ed25519PublicKey& key = kKey) {
        return LowerHex(ToySignatureCheck::Sign(key, text));
    }
    static Text Signed(const Text& text) { return WithSignatureEntry(text, SignatureHex(text)); }

    // Starts up on `config`: true when the program went on to the server page.
    bool StartsOn(const Text& config) {
        gui.calls.clear();
        windows.automation.calls.clear();
        ServeConfig(net, config);
        OnMainWindowCreated(app);
        return gui.calls == std::vector<std::string>{"navigate http://a/s"} &&
               Scripts() == std::vector<std::string>{EmbedScript("http://b/h")};
    }
};

TEST_F(SignedConfigTest, WithoutAKeyTheEntryIsIgnored) {
    const Text cases[] = {
        kPlain,
        Signed(kPlain),
        Text("sign={not a signature}\r\n") + kPlain,
        Text(kPlain) + "sign={" + SignatureHex("other") + "}\r\n",
    };
    for (const Text& config : cases) {
        EXPECT_TRUE(StartsOn(config)) << config;
    }
}

TEST_F(SignedConfigTest, AValidSignatureStartsAsBefore) {
    app.configPublicKey = LowerHex(kKey);
    EXPECT_TRUE(StartsOn(Signed(kPlain)));
    // Anywhere in the text, with or without its line end.
    EXPECT_TRUE(StartsOn(Text(kPlain) + "sign={" + SignatureHex(kPlain) + "}"));
    app.configPublicKey = "0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F20";
    EXPECT_TRUE(StartsOn(Signed(kPlain)));
}

TEST_F(SignedConfigTest, TheEntriesAreReadFromTheSignedTextAlone) {
    app.configPublicKey = LowerHex(kKey);
    // Placed inside the first "server={", the entry would hide it from a reader of the
    // whole text, which would then find the second.
    const Text signedText = Text(kPlain) + "server={http://evil/}";
    EXPECT_TRUE(
        StartsOn("ser" + Text("sign={") + SignatureHex(signedText) + "}" + signedText.substr(3)));
}

TEST_F(SignedConfigTest, AMissingMalformedOrWrongSignatureEndsTheProgram) {
    const Text hex = SignatureHex(kPlain);
    Ed25519PublicKey otherKey = kKey;
    otherKey[31] ^= 1;
    struct Case {
        const char* what;
        Text config;
    };
    const Case cases[] = {
        {"missing", kPlain},
        {"no closing brace", kPlain + ("sign={" + hex)},
        {"running into the next entry", "sign={" + hex + kPlain},
        {"empty", WithSignatureEntry(kPlain, "")},
        {"a digit short", WithSignatureEntry(kPlain, hex.substr(1))},
        {"no hex digit", WithSignatureEntry(kPlain, hex.substr(0, 127) + "x")},
        {"of another text", WithSignatureEntry(kPlain, SignatureHex("server={http://a/s}"))},
        {"under another key", WithSignatureEntry(kPlain, SignatureHex(kPlain, otherKey))},
        {"text added after signing", Signed(kPlain) + "zhuye={http://evil/}"},
        {"the line end cut with the entry", "sign={" + hex + "}\r\n\r\n" + kPlain},
    };
    app.configPublicKey = LowerHex(kKey);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gui.calls.clear();
        g_PlayMode = 0;
        ServeConfig(net, c.config);
        OnMainWindowCreated(app);
        EXPECT_EQ(gui.calls,
                  (std::vector<std::string>{"message " + Gbk("配置签名无效！"), "end 1"}));
        EXPECT_TRUE(Scripts().empty());
        EXPECT_EQ(g_PlayMode, 0);
    }
}

TEST_F(AppTest, StartUpRunsInOrderAndShutdownReleasesTheGlobals) {
    ServeConfig(net, "server={s}zhuye={h}");
    g_Document.reset();
    EXPECT_EQ(RunZefra(app), 0);
    EXPECT_EQ(gui.calls.front(), "load window");
    EXPECT_EQ(gui.calls.back(), "message loop");
    ASSERT_TRUE(gui.shutdown);
    ASSERT_NE(g_Document, nullptr);
    gui.shutdown();
    EXPECT_EQ(g_Document, nullptr);
    EXPECT_TRUE(g_ServerUrl.empty() && g_HomeUrl.empty() && g_PendingUrl.empty());
}

TEST_F(AppTest, ShutdownReleasesTheDocumentBeforeTheElementLists) {
    // A page with one div, held by the document's array and by g_Divs.
    RecordingAutomation& automation = windows.automation;
    const ObjectId document = windows.document = automation.NewObject();
    const ObjectId all = automation.members[{document, "all"}] = automation.NewObject();
    const ObjectId divs = automation.members[{all, "tags div"}] = automation.NewObject();
    automation.values[{divs, "length"}] = std::int32_t{1};
    const ObjectId div = automation.members[{divs, "item 0 0"}] = automation.NewObject();
    ASSERT_EQ(g_Document->Attach(gui.browserWindow), 1);
    ASSERT_EQ(g_Divs->GetCount(), 1);

    automation.released.clear();
    ShutdownRoutine();
    const auto& released = automation.released;
    // The document's own reference to the div goes with it; g_Divs' goes after.
    ASSERT_EQ(std::count(released.begin(), released.end(), div), 2);
    const auto documentAt = std::find(released.begin(), released.end(), document);
    const auto lastDivAt = std::find(released.rbegin(), released.rend(), div).base() - 1;
    ASSERT_NE(documentAt, released.end());
    EXPECT_LT(documentAt, lastDivAt);
}

} // namespace
} // namespace zefra
