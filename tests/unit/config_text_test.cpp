#include "config/config_text.h"

#include <gtest/gtest.h>

namespace zefra {
namespace {

TEST(ConfigEntryValue, CutsTheFirstEntryOfEachKey) {
    struct Case {
        Text config, server, home;
    };
    const Case cases[] = {
        {"server={A}zhuye={B}", "A", "B"},
        {"zhuye={B}server={A}", "A", "B"},
        {"SERVER={A}", "={A", "R={A"}, // no key: read from position 7 (6) on
        {"server={A}}", "A", "r={A"},
        {"server={A", "", ""},
        {"server={ A }\r\nzhuye={\r\nB}", " A ", "\r\nB"},
        {"server={}zhuye={}", "", ""},
        {"server={1}server={2}", "1", "r={1"}, // the first occurrence counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        EXPECT_EQ(ConfigEntryValue(c.config, kServerKey), c.server);
        EXPECT_EQ(ConfigEntryValue(c.config, kHomeKey), c.home);
    }
}

TEST(MakeConfigText, WritesWhatTheReaderCutsBack) {
    const Text config = MakeConfigText("http://a/x?y=1", "http://b/\xD6\xD0");
    EXPECT_EQ(config, "server={http://a/x?y=1}\r\nzhuye={http://b/\xD6\xD0}\r\n");
    EXPECT_EQ(ConfigEntryValue(config, kServerKey), "http://a/x?y=1");
    EXPECT_EQ(ConfigEntryValue(config, kHomeKey), "http://b/\xD6\xD0");
    // Values a reader would not get back are refused.
    for (const auto& [server, home] : std::initializer_list<std::pair<Text, Text>>{
             {"http://a/}", "b"},
             {"a", "http://b/}"},
             {"http://s/?q=zhuye={x", "http://h/"}, // the home key inside the server value
             {"http://s/\xB0", "http://h/"},        // a lone lead byte swallows the "}"
             {"http://s/", "http://h/\xB0"}}) {
        EXPECT_EQ(MakeConfigText(server, home), "") << server << " " << home;
    }
}

TEST(CutSignatureEntry, RemovesTheFirstEntryAndOneLineEndAfterIt) {
    struct Case {
        Text config;
        std::optional<Text> value;
        Text rest;
    };
    const Case cases[] = {
        {"sign={ab}\r\nserver={s}", "ab", "server={s}"},
        {"server={s}\r\nsign={ab}\r\n", "ab", "server={s}\r\n"},
        {"server={s}sign={ab}zhuye={h}", "ab", "server={s}zhuye={h}"},
        {"sign={ab}\r\n\r\nx", "ab", "\r\nx"}, // one line end only
        {"sign={ab}\nx", "ab", "\nx"},
        {"sign={ab}\rx", "ab", "\rx"},
        {"sign={}", "", ""},
        {"sign={a}sign={b}", "a", "sign={b}"}, // the first occurrence counts
        {"server={x?sign={v}\r\nzhuye={h}", "v", "server={x?zhuye={h}"}, // even inside a value
        {"\xD6\xD0sign={ab}", "ab", "\xD6\xD0"},
        {"\x81sign={ab}", std::nullopt, "\x81sign={ab}"}, // "s" is the trail byte of 0x81 0x73
        {"sign={ab", std::nullopt, "sign={ab"},
        {"SIGN={ab}", std::nullopt, "SIGN={ab}"},
        {"server={s}", std::nullopt, "server={s}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        Text config = c.config;
        EXPECT_EQ(CutSignatureEntry(config), c.value);
        EXPECT_EQ(config, c.rest);
    }
}

TEST(WithSignatureEntry, PutsTheEntryFirstSoThatCuttingItGivesTheTextBack) {
    const Text value(128, 'f');
    const Text made = MakeConfigText("http://a/?sign={x", "http://b/\xD6\xD0");
    for (const Text& config : {made, Text("sign={old}\r\n") + made, Text("\x81sign={"), Text()}) {
        SCOPED_TRACE(config);
        const Text entry = "sign={" + value + "}\r\n";
        Text signedText = WithSignatureEntry(config, value);
        EXPECT_EQ(signedText.substr(0, entry.size()), entry);
        EXPECT_EQ(CutSignatureEntry(signedText), value);
        EXPECT_EQ(signedText, config);
    }
    // Readers that know no signature find their entries as before.
    const Text signedMade = WithSignatureEntry(made, value);
    EXPECT_EQ(ConfigEntryValue(signedMade, kServerKey), "http://a/?sign={x");
    EXPECT_EQ(ConfigEntryValue(signedMade, kHomeKey), "http://b/\xD6\xD0");
    EXPECT_EQ(WithSignatureEntry(made, "a}b"), "");
}

} // namespace
} // namespace zefra
