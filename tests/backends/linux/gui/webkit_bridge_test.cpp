// Document attach and automation on the real web engine: the bridge's member names,
// handles tied to their document, queued calls, and a hung page.
#include "backends/linux/webkit_window_system.h"
#include "elements/element_kinds.h"
#include "elements/global_lists.h"
#include "gui/gui_test_support.h"
#include "page/page_document.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <string>
#include <webkit/webkit.h>

namespace zefra {
namespace {

using linux_backend::WebKitWindowSystem;

using testing::RunUntil;

class WebKitBridgeTest : public testing::WebViewTest {};

TEST_F(WebKitBridgeTest, AttachesOnceLoadedAndReadsMembersWithoutRegardToCase) {
    EXPECT_EQ(Attach(), 0); // nothing loaded yet
    Load("<html><head><title>Hello</title></head><body><p id=x>text</p></body></html>");
    ASSERT_EQ(Attach(), 1);
    const AutomationObject& doc = document->document();
    EXPECT_EQ(GetTextProperty(doc, "title"), "Hello");
    EXPECT_EQ(GetTextProperty(doc, "TITLE"), "Hello");
    AutomationObject window = GetObjectProperty(doc, "parentwindow");
    EXPECT_FALSE(window.IsEmpty());
    EXPECT_TRUE(PutProperty(doc, "Title", Text("New")));
    EXPECT_EQ(GetTextProperty(doc, "title"), "New");
    // GBK both ways: 中 is D6 D0.
    EXPECT_TRUE(PutProperty(doc, "title", Text("\xD6\xD0")));
    EXPECT_EQ(GetTextProperty(doc, "title"), "\xD6\xD0");
    // The marks that quote a batch on its way to the page arrive as written.
    const Text marks = "it's \\ \"q\" \\' \\u0041";
    EXPECT_TRUE(PutProperty(doc, "title", marks));
    EXPECT_EQ(GetTextProperty(doc, "title"), marks);
    AutomationObject missing = GetObjectProperty(doc, "noSuchMember");
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_EQ(GetTextProperty(missing, "title"), "");
}

TEST_F(WebKitBridgeTest, ExecuteScriptRunsJavaScriptInThePageAndVBScriptNot) {
    Load("<html><body></body></html>");
    ASSERT_EQ(Attach(), 1);
    document->ExecuteScript("document.title='js'");
    EXPECT_EQ(GetTextProperty(document->document(), "title"), "js");
    document->ExecuteScript("document.title='vb'", 2);
    EXPECT_EQ(GetTextProperty(document->document(), "title"), "js");
    // The page's own world: what the script defines, the page sees.
    document->ExecuteScript("window.fromZefra = 7");
    AutomationObject window = GetObjectProperty(document->document(), "parentWindow");
    EXPECT_EQ(GetNumberProperty(window, "fromZefra"), 7.0);
}

TEST_F(WebKitBridgeTest, QueuedCallsCostNoRoundTrip) {
    Load("<html><head><title>T</title></head><body></body></html>");
    ASSERT_EQ(Attach(), 1);
    auto& automation = windows.AutomationFor(view);
    const long before = automation.roundTrips();
    AutomationObject window = GetObjectProperty(document->document(), "parentWindow");
    AutomationObject again = GetObjectProperty(window, "document");
    AutomationObject body = GetObjectProperty(again, "body");
    EXPECT_EQ(automation.roundTrips(), before);
    EXPECT_EQ(GetTextProperty(again, "title"), "T"); // the queue and the read: one trip
    EXPECT_EQ(automation.roundTrips(), before + 1);
    EXPECT_FALSE(body.IsEmpty());
}

// The document's registration and the inventory's items travel in one exchange, with
// the bridge where the page is new; the items' ids reach the page with the next batch
// and stand for what was found then.
TEST_F(WebKitBridgeTest, AnAttachIsOneRoundTripAndItsItemsAreWhatItFound) {
    Load("<html><body><div id=d1></div><div id=d2></div><input id=t type=text>"
         "<input id=c type=checkbox></body></html>");
    auto& automation = windows.AutomationFor(view);
    long before = automation.roundTrips();
    ASSERT_EQ(Attach(), 1);
    EXPECT_EQ(automation.roundTrips(), before + 1); // the bridge goes with the batch
    before = automation.roundTrips();
    ASSERT_EQ(Attach(), 1);
    EXPECT_EQ(automation.roundTrips(), before + 1);
    std::unique_ptr<DivElement> divs = document->GetDivs();
    std::unique_ptr<TextFieldElement> fields = document->GetTextFields();
    std::unique_ptr<CheckBoxElement> boxes = document->GetCheckBoxes();
    document->ExecuteScript("document.body.removeChild(document.getElementById('d1'))");
    const auto idAt = [](PageElement& list, int position) {
        return list.Select(Text(std::to_string(position))) ? list.GetId() : Text("none");
    };
    EXPECT_EQ(divs->GetCount(), 2);
    EXPECT_EQ(idAt(*divs, 1), "d1");
    EXPECT_EQ(idAt(*divs, 2), "d2");
    EXPECT_EQ(fields->GetCount(), 1);
    EXPECT_EQ(idAt(*fields, 1), "t");
    EXPECT_EQ(boxes->GetCount(), 1);
    EXPECT_EQ(idAt(*boxes, 1), "c");

    Load("<html><body><div id=d3></div></body></html>");
    before = automation.roundTrips();
    ASSERT_EQ(Attach(), 1);
    EXPECT_EQ(automation.roundTrips(), before + 1);
    divs = document->GetDivs();
    EXPECT_EQ(divs->GetCount(), 1);
    EXPECT_EQ(idAt(*divs, 1), "d3");
}

// A script to run after an attach goes to the page in the attach's own exchange, behind
// the inventory, and only where the document answers.
TEST_F(WebKitBridgeTest, AnAttachWithAScriptIsOneRoundTripAndRunsItAfterTheInventory) {
    Load("<html><head><title></title></head><body><div></div><div></div></body></html>");
    auto& automation = windows.AutomationFor(view);
    const auto at = reinterpret_cast<WindowHandle>(box);
    for (const char* page : {"new", "known"}) {
        const long before = automation.roundTrips();
        ASSERT_EQ(document->AttachAndExecute(at, "document.title += 'x'"), 1) << page;
        EXPECT_EQ(automation.roundTrips(), before + 1) << page;
    }
    EXPECT_EQ(GetTextProperty(document->document(), "title"), "xx"); // once each
    ASSERT_EQ(document->AttachAndExecute(at, "document.body.innerHTML = '<span></span>'"), 1);
    EXPECT_EQ(g_Divs->GetCount(), 2);
    EXPECT_EQ(g_Spans->GetCount(), 0);
    ASSERT_EQ(Attach(), 1);
    EXPECT_EQ(g_Divs->GetCount(), 0);
    EXPECT_EQ(g_Spans->GetCount(), 1);

    Load("<html><head><title>kept</title></head><body><script>window.__zefra = 1</script>"
         "</body></html>");
    EXPECT_EQ(document->AttachAndExecute(at, "document.title = 'changed'"), 0);
    ASSERT_EQ(webkit_web_view_get_title(view), std::string("kept"));
}

// Ids of released handles are handed out again; a new handle must never be forgotten
// together with the released one that had its id.
TEST_F(WebKitBridgeTest, HandlesMadeAfterOthersWereReleasedStayLive) {
    Load("<html><body><p id=a>A</p><p id=b>B</p></body></html>");
    ASSERT_EQ(Attach(), 1);
    const auto byId = [&](const char* id) {
        return CallObjectMethod(document->document(), "getElementById", {Text(id)});
    };
    for (int round = 0; round < 3; ++round) {
        AutomationObject a = byId("a");
        {
            AutomationObject b = byId("b");
            EXPECT_EQ(GetTextProperty(b, "id"), "b");
        }
        AutomationObject madeWhileForgetting = byId("b");
        EXPECT_EQ(GetTextProperty(a, "id"), "a"); // the page forgets the released one
        AutomationObject madeAfter = byId("b");
        EXPECT_EQ(GetTextProperty(madeWhileForgetting, "id"), "b");
        EXPECT_EQ(GetTextProperty(madeAfter, "id"), "b");
        EXPECT_EQ(GetTextProperty(a, "id"), "a");
    }
}

TEST_F(WebKitBridgeTest, AHandleFromAnEarlierDocumentReadsAsEmpty) {
    Load("<html><head><title>First</title></head><body></body></html>");
    ASSERT_EQ(Attach(), 1);
    AutomationObject old = document->document();
    Load("<html><head><title>Second</title></head><body></body></html>");
    EXPECT_TRUE(old.IsEmpty());
    EXPECT_EQ(GetTextProperty(old, "title"), "");
    ASSERT_EQ(Attach(), 1);
    EXPECT_EQ(GetTextProperty(document->document(), "title"), "Second");
    EXPECT_EQ(GetTextProperty(old, "title"), ""); // and never reaches the new page
}

// The inventory is taken in the exchange that asks for the document: when the document
// does not answer (here a page that holds the bridge's name), what it took is dropped.
TEST_F(WebKitBridgeTest, AFailedAttachKeepsTheInventoryAndTheGlobalLists) {
    Load("<html><body><div id=a></div><div id=b></div></body></html>");
    ASSERT_EQ(Attach(), 1);
    ASSERT_EQ(g_Divs->GetCount(), 2);
    Load("<html><body><script>window.__zefra = 1</script><div id=c></div></body></html>");
    EXPECT_EQ(Attach(), 0);
    EXPECT_FALSE(document->document().HoldsReference());
    EXPECT_EQ(g_Divs->GetCount(), 2);
    EXPECT_EQ(document->GetDivs()->GetCount(), 2);
    Load("<html><body><div id=d></div></body></html>");
    ASSERT_EQ(Attach(), 1);
    EXPECT_EQ(g_Divs->GetCount(), 1);
    EXPECT_TRUE(g_Divs->Select("1"));
    EXPECT_EQ(g_Divs->GetId(), "d");
}

TEST_F(WebKitBridgeTest, AHungPageMakesCallsFailAfterTheirTimeOut) {
    Load("<html><head><title>Busy</title></head><body></body></html>");
    ASSERT_EQ(Attach(), 1);
    document->ExecuteScript("setTimeout(function () { for (;;) {} }, 0)");
    const gint64 settle = g_get_monotonic_time() + 300 * 1000; // the loop starts in the page
    RunUntil([&] { return g_get_monotonic_time() > settle; });
    const gint64 started = g_get_monotonic_time();
    EXPECT_EQ(GetTextProperty(document->document(), "title"), "");
    const gint64 elapsedMs = (g_get_monotonic_time() - started) / 1000;
    EXPECT_LT(elapsedMs, 10000);
}

} // namespace
} // namespace zefra
