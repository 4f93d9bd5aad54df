#include "net/redirect.h"

#include <gtest/gtest.h>
#include <tuple>

namespace zefra {
namespace {

TEST(Redirect, TurnsIntoAGetAsBrowsersDo) {
    const std::tuple<Text, long, bool> cases[] = {
        {"POST", 301, true},  {"post", 302, true},  {"POST", 303, true}, {"PUT", 303, true},
        {"POST", 307, false}, {"POST", 308, false}, {"PUT", 301, false}, {"GET", 303, false},
        {"", 303, false},     {"HEAD", 303, false},
    };
    for (const auto& [verb, status, toGet] : cases) {
        EXPECT_EQ(RedirectTurnsIntoGet(verb, status), toGet) << verb << " " << status;
    }
    for (const long status : {301L, 302L, 303L, 307L, 308L}) {
        EXPECT_TRUE(IsFollowedRedirect(status)) << status;
    }
    for (const long status : {200L, 300L, 304L, 305L, 306L, 309L}) {
        EXPECT_FALSE(IsFollowedRedirect(status)) << status;
    }
}

TEST(Redirect, DropsOnlyTheBodyLines) {
    EXPECT_EQ(WithoutBodyLines("Accept: */*\r\ncontent-type: x\r\nReferer: r\r\n"
                               "Content-Length: 3\r\nX-Content-Type: y"),
              "Accept: */*\r\nReferer: r\r\nX-Content-Type: y");
    EXPECT_EQ(WithoutBodyLines(""), "");
}

} // namespace
} // namespace zefra
