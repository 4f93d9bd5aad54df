// The shared table of filtering cases as the backend's engine meets them: each request
// handed over in the form in which the engine reports it (its own idea of the request's
// kind included), and each frame's hiding as the backend applies it.
#include "contract/backend_under_test.h"
#include "filter_cases/filter_cases.h"
#include "filtering/element_hiding.h"
#include "filtering/request_filter.h"

#include <gtest/gtest.h>

namespace zefra {
namespace {

TEST(FilterContract, RequestsAreDecidedAsTheSharedTableSays) {
    const FilterList list = ParseFilterList(filter_cases::kList);
    const auto engine = testing::MakeFilterEngineUnderTest(list);
    for (const auto& c : filter_cases::RequestCases()) {
        EXPECT_EQ(engine->Blocks(c.address, c.page, c.kind), c.blocked)
            << c.address << " on " << c.page << " as kind " << static_cast<int>(c.kind);
    }
}

TEST(FilterContract, FramesHideAsTheSharedTableSays) {
    const FilterList list = ParseFilterList(filter_cases::kList);
    const auto engine = testing::MakeFilterEngineUnderTest(list);
    for (const auto& c : filter_cases::HidingCases()) {
        EXPECT_EQ(engine->Hides(c.host, c.selector), c.hidden) << c.selector << " on " << c.host;
    }
}

} // namespace
} // namespace zefra
