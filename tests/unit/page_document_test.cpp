#include "fakes/fake_window_system.h"
#include "page/page_document.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace zefra {
namespace {

using fakes::FakeWindowSystem;

class PageDocumentTest : public ::testing::Test {
protected:
    FakeWindowSystem windows;
    PageDocument document{windows};

    void Add(WindowHandle handle, const Text& className, std::vector<WindowHandle> children = {}) {
        windows.windows[handle] = {className, std::move(children), true};
    }
};

TEST_F(PageDocumentTest, FindsTheDocumentWindowDepthFirstInSiblingOrder) {
    // 1 ─┬─ 2 ─── 4 ─── 7 (doc)
    //    ├─ 3 (doc)
    //    └─ 5 ─── 6 (doc)
    Add(1, "Top", {2, 3, 5});
    Add(2, "Frame", {4});
    Add(4, "Frame", {7});
    Add(7, "DocumentWindow");
    Add(3, "DocumentWindow");
    Add(5, "Frame", {6});
    Add(6, "DocumentWindow");
    EXPECT_EQ(document.FindBrowserWindow(1), 7u); // a child's subtree before its next sibling
    EXPECT_EQ(document.FindBrowserWindow(5), 6u);
    EXPECT_EQ(document.FindBrowserWindow(3), 3u); // a document window itself
    windows.windows[4].children.clear();
    EXPECT_EQ(document.FindBrowserWindow(1), 3u); // then the first sibling that is one
    EXPECT_EQ(document.FindBrowserWindow(99), kNoWindow);
}

TEST_F(PageDocumentTest, AttachAcquiresOnlyFromADocumentWindow) {
    Add(1, "Top", {2});
    Add(2, "Frame");
    EXPECT_EQ(document.Attach(1), 0);
    EXPECT_TRUE(windows.acquired.empty()); // nothing asked when there is no document window

    Add(3, "DocumentWindow");
    windows.windows[2].children = {3};
    EXPECT_EQ(document.Attach(1), 1);
    EXPECT_EQ(windows.acquired, std::vector<WindowHandle>{3});
    EXPECT_FALSE(document.document().IsEmpty());

    windows.windows[3].answers = false;
    EXPECT_EQ(document.Attach(1), 0);
    EXPECT_TRUE(document.document().IsEmpty());
}

TEST_F(PageDocumentTest, AFailedSearchKeepsTheEarlierDocument) {
    Add(1, "DocumentWindow");
    ASSERT_EQ(document.Attach(1), 1);
    const ObjectId earlier = document.document().id();
    EXPECT_EQ(document.Attach(42), 0);
    windows.automation.calls.clear();
    document.ExecuteScript("x()");
    ASSERT_EQ(windows.automation.calls.size(), 2u);
    EXPECT_EQ(windows.automation.calls[0], "get " + std::to_string(earlier) + " parentWindow");
    EXPECT_NE(windows.automation.calls[1].find(" execScript [x()] [JavaScript]"),
              std::string::npos);
}

TEST_F(PageDocumentTest, ExecuteScriptNamesTheLanguage) {
    Add(1, "DocumentWindow");
    ASSERT_EQ(document.Attach(1), 1);
    const std::size_t held = windows.automation.references.size();
    const std::pair<int, std::string> cases[] = {
        {1, "JavaScript"}, {2, "VBScript"}, {7, "VBScript"}};
    for (const auto& [language, name] : cases) {
        document.ExecuteScript("s", language);
        EXPECT_NE(windows.automation.calls.back().find("[s] [" + name + "]"), std::string::npos);
    }
    document.ExecuteScript("s");
    EXPECT_NE(windows.automation.calls.back().find("[JavaScript]"), std::string::npos);
    // Every window handle got along the way was released again.
    EXPECT_EQ(windows.automation.references.size(), held);
}

TEST_F(PageDocumentTest, AttachAndExecuteRunsTheScriptAfterTheInventoryAndOnlyOnceAttached) {
    Add(1, "DocumentWindow");
    auto& calls = windows.automation.calls;
    const auto scriptCalls = [&] {
        return std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
            return call.find(" execScript [") != std::string::npos;
        });
    };
    ASSERT_EQ(document.AttachAndExecute(1, "x()"), 1);
    EXPECT_EQ(scriptCalls(), 1);
    EXPECT_NE(calls.back().find(" execScript [x()] [JavaScript]"), std::string::npos);
    calls.clear();
    windows.windows[1].answers = false;
    EXPECT_EQ(document.AttachAndExecute(1, "y()"), 0);
    EXPECT_EQ(scriptCalls(), 0);
}

TEST_F(PageDocumentTest, ACopyHoldsItsOwnReference) {
    Add(1, "DocumentWindow");
    ASSERT_EQ(document.Attach(1), 1);
    const ObjectId id = document.document().id();
    {
        auto copy = document.Clone();
        EXPECT_EQ(copy->document().id(), id);
        EXPECT_EQ(windows.automation.references[id], 2);
    }
    EXPECT_EQ(windows.automation.references[id], 1);
}

} // namespace
} // namespace zefra
