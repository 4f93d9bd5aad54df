#include "fakes/fake_list_file_store.h"
#include "filter_cases/filter_cases.h"
#include "filtering/element_hiding.h"
#include "filtering/filter_lists.h"
#include "filtering/filter_rules.h"
#include "filtering/filter_setting.h"
#include "filtering/host_names.h"
#include "filtering/popup_gate.h"
#include "filtering/request_filter.h"

#include <gtest/gtest.h>

namespace zefra {
namespace {

TEST(FilterRules, KeepsWhatTheEnginesApplyAndCountsWhatTheyCannot) {
    const FilterList list = ParseFilterList(filter_cases::kList);
    EXPECT_EQ(list.rules, 25u); // the comment and the header are no rules
    EXPECT_EQ(list.network.size(), 15u);
    EXPECT_EQ(list.hiding.size(), 6u);
    EXPECT_EQ(list.dropped[static_cast<int>(DropReason::ScriptOrProcedural)], 2u);
    EXPECT_EQ(list.dropped[static_cast<int>(DropReason::UnsupportedOption)], 1u);
    EXPECT_EQ(list.dropped[static_cast<int>(DropReason::RegularExpression)], 1u);
    EXPECT_EQ(list.Kept() + 4, list.rules);
}

TEST(FilterRules, ReadsEachPartOfARule) {
    struct Case {
        const char* line;
        bool kept;
        const char* pattern; // of a network rule
    };
    const Case cases[] = {
        {"||Ads.Example^$Script,THIRD-PARTY", true, "ads.example^"},
        {"@@|http://a.test/*/x|", true, "http://a.test/*/x"},
        {"/banner/**/ad$match-case", true, "/banner/*/ad"},
        {"||a.test^$domain=b.test|~c.b.test,~image", true, "a.test^"},
        {"||a.test^$unknown-option", false, ""},
        {"||a.test^$csp=script-src 'none'", false, ""},
        {"||a.test^$domain=b.*", false, ""},
        {"*", false, ""}, // everything everywhere is no rule
        {"$ping,third-party", true, ""},
        {"$script,domain=a.test", true, ""},
        {"||a.test^$elemhide", false, ""}, // switches hiding off, so an exception only
        {"a.test##x{color:red}", false, ""},
        {"a.test#$#body{}", false, ""},
        {"b.*##.ad", false, ""},
    };
    for (const Case& c : cases) {
        FilterList list;
        ParseFilterRule(c.line, list);
        EXPECT_EQ(list.Kept() == 1, c.kept) << c.line;
        if (c.kept && !list.network.empty()) {
            EXPECT_EQ(list.network[0].pattern, c.pattern) << c.line;
        }
    }
    FilterList list;
    ParseFilterRule("||Ads.Example^$Script,THIRD-PARTY,domain=B.test|~c.B.test", list);
    const NetworkRule& rule = list.network.at(0);
    EXPECT_TRUE(rule.domainAnchor);
    EXPECT_EQ(rule.kinds, MaskOf(RequestKind::Script));
    EXPECT_EQ(rule.party, Party::Third);
    EXPECT_EQ(rule.domains.included, std::vector<std::string>{"b.test"});
    EXPECT_EQ(rule.domains.excluded, std::vector<std::string>{"c.b.test"});
}

TEST(RequestFilter, DecidesTheSharedCases) {
    const FilterList list = ParseFilterList(filter_cases::kList);
    const RequestFilter filter({&list});
    for (const auto& c : filter_cases::RequestCases()) {
        EXPECT_EQ(filter.Blocks({c.address, c.page, c.kind}), c.blocked)
            << c.address << " on " << c.page << " as kind " << static_cast<int>(c.kind);
    }
}

TEST(RequestFilter, PatternsMatchAsTheSyntaxSays) {
    struct Case {
        const char* rule;
        const char* address;
        bool matches;
    };
    const Case cases[] = {
        {"||a.test^", "http://a.test:8080/", true},
        {"||a.test^", "http://a.test.evil/", false},
        {"||a.test/x", "http://b.test/?u=http://a.test/x", false},
        {"a*b*c", "http://x/aXbXc", true},
        {"a*b*c", "http://x/acb", false},
        {"*ad*|", "http://x/ad", true},
        {"/ad^|", "http://x/ad", true},
        {"/ad^|", "http://x/ad/", true},
        {"/ad^|", "http://x/ad/x", false},
        {"|http://", "https://x/", false},
        {"swf|", "http://x/a.swf", true},
        {"^ad^", "http://x/ad/", true},
        {"^ad^", "http://x/bad/", false},
        {"||a.test^*/ads/", "http://a.test/1/ads/x", true},
    };
    for (const Case& c : cases) {
        FilterList list;
        ParseFilterRule(c.rule, list);
        const RequestFilter filter({&list});
        EXPECT_EQ(filter.Blocks({c.address, "http://page.test/", RequestKind::Script}), c.matches)
            << c.rule << " against " << c.address;
    }
}

TEST(RequestFilter, HidingSwitchedOffByExceptions) {
    const FilterList list =
        ParseFilterList("@@||quiet.test^$elemhide\n@@||plain.test^$generichide\n");
    const RequestFilter filter({&list});
    EXPECT_EQ(filter.HidingOn("http://quiet.test/a"), PageHiding::None);
    EXPECT_EQ(filter.HidingOn("http://plain.test/a"), PageHiding::SiteOnly);
    EXPECT_EQ(filter.HidingOn("http://other.test/a"), PageHiding::All);
    // They block nothing and let nothing through.
    EXPECT_FALSE(filter.Blocks({"http://quiet.test/x", "http://a.test/", RequestKind::Script}));
}

TEST(ElementHiding, HidesTheSharedCases) {
    const FilterList list = ParseFilterList(filter_cases::kList);
    const ElementHiding hiding({&list});
    for (const auto& c : filter_cases::HidingCases()) {
        const auto selectors = hiding.SelectorsFor(c.host, true);
        EXPECT_EQ(std::find(selectors.begin(), selectors.end(), c.selector) != selectors.end(),
                  c.hidden)
            << c.selector << " on " << c.host;
    }
    const std::string sheet = hiding.StyleSheetFor("player.test", false);
    EXPECT_EQ(sheet, ".player-overlay{display:none!important}\n.sponsor{display:none!important}\n");
}

TEST(HostNames, HostsAndSites) {
    EXPECT_EQ(HostOfAddress("https://user:pw@Www.Example.COM.:8443/a?b#c"), "www.example.com");
    EXPECT_EQ(HostOfAddress("http://[::1]:80/"), "[::1]");
    EXPECT_EQ(HostOfAddress("about:blank"), "");
    EXPECT_EQ(SiteOf("a.b.example.com"), "example.com");
    EXPECT_EQ(SiteOf("v.youku.com.cn"), "youku.com.cn");
    EXPECT_EQ(SiteOf("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(SiteOf("localhost"), "localhost");
    EXPECT_TRUE(IsDomainOrSubdomain("a.b.test", "b.test"));
    EXPECT_FALSE(IsDomainOrSubdomain("ab.test", "b.test"));
}

TEST(PopupGate, OneNewWindowPerUserActionAndNoneWithout) {
    PopupGate gate;
    EXPECT_FALSE(gate.Allow(true)); // no action yet
    gate.NoteUserAction();
    EXPECT_FALSE(gate.Allow(false)); // not from the action
    EXPECT_TRUE(gate.Allow(true));
    EXPECT_FALSE(gate.Allow(true)); // a second window for the same click
    gate.NoteUserAction();
    EXPECT_TRUE(gate.Allow(true));
}

} // namespace
} // namespace zefra

namespace zefra {
namespace {

class FilterListsTest : public ::testing::Test {
protected:
    fakes::FakeListFileStore files;
    const std::filesystem::path shipped = "shipped";
    const std::filesystem::path user = "user";
};

// A newer list in the user's folder is input like any other: taken when usable, refused
// with a word otherwise, and the shipped list kept.
TEST_F(FilterListsTest, AUsersListReplacesTheShippedOneOnlyWhenUsable) {
    files.files[shipped / "easylist.txt"] = "||shipped.test^\n";
    files.files[shipped / "adguard-chinese.txt"] = "||chinese.test^\n";
    std::string tooMany;
    for (std::size_t i = 0; i <= kMaxListRules; ++i) {
        tooMany += "||a" + std::to_string(i) + ".test^\n";
    }
    const struct {
        const char* what;
        std::optional<std::string> userList; // nothing: unreadable
        const char* usedPattern;
        const char* problem; // empty: none
    } cases[] = {
        {"none there", "", "shipped.test^", ""},
        {"a usable one", "! newer\n||newer.test^\n", "newer.test^", ""},
        {"one without a rule", "! only a comment\n##+js(x)\n", "shipped.test^",
         "holds no rule that can be applied"},
        {"an unreadable one", std::nullopt, "shipped.test^", "cannot be read"},
        {"one too large", std::string(kMaxListBytes + 1, '!'), "shipped.test^",
         "is larger than 16 MiB"},
        {"one of too many rules", tooMany, "shipped.test^", "holds more than 150000 rules"},
    };
    for (const auto& c : cases) {
        files.unreadable.clear();
        files.files[user / "easylist.txt"] = c.userList.value_or("");
        if (!c.userList) {
            files.unreadable.insert(user / "easylist.txt");
        }
        const LoadedLists loaded = LoadFilterLists(files, shipped, user);
        ASSERT_EQ(loaded.lists.size(), 2u) << c.what;
        EXPECT_EQ(loaded.lists[0].network.at(0).pattern, c.usedPattern) << c.what;
        if (*c.problem == '\0') {
            EXPECT_TRUE(loaded.problems.empty()) << c.what;
        } else {
            ASSERT_EQ(loaded.problems.size(), 1u) << c.what;
            EXPECT_NE(loaded.problems[0].find(c.problem), std::string::npos) << loaded.problems[0];
            EXPECT_NE(loaded.problems[0].find("shipped with the program is used"),
                      std::string::npos);
        }
    }
    files.files.erase(shipped / "adguard-chinese.txt");
    const LoadedLists missing = LoadFilterLists(files, shipped, {});
    EXPECT_EQ(missing.lists.size(), 1u);
    EXPECT_EQ(missing.problems,
              std::vector<std::string>{(shipped / "adguard-chinese.txt").string() + " is missing"});
}

TEST(FilterSetting, OnByDefaultRememberedAndOtherLinesKept) {
    fakes::FakeListFileStore files;
    const std::filesystem::path settings = "data/settings.txt";
    EXPECT_TRUE(ReadFilteringOn(files, settings));
    files.files[settings] = "other=1\nad-filter=off\n";
    EXPECT_FALSE(ReadFilteringOn(files, settings));
    ASSERT_TRUE(SaveFilteringOn(files, settings, true));
    EXPECT_EQ(files.files[settings], "other=1\nad-filter=on\n");
    ASSERT_TRUE(SaveFilteringOn(files, settings, false));
    EXPECT_FALSE(ReadFilteringOn(files, settings));
    files.files[settings] = "ad-filter=perhaps\r\n";
    EXPECT_TRUE(ReadFilteringOn(files, settings)); // nothing readable: on
    files.unreadable.insert(settings);
    EXPECT_TRUE(ReadFilteringOn(files, settings));
}

} // namespace
} // namespace zefra

namespace zefra {
namespace {

// A frame gets the generic rules of one class or id as it shows them: together with its
// sheet, they hide what the whole sheet hides.
TEST(ElementHiding, AFramesSheetAndTheNamesItShowsHideWhatTheWholeSheetHides) {
    const FilterList list = ParseFilterList("##.ad-banner\n###ad-top\n##div[id^=\"ad-\"]\n"
                                            "site.test##.ad-banner\nsite.test#@##ad-top\n"
                                            "##.quiet\nother.test#@#.quiet\n"
                                            "##.box > .ad:not(.keep)\n##.a,.b\n");
    const ElementHiding hiding({&list});
    EXPECT_EQ(hiding.FrameStyleSheetFor("any.test", true),
              "div[id^=\"ad-\"]{display:none!important}\n.a,.b{display:none!important}\n");
    EXPECT_EQ(hiding.GenericStyleSheetFor("any.test", ".ad-banner #ad-top .unknown .quiet .box"),
              ".ad-banner{display:none!important}\n#ad-top{display:none!important}\n"
              ".quiet{display:none!important}\n.box > .ad:not(.keep){display:none!important}\n");
    // Exceptions hold for the names too; a site's own rule of one name comes at once.
    EXPECT_EQ(hiding.GenericStyleSheetFor("site.test", "#ad-top"), "");
    EXPECT_EQ(hiding.GenericStyleSheetFor("other.test", ".quiet"), "");
    EXPECT_EQ(hiding.FrameStyleSheetFor("site.test", false),
              ".ad-banner{display:none!important}\n");
}

} // namespace
} // namespace zefra
