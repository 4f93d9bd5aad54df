// The program's side of the bridge's wire format against the page's side.
#include "backends/linux/bridge_script.h"
#include "backends/linux/bridge_wire.h"

#include <gtest/gtest.h>
#include <string>

namespace zefra::linux_backend::bridge {
namespace {

TEST(BridgeWire, EveryOperationCodeIsOneTheBridgeDispatches) {
    const std::string script = kBridgeScript;
    for (const Op op : {Op::Document, Op::GetObject, Op::CallObject, Op::ItemRun, Op::Value,
                        Op::Values, Op::Put, Op::Call, Op::IsLive, Op::Forget}) {
        EXPECT_NE(script.find("case '" + std::string(Code(op)) + "':"), std::string::npos)
            << Code(op);
    }
}

TEST(BridgeWire, OperationsAreJsonArraysWithIdsAsRuns) {
    EXPECT_EQ(Operation(Op::ItemRun)
                  .Id(7)
                  .Name("item")
                  .Number(0)
                  .Number(-1)
                  .IdRuns({4, 5, 6, 9, 3})
                  .Done(),
              R"(["cr",7,"item",0,-1,[4,3,9,1,3,1]])");
    EXPECT_EQ(Operation(Op::Call)
                  .Id(2)
                  .Name("say\"\\\n\xD6\xD0")
                  .Arguments({Variant(), true, std::int32_t{-3}, 0.5, Text("x")})
                  .Done(),
              "[\"m\",2,\"say\\\"\\\\\\u000a\xE4\xB8\xAD\",[null,true,-3,0.5,\"x\"]]");
    std::string batch;
    AppendTo(batch, Operation(Op::Document).Id(1).Done());
    AppendTo(batch, Operation(Op::Forget).IdRuns({}).Done());
    EXPECT_EQ(batch, R"(["d",1],["F",[]])");
}

TEST(BridgeWire, ABatchCrossesAsAQuotedJsonText) {
    std::string batch;
    AppendTo(batch, Operation(Op::Value).Id(3).Name("it's \\ \"x\"").Done());
    AppendTo(batch, Operation(Op::Document).Id(4).Done());
    EXPECT_EQ(RunScript(batch),
              R"(window.__zefra.run(JSON.parse('[["v",3,"it\'s \\\\ \\"x\\""],["d",4]]')))");
}

} // namespace
} // namespace zefra::linux_backend::bridge
