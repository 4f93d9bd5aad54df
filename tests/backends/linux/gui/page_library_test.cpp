// The page-automation library on the real web engine: the cases shared with the Windows
// suite (tests/page_cases), then what only a real engine shows (script that runs, the
// engine's own tables, dialogs, navigation).
#include "backends/linux/webkit_window_system.h"
#include "elements/global_lists.h"
#include "gui/gui_test_support.h"
#include "page/element_collection.h"
#include "page/page_document.h"
#include "page_cases/page_cases.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace zefra {
namespace {

using linux_backend::WebKitWindowSystem;
using testing::RunUntil;

// The shared fixture page, as the web engine is given it.
const std::string kForm = page_cases::Html(page_cases::kFormPage);

class PageLibraryTest : public testing::WebViewTest {
protected:
    void SetUp() override {
        WebViewTest::SetUp();
        g_signal_connect(view, "script-dialog",
                         G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog*, gpointer count) {
                             ++*static_cast<int*>(count);
                             return TRUE;
                         }),
                         &dialogs);
        CreateGlobalLists();
    }

    int dialogs = 0;
};

using page_cases::Ids;

TEST_F(PageLibraryTest, TheInventoryOfTheSharedPage) {
    Load(kForm.c_str());
    ASSERT_EQ(Attach(), 1);
    page_cases::ExpectInventory(*document, page_cases::kFormInventory);
    // A second attach leaves every array with each element once.
    ASSERT_EQ(Attach(), 1);
    page_cases::ExpectInventory(*document, page_cases::kFormInventory);
}

TEST_F(PageLibraryTest, ElementReadsAndWritesOfTheSharedCases) {
    Load(kForm.c_str());
    ASSERT_EQ(Attach(), 1);
    page_cases::ExpectSteps(*document, page_cases::kFormSteps);
}

TEST_F(PageLibraryTest, DocumentReadsOfTheSharedCases) {
    Load(kForm.c_str());
    ASSERT_EQ(Attach(), 1);
    page_cases::ExpectDocumentReads(*document, page_cases::kFormDocumentReads);
}

TEST_F(PageLibraryTest, EachAttachRenewsTheGlobalListsAndAFailedOneNot) {
    EXPECT_EQ(g_Selects->GetCount(), 0);
    EXPECT_TRUE(g_Selects->GetElement().IsEmpty());
    Load(kForm.c_str());
    ASSERT_EQ(Attach(), 1);
    EXPECT_EQ(g_Selects->GetCount(), 2);
    ASSERT_TRUE(g_Selects->Select("2"));
    EXPECT_EQ(g_Selects->GetId(), "sel2");
    EXPECT_EQ(g_ListItems->GetCount(), 0);
    EXPECT_EQ(g_Buttons->GetCount(), 3);
    SelectElement* before = g_Selects.get();
    EXPECT_EQ(document->Attach(kNoWindow), 0); // failed: the lists stay
    EXPECT_EQ(g_Selects.get(), before);
    EXPECT_EQ(g_Selects->GetId(), "sel2");
    ASSERT_EQ(Attach(), 1);
    EXPECT_TRUE(g_Selects->GetElement().IsEmpty()); // renewed: no current element
    auto copy = g_Radios->Clone();
    EXPECT_NE(dynamic_cast<RadioElement*>(copy.get()), nullptr);
}

TEST_F(PageLibraryTest, TheCollectionOffersTagsAndTwoArgumentItemAndLacksOldMembers) {
    Load(kForm.c_str());
    ASSERT_EQ(Attach(), 1);
    ElementCollection all;
    ASSERT_EQ(all.SetObject(document->allElements().handle()), 1);
    EXPECT_GT(all.GetLength(), 20);
    ElementCollection divs;
    ASSERT_EQ(divs.SetObject(all.Tags("div")), 1);
    EXPECT_EQ(divs.GetLength(), 2);
    EXPECT_EQ(GetTextProperty(divs.Item(1, 0), "id"), "d2");
    EXPECT_TRUE(divs.Item(5).IsEmpty());
    EXPECT_EQ(GetTextProperty(all.NamedItem("sel1"), "id"), "sel1");
    // Members of an older engine read as absent.
    EXPECT_EQ(all.GetIe8Length(), 0);
    EXPECT_TRUE(all.Ie8Item(0).IsEmpty());
    EXPECT_TRUE(all.Ie8NamedItem("sel1").IsEmpty());
    EXPECT_TRUE(all.Urns(Text("x")).IsEmpty());
}

TEST_F(PageLibraryTest, ATablesCellCountCountsEveryCellOfEveryRow) {
    Load(R"HTML(<table id=square><tr><td>1<td>2<td>3<tr><td>4<td>5<td>6<tr><td>7<td>8<td>9</table>
<table id=ragged><tr><td>a<tr><td>b<td>c<td>d<td>e<tr></table><table id=empty></table>)HTML");
    ASSERT_EQ(Attach(), 1);
    auto tables = document->GetTables();
    const std::pair<Text, int> cases[] = {{"square", 9}, {"ragged", 5}, {"empty", 0}};
    for (const auto& [id, cells] : cases) {
        ASSERT_TRUE(tables->Select(id));
        EXPECT_EQ(tables->GetCellCount(), cells) << id;
    }
    ASSERT_TRUE(tables->Select("ragged"));
    EXPECT_EQ(tables->GetRowCellCount(2), 4); // a row's own cells are the engine's
}

TEST_F(PageLibraryTest, AttachResolvesItsElementsBeforeThePageChanges) {
    // No input: no read of types sends the item calls along.
    Load("<div id=a>a</div><div id=b>b</div><div id=c>c</div>");
    ASSERT_EQ(Attach(), 1);
    webkit_web_view_evaluate_javascript(view, "document.getElementById('a').remove()", -1, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    bool removed = false;
    ASSERT_TRUE(RunUntil([&] {
        removed = !document->GetOuterHtml().empty() &&
                  document->GetOuterHtml().find("id=\"a\"") == Text::npos;
        return removed;
    }));
    EXPECT_EQ(Ids(*g_Divs), (std::vector<Text>{"a", "b", "c"}));
}

TEST_F(PageLibraryTest, DocumentPropertiesAndHelpers) {
    Load(kForm.c_str());
    ASSERT_EQ(Attach(), 1);
    EXPECT_EQ(document->GetOuterHtml().substr(0, 6), "<html>");
    EXPECT_NE(document->GetOuterText().find("div one"), Text::npos);
    document->SetTitle("New");
    EXPECT_EQ(document->GetTitle(), "New");
    document->SetCookie("k=v");
    EXPECT_NE(document->GetCookie().find("k=v"), Text::npos);

    EXPECT_EQ(document->GetSelectionText(), ""); // nothing selected
    document->ExecuteScript(
        "var r = document.createRange(); r.selectNodeContents(document.getElementById('para'));"
        "getSelection().removeAllRanges(); getSelection().addRange(r);");
    EXPECT_EQ(document->GetSelectionText(), "Some selectable text here.");
    EXPECT_EQ(document->GetSelectionText(1), "Some selectable text here.");
    EXPECT_EQ(document->GetSelectionText(-1), "Some selectable text here.");

    document->ExecuteScript("alert('before')");
    RunUntil([&] { return dialogs == 1; }, 2000);
    EXPECT_EQ(dialogs, 1);
    document->SuppressDialogs();
    document->ExecuteScript("alert('after'); confirm('after'); prompt('after')");
    const gint64 settle = g_get_monotonic_time() + 300 * 1000;
    RunUntil([&] { return g_get_monotonic_time() > settle; });
    EXPECT_EQ(dialogs, 1);

    document->Navigate("about:blank");
    EXPECT_TRUE(RunUntil([&] { return Text(webkit_web_view_get_uri(view)) == "about:blank"; }));
}

} // namespace
} // namespace zefra
