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

} // namespace
} // namespace zefra
