// The page-automation library on the real web engine, with small fixture pages.
#include "backends/linux/webkit_window_system.h"
#include "elements/global_lists.h"
#include "gui/gui_test_support.h"
#include "page/element_collection.h"
#include "page/page_document.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace zefra {
namespace {

using linux_backend::WebKitWindowSystem;
using testing::RunUntil;

constexpr char kForm[] = R"HTML(<html><head><title>Form</title><meta charset="utf-8"></head><body>
<input id=t1 type=text name=first value=v1>
<input id=e1 type=email>
<input id=h1 type=hidden value=secret>
<input id=b2 type=button value=later>
<input id=i1 type=image src="x.png">
<input id=r1 type=radio name=g checked><input id=r2 type=radio name=g>
<input id=c1 type=checkbox>
<button id=b3>button element</button>
<input id=s1 type=submit>
<img id=img1 src="y.png" width=40 height=30>
<select id=sel1><option>one</option><option selected>two</option><option>three</option></select>
<select id=sel2><option>a</option></select>
<textarea id=ta1>area</textarea>
<a id=a1 href="http://zefra.test/next">link</a>
<div id=d1 style="display:block">div one</div><div id=d2>div two</div>
<span id=sp1>span</span>
<table id=tb1><tr><td>r1c1</td><td>r1c2</td><td>r1c3</td></tr><tr><td>r2c1</td><td>r2c2</td><td>r2c3</td></tr></table>
<p id=para>Some selectable text here.</p>
</body></html>)HTML";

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
    void TearDown() override {
        WebViewTest::TearDown();
        DestroyGlobalLists();
    }

    int dialogs = 0;
};

std::vector<Text> Ids(PageElement& list) {
    std::vector<Text> ids;
    for (int p = 1; p <= list.GetCount(); ++p) {
        list.Select(std::to_string(p));
        ids.push_back(list.GetId());
    }
    return ids;
}

TEST_F(PageLibraryTest, TheInventorySortsInputsByTypeAndTagsInOrder) {
    Load(kForm);
    ASSERT_EQ(Attach(), 1);
    using V = std::vector<Text>;
    EXPECT_EQ(Ids(*document->GetTextFields()), V{"t1"}); // email: a type not named, skipped
    EXPECT_EQ(Ids(*document->GetHiddenFields()), V{"h1"});
    EXPECT_EQ(Ids(*document->GetButtons()), (V{"b2", "s1", "b3"})); // inputs, then button elements
    EXPECT_EQ(Ids(*document->GetImages()), (V{"i1", "img1"}));      // inputs, then img
    EXPECT_EQ(Ids(*document->GetRadios()), (V{"r1", "r2"}));
    EXPECT_EQ(Ids(*document->GetCheckBoxes()), V{"c1"});
    EXPECT_EQ(Ids(*document->GetSelects()), (V{"sel1", "sel2"}));
    EXPECT_EQ(Ids(*document->GetTextAreas()), V{"ta1"});
    EXPECT_EQ(Ids(*document->GetLinks()), V{"a1"});
    EXPECT_EQ(Ids(*document->GetDivs()), (V{"d1", "d2"}));
    EXPECT_EQ(Ids(*document->GetSpans()), V{"sp1"});
    EXPECT_EQ(Ids(*document->GetTables()), V{"tb1"});
    EXPECT_EQ(document->GetListItems()->GetCount(), 0);
    // A second attach leaves every array with each element once.
    ASSERT_EQ(Attach(), 1);
    EXPECT_EQ(document->GetHiddenFields()->GetCount(), 1);
    EXPECT_EQ(document->GetTables()->GetCount(), 1);
    EXPECT_EQ(document->GetDivs()->GetCount(), 2);
}

TEST_F(PageLibraryTest, EachAttachRenewsTheGlobalListsAndAFailedOneNot) {
    EXPECT_EQ(g_Selects->GetCount(), 0);
    EXPECT_TRUE(g_Selects->GetElement().IsEmpty());
    Load(kForm);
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
    Load(kForm);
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

TEST_F(PageLibraryTest, CheckablesSelectsAndTablesWork) {
    Load(kForm);
    ASSERT_EQ(Attach(), 1);
    auto radios = document->GetRadios();
    ASSERT_TRUE(radios->Select("r1"));
    EXPECT_TRUE(radios->IsChecked());
    radios->Uncheck();
    EXPECT_FALSE(radios->IsChecked());
    ASSERT_TRUE(radios->Select("r2"));
    radios->Check();
    EXPECT_TRUE(radios->IsChecked());
    auto boxes = document->GetCheckBoxes();
    ASSERT_TRUE(boxes->Select("1"));
    EXPECT_FALSE(boxes->IsChecked());
    boxes->Check();
    EXPECT_TRUE(boxes->IsChecked());

    auto selects = document->GetSelects();
    ASSERT_TRUE(selects->Select("sel1"));
    EXPECT_EQ(selects->GetOptionCount(), 3);
    EXPECT_EQ(selects->GetSelectedPosition(), 2);
    EXPECT_EQ(selects->GetOptionText(1), "one");
    EXPECT_TRUE(selects->SetSelectedPosition(3));
    EXPECT_EQ(selects->GetSelectedPosition(), 3);
    EXPECT_TRUE(selects->SetSelectedPosition(0));
    EXPECT_EQ(selects->GetSelectedPosition(), 0);

    auto tables = document->GetTables();
    ASSERT_TRUE(tables->Select("tb1"));
    EXPECT_EQ(tables->GetRowCount(), 2);
    EXPECT_EQ(tables->GetRowCellCount(1), 3);
    EXPECT_EQ(tables->GetCellText(2, 3), "r2c3");
    EXPECT_EQ(tables->GetCellHtml(1, 2), "<td>r1c2</td>");
    EXPECT_EQ(tables->GetCellText(3, 1), ""); // no such row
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

TEST_F(PageLibraryTest, ElementReadsAndWrites) {
    Load(kForm);
    ASSERT_EQ(Attach(), 1);
    auto fields = document->GetTextFields();
    ASSERT_TRUE(fields->Select("first")); // by name
    EXPECT_EQ(fields->GetValue(), "v1");
    EXPECT_TRUE(fields->SetValue("\xD6\xD0"));
    EXPECT_EQ(fields->GetValue(), "\xD6\xD0");
    EXPECT_EQ(fields->GetType(), "text");
    EXPECT_FALSE(fields->Disabled(false, false));
    EXPECT_TRUE(fields->Disabled(true, true));
    EXPECT_TRUE(fields->Disabled(false, false));
    auto divs = document->GetDivs();
    ASSERT_TRUE(divs->Select("d1"));
    EXPECT_TRUE(divs->Visible(false, false));
    EXPECT_TRUE(divs->Visible(false, true));
    EXPECT_FALSE(divs->Visible(false, false));
    EXPECT_EQ(divs->GetInnerText(), "div one");
    auto images = document->GetImages();
    ASSERT_TRUE(images->Select("img1"));
    EXPECT_EQ(images->GetWidth(), 40);
    EXPECT_EQ(images->GetSrc(), "http://zefra.test/y.png");
    auto links = document->GetLinks();
    ASSERT_TRUE(links->Select("1"));
    EXPECT_EQ(links->GetHref(), "http://zefra.test/next");
}

TEST_F(PageLibraryTest, DocumentPropertiesAndHelpers) {
    Load(kForm);
    ASSERT_EQ(Attach(), 1);
    EXPECT_EQ(document->GetTitle(), "Form");
    EXPECT_EQ(document->GetUrl(), "http://zefra.test/page");
    EXPECT_EQ(document->GetDomain(), "zefra.test");
    EXPECT_EQ(document->GetCharset(), "UTF-8");
    EXPECT_EQ(document->GetReferrer(), "");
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
