// The inventory of every attach over a page played by the recording automation: which
// of the thirteen arrays each element reaches, in which order, and the global lists
// renewed from them.
#include "elements/global_lists.h"
#include "fakes/fake_window_system.h"
#include "page/page_document.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace zefra {
namespace {

using Labels = std::vector<std::string>;

// A page: the elements of each tag in document order, and the inputs' types. Each
// element is named "<tag><index>" (inputs by their type: "input:text0").
struct FakePage {
    std::map<std::string, int> tagCounts;
    std::vector<std::string> inputTypes;
};

class InventoryTest : public ::testing::Test {
protected:
    fakes::FakeWindowSystem windows;
    fakes::RecordingAutomation& automation = windows.automation;
    std::map<ObjectId, std::string> labels;

    void SetUp() override {
        CreateGlobalLists();
        windows.windows[1] = {"DocumentWindow", {}, true};
    }
    void TearDown() override { DestroyGlobalLists(); }

    ObjectId Collection(ObjectId all, const std::string& tag, int length) {
        const ObjectId collection = automation.NewObject();
        automation.members[{all, "tags " + tag}] = collection;
        automation.values[{collection, "length"}] = std::int32_t{length};
        return collection;
    }

    void Load(const FakePage& page) {
        windows.document = automation.NewObject();
        const ObjectId all = automation.NewObject();
        automation.members[{windows.document, "all"}] = all;
        const ObjectId inputs = Collection(all, "input", static_cast<int>(page.inputTypes.size()));
        for (std::size_t i = 0; i < page.inputTypes.size(); ++i) {
            const ObjectId element = automation.NewObject();
            automation.members[{inputs, "item " + std::to_string(i) + " 0"}] = element;
            automation.values[{element, "type"}] = Text(page.inputTypes[i]);
            labels[element] = "input:" + page.inputTypes[i] + std::to_string(i);
        }
        for (const auto& [tag, count] : page.tagCounts) {
            const ObjectId collection = Collection(all, tag, count);
            for (int i = 0; i < count; ++i) {
                const ObjectId element = automation.NewObject();
                automation.members[{collection, "item " + std::to_string(i) + " 0"}] = element;
                labels[element] = tag + std::to_string(i);
            }
        }
    }

    Labels Read(PageElement& list) {
        Labels read;
        for (int i = 1; i <= list.GetCount(); ++i) {
            list.Select(Text(std::to_string(i)));
            read.push_back(labels[list.current().id()]);
        }
        return read;
    }
};

TEST_F(InventoryTest, SortsInputsByTypeThenTagsInTheInventorysOrder) {
    Load({{{"image", 1},
           {"img", 2},
           {"button", 1},
           {"table", 1},
           {"select", 1},
           {"textarea", 1},
           {"a", 2},
           {"div", 3},
           {"span", 1},
           {"li", 2},
           {"p", 4}},
          {"text", "button", "hidden", "radio", "checkbox", "submit", "image", "password", "reset",
           "file", "color", ""}});
    PageDocument document(windows);
    ASSERT_EQ(document.Attach(1), 1);

    const std::pair<const char*, std::unique_ptr<PageElement>> arrays[] = {
        {"buttons", document.GetButtons()},
        {"radios", document.GetRadios()},
        {"check boxes", document.GetCheckBoxes()},
        {"text fields", document.GetTextFields()},
        {"hidden fields", document.GetHiddenFields()},
        {"images", document.GetImages()},
        {"tables", document.GetTables()},
        {"selects", document.GetSelects()},
        {"text areas", document.GetTextAreas()},
        {"links", document.GetLinks()},
        {"divs", document.GetDivs()},
        {"spans", document.GetSpans()},
        {"list items", document.GetListItems()},
    };
    const Labels expected[] = {
        {"input:button1", "input:submit5", "input:reset8", "button0"},
        {"input:radio3"},
        {"input:checkbox4"},
        {"input:text0", "input:password7", "input:file9"},
        {"input:hidden2"},
        {"input:image6", "image0", "img0", "img1"},
        {"table0"},
        {"select0"},
        {"textarea0"},
        {"a0", "a1"},
        {"div0", "div1", "div2"},
        {"span0"},
        {"li0", "li1"},
    };
    for (std::size_t k = 0; k < std::size(arrays); ++k) {
        EXPECT_EQ(Read(*arrays[k].second), expected[k]) << arrays[k].first;
    }
    // The global lists are the document's lists of their kinds.
    EXPECT_EQ(Read(*g_Divs), expected[10]);
    EXPECT_EQ(Read(*g_TextFields), expected[3]);
    EXPECT_EQ(Read(*g_Buttons), expected[0]);
    EXPECT_EQ(Read(*g_Images), expected[5]);
    EXPECT_EQ(Read(*g_ListItems), expected[12]);

    // Each input's type is read once; the attach ends with every handle resolved.
    std::size_t typeReads = 0;
    for (const std::string& call : automation.calls) {
        typeReads += call.ends_with(" type") ? 1 : 0;
    }
    EXPECT_EQ(typeReads, 12u);
    EXPECT_EQ(automation.calls.back(), "resolve");
}

TEST_F(InventoryTest, APageWithoutInputsEndsWithItsHandlesResolved) {
    Load({{{"div", 3}}, {}});
    PageDocument document(windows);
    ASSERT_EQ(document.Attach(1), 1);
    ASSERT_EQ(automation.calls.back(), "resolve");
    EXPECT_NE(automation.calls.end()[-2].find("item 2 0"), std::string::npos)
        << "the last item call comes before the resolve";
}

TEST_F(InventoryTest, AnotherAttachReplacesTheArraysAndAnEmptyPageEmptiesThem) {
    Load({{{"div", 2}}, {"text"}});
    PageDocument document(windows);
    ASSERT_EQ(document.Attach(1), 1);
    ASSERT_EQ(document.Attach(1), 1);
    EXPECT_EQ(Read(*document.GetDivs()), (Labels{"div0", "div1"}));
    EXPECT_EQ(Read(*g_TextFields), (Labels{"input:text0"}));

    Load({});
    ASSERT_EQ(document.Attach(1), 1);
    EXPECT_EQ(document.GetDivs()->GetCount(), 0);
    EXPECT_EQ(document.GetTextFields()->GetCount(), 0);
    EXPECT_EQ(g_Divs->GetCount(), 0);
    EXPECT_EQ(g_TextFields->GetCount(), 0);
}

} // namespace
} // namespace zefra
