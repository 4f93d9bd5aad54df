// The page-automation library over the test object model, attached through a real
// document window: the cases shared with the Linux suite (tests/page_cases), then what
// the object model lets this suite see that a real engine hides (the scripts run, the
// members read).
#include "page/element_collection.h"
#include "page_cases/page_cases.h"
#include "support/attach_test.h"

#include <algorithm>

namespace zefra {
namespace {

using testing::DispatchOf;
using testing::Handle;

class PageLibraryTest : public testing::AttachTest {
protected:
    void SetUp() override {
        AttachTest::SetUp();
        browser = windows->AddDocumentWindow(windows->AddFrame(nullptr), DispatchOf(model));
        ASSERT_NE(browser, nullptr);
    }
    int Attach() { return document->Attach(Handle(GetParent(browser))); }

    HWND browser = nullptr;
};

TEST_F(PageLibraryTest, TheInventoryOfTheSharedPage) {
    ASSERT_EQ(Attach(), 1);
    page_cases::ExpectInventory(*document, page_cases::kFormInventory);
    // A second attach leaves every array with each element once.
    ASSERT_EQ(Attach(), 1);
    page_cases::ExpectInventory(*document, page_cases::kFormInventory);
}

TEST_F(PageLibraryTest, ElementReadsAndWritesOfTheSharedCases) {
    ASSERT_EQ(Attach(), 1);
    page_cases::ExpectSteps(*document, page_cases::kFormSteps);
}

TEST_F(PageLibraryTest, DocumentReadsOfTheSharedCases) {
    ASSERT_EQ(Attach(), 1);
    page_cases::ExpectDocumentReads(*document, page_cases::kFormDocumentReads);
}

TEST_F(PageLibraryTest, EachAttachRenewsTheGlobalListsAndAFailedOneNot) {
    EXPECT_EQ(g_Selects->GetCount(), 0);
    EXPECT_TRUE(g_Selects->GetElement().IsEmpty());
    ASSERT_EQ(Attach(), 1);
    EXPECT_EQ(page_cases::Ids(*g_Buttons), (std::vector<Text>{"b2", "s1", "b3"}));
    EXPECT_EQ(g_ListItems->GetCount(), 0);
    ASSERT_TRUE(g_Selects->Select("2"));
    EXPECT_EQ(g_Selects->GetId(), "sel2");
    SelectElement* before = g_Selects.get();
    EXPECT_EQ(document->Attach(kNoWindow), 0);
    EXPECT_EQ(g_Selects.get(), before);
    EXPECT_EQ(g_Selects->GetId(), "sel2");
    ASSERT_EQ(Attach(), 1);
    EXPECT_TRUE(g_Selects->GetElement().IsEmpty());
    auto copy = g_Radios->Clone();
    EXPECT_NE(dynamic_cast<RadioElement*>(copy.get()), nullptr);
}

TEST_F(PageLibraryTest, TheCollectionOffersItsMembersAndLacksOldOnes) {
    ASSERT_EQ(Attach(), 1);
    ElementCollection all;
    ASSERT_EQ(all.SetObject(document->allElements().handle()), 1);
    EXPECT_GT(all.GetLength(), 20);
    EXPECT_EQ(all.ToString(), "[object HTMLCollection]");
    EXPECT_EQ(all.SetLength(3), 0); // not writable
    ElementCollection divs;
    ASSERT_EQ(divs.SetObject(all.Tags("div")), 1);
    EXPECT_EQ(divs.GetLength(), 2);
    EXPECT_EQ(GetTextProperty(divs.Item(1, 0), "id"), "d2");
    EXPECT_TRUE(divs.Item(5).IsEmpty());
    EXPECT_EQ(GetTextProperty(all.NamedItem("sel1"), "id"), "sel1");
    EXPECT_EQ(GetTextProperty(all.Item(0), "tagName"), "HTML");
    EXPECT_EQ(all.GetIe8Length(), 0);
    EXPECT_TRUE(all.Ie8Item(0).IsEmpty());
    EXPECT_TRUE(all.Ie8NamedItem("sel1").IsEmpty());
    EXPECT_TRUE(all.Urns(Text("x")).IsEmpty());
    EXPECT_EQ(divs.SetObject(AutomationObject()), 0);
    EXPECT_EQ(divs.GetLength(), 0);
}

TEST_F(PageLibraryTest, DocumentHelpers) {
    ASSERT_EQ(Attach(), 1);
    EXPECT_EQ(document->GetOuterHtml().substr(0, 12), "<html><head>");
    EXPECT_NE(document->GetOuterText().find("div one"), Text::npos);
    document->SetTitle("New \xD6\xD0");
    EXPECT_EQ(document->GetTitle(), "New \xD6\xD0");
    document->SetCookie("k=v");
    document->SetCookie("m=1");
    document->SetCookie("k=w");
    EXPECT_EQ(document->GetCookie(), "k=w; m=1");

    document->Navigate("http://zefra.test/other");
    EXPECT_EQ(model->window().navigations, std::vector<std::wstring>{L"http://zefra.test/other"});

    document->SuppressDialogs();
    std::vector<std::wstring> suppressed;
    for (const auto& script : model->window().scripts) {
        EXPECT_EQ(script.language, L"JavaScript");
        suppressed.push_back(script.code);
    }
    EXPECT_EQ(suppressed, (std::vector<std::wstring>{L"function alert(){return;}",
                                                     L"function confirm(){return;}",
                                                     L"function prompt(){return;}",
                                                     L"function showModalDialog(){return;}"}));
}

TEST_F(PageLibraryTest, TheSelectionsTextByMode) {
    ASSERT_EQ(Attach(), 1);
    const auto readsOfTheRange = [&] {
        return std::count_if(model->invocations().begin(), model->invocations().end(),
                             [](const std::string& call) {
                                 return call.starts_with("text ") || call.starts_with("htmlText ");
                             });
    };
    EXPECT_EQ(document->GetSelectionText(), ""); // no range: nothing read
    EXPECT_EQ(readsOfTheRange(), 0);
    model->Select(L"Some \u4e2d", L"<b>Some \u4e2d</b>");
    const std::pair<int, Text> modes[] = {
        {1, "<b>Some \xD6\xD0</b>"}, {0, "Some \xD6\xD0"}, {-1, "Some \xD6\xD0"}};
    for (const auto& [mode, text] : modes) {
        EXPECT_EQ(document->GetSelectionText(mode), text) << mode;
    }
    EXPECT_EQ(document->GetSelectionText(), "Some \xD6\xD0");
}

TEST_F(PageLibraryTest, MembersAreReachedByTheNamesTheLibraryPasses) {
    ASSERT_EQ(Attach(), 1);
    document->GetUrl();
    document->Navigate("about:blank");
    const auto& calls = model->invocations();
    // "url" and "parentwindow" as the library writes them reach "URL" and "parentWindow".
    EXPECT_NE(std::find(calls.begin(), calls.end(), "URL get"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "parentWindow get"), calls.end());
}

TEST_F(PageLibraryTest, ClickAndFocusCallTheElementsMethods) {
    ASSERT_EQ(Attach(), 1);
    auto links = document->GetLinks();
    ASSERT_TRUE(links->Select("a1"));
    const std::size_t before = model->invocations().size();
    links->Click();
    links->Focus();
    const std::vector<std::string> calls(model->invocations().begin() + before,
                                         model->invocations().end());
    EXPECT_EQ(calls, (std::vector<std::string>{"click method", "focus method"}));
}

} // namespace
} // namespace zefra
