// The Linux bridge's answers: a JSON array of scalars, strings turned into GBK.
#include "backends/linux/json_answers.h"

#include <gtest/gtest.h>

namespace zefra {
namespace {

using linux_backend::ParseJsonAnswers;

TEST(JsonAnswers, ReadsScalarsAndConvertsStringsToGbk) {
    // A character beyond the basic plane: one "?" per UTF-16 unit, as on Windows.
    const std::vector<Variant> expected{Variant(),
                                        true,
                                        false,
                                        1.5,
                                        -2.0,
                                        Text("a\"b\\c/\n"),
                                        Text("\xD6\xD0"),
                                        Text("\xD6\xD0"),
                                        Text("??"),
                                        Text(""),
                                        Text("a, b"),
                                        Text("text")};
    EXPECT_EQ(
        ParseJsonAnswers(
            R"([null, true,false,1.5,-2,"a\"b\\c\/\n","\u4e2d","中","\ud83d\ude00","","a, b","text"])"),
        expected);
    EXPECT_EQ(ParseJsonAnswers("[]"), std::vector<Variant>{});
}

TEST(JsonAnswers, AnythingElseIsNoAnswer) {
    for (const char* json :
         {"", "{}", "[1,", "[1 2]", "[\"open]", "[[1]]", "[1] x", "[tru]", "[\"\\u12\"]"}) {
        EXPECT_TRUE(ParseJsonAnswers(json).empty()) << json;
    }
}

} // namespace
} // namespace zefra
