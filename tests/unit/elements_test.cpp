// The element classes and the collection over a recording automation layer whose
// objects carry member values.
#include "elements/element_kinds.h"
#include "fakes/fake_window_system.h"
#include "page/element_collection.h"

#include <gtest/gtest.h>

namespace zefra {
namespace {

using fakes::RecordingAutomation;

class ElementsTest : public ::testing::Test {
protected:
    RecordingAutomation automation;

    // An element object holding elements with these ids and names.
    AutomationObject Element(const Text& id, const Text& name) {
        const ObjectId object = automation.NewObject();
        automation.values[{object, "id"}] = id;
        automation.values[{object, "name"}] = name;
        return AutomationObject(automation, object);
    }
    ElementArray Array(const std::vector<std::pair<Text, Text>>& idsAndNames) {
        ElementArray array;
        for (const auto& [id, name] : idsAndNames) {
            array.Append(Element(id, name));
        }
        return array;
    }
};

TEST_F(ElementsTest, FindPositionTakesAPositionFirstThenIdOrNameInListOrder) {
    PageElement element;
    const ElementArray three = Array({{"2", "a"}, {"x", "b"}, {"y", "c"}});
    const ElementArray one = Array({{"q", "2"}});
    const ElementArray mixed = Array({{"a", "k"}, {"b", "key"}, {"key", "c"}});
    struct Case {
        const char* what;
        Text key;
        const ElementArray* array;
        int expected;
    };
    const Case cases[] = {
        {"empty key", "", &three, 0},
        {"a position before an id", "2", &three, 2},
        {"beyond the count: by id or name", "2", &one, 1},
        {"0 goes by id and name", "0", &three, 0},
        {"letters go by id and name", "x", &three, 2},
        {"a name", "c", &three, 3},
        {"digits then letters", "2ab", &three, 2},
        {"a full-width digit", "\xA3\xB2", &three, 2},
        {"list order before the kind of match", "key", &mixed, 2},
        {"case matters", "X", &three, 0},
        {"a key below 1 finds no position", "-1", &three, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(element.FindPosition(c.key, *c.array), c.expected) << c.what;
    }
}

TEST_F(ElementsTest, SelectAndSetListKeepWhatTheOtherSet) {
    PageElement element;
    EXPECT_EQ(element.GetCount(), 0);
    EXPECT_TRUE(element.GetElement().IsEmpty());
    ASSERT_TRUE(element.SetList(Array({{"a", "first"}, {"b", "second"}})));
    EXPECT_EQ(element.GetCount(), 2);
    ASSERT_TRUE(element.Select("b"));
    EXPECT_EQ(element.GetName(), "second");
    EXPECT_FALSE(element.Select("nothing"));
    EXPECT_EQ(element.position(), 0);
    EXPECT_EQ(element.GetName(), "second"); // a failed Select keeps the current element
    EXPECT_FALSE(element.Select(""));
    EXPECT_FALSE(element.SetList(ElementArray()));
    EXPECT_EQ(element.GetCount(), 0);
    EXPECT_EQ(element.GetName(), "second"); // and so does SetList
}

TEST_F(ElementsTest, ReadsAndWritesFollowTheFailureRules) {
    PageElement empty;
    EXPECT_EQ(empty.GetValue(), "");
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_TRUE(empty.Visible(false, false));
    EXPECT_FALSE(empty.Disabled(false, false));
    EXPECT_FALSE(empty.SetValue("x"));
    EXPECT_FALSE(empty.Visible(true, true));
    EXPECT_FALSE(empty.Disabled(true, true));
    empty.Click();
    EXPECT_TRUE(automation.calls.empty()); // nothing reaches the page without an element

    PageElement element;
    element.SetList(Array({{"a", "n"}}));
    ASSERT_TRUE(element.Select("1"));
    const ObjectId id = element.current().id();
    automation.values[{id, "width"}] = 120.9;
    automation.values[{id, "height"}] = -3.7;
    EXPECT_EQ(element.GetWidth(), 120);
    EXPECT_EQ(element.GetHeight(), -3);
    automation.values[{id, "disabled"}] = true;
    EXPECT_TRUE(element.Disabled(false, false));
    EXPECT_TRUE(element.Disabled(false, true));
    EXPECT_EQ((automation.values[{id, "disabled"}]), Variant(std::int32_t{0}));
    EXPECT_TRUE(element.Disabled(true, true));
    EXPECT_EQ((automation.values[{id, "disabled"}]), Variant(std::int32_t{-1}));
    const ObjectId style = automation.NewObject();
    automation.members[{id, "style"}] = style;
    for (const auto& [display, visible] :
         std::vector<std::pair<Text, bool>>{{"", true}, {"NONE", true}, {"none", false}}) {
        automation.values[{style, "display"}] = display;
        EXPECT_EQ(element.Visible(false, false), visible) << display;
    }
    EXPECT_TRUE(element.Visible(true, true));
    EXPECT_EQ((automation.values[{style, "display"}]), Variant(Text("block")));
}

TEST_F(ElementsTest, CheckableKindsActOnTheirTargetOnly) {
    RadioElement radio;
    radio.SetList(Array({{"r1", "g"}, {"r2", "g"}}));
    EXPECT_TRUE(radio.target().IsEmpty()); // before any selection, whatever the list holds
    EXPECT_FALSE(radio.IsChecked());
    radio.Check();
    EXPECT_TRUE(automation.calls.empty());
    ASSERT_TRUE(radio.Select("r2"));
    const ObjectId target = radio.target().id();
    radio.Check();
    EXPECT_EQ((automation.values[{target, "checked"}]), Variant(1.0));
    automation.values[{target, "checked"}] = true;
    EXPECT_TRUE(radio.IsChecked());
    EXPECT_FALSE(radio.Select("nothing"));
    radio.Uncheck();
    EXPECT_EQ((automation.values[{target, "checked"}]), Variant(0.0)); // still the earlier one
}

TEST_F(ElementsTest, SelectKindCountsFromOne) {
    SelectElement select;
    EXPECT_EQ(select.GetSelectedPosition(), 1); // an empty target reads 0, plus one
    EXPECT_FALSE(select.SetSelectedPosition(2));
    select.SetList(Array({{"s", "s"}}));
    ASSERT_TRUE(select.Select("1"));
    const ObjectId target = select.target().id();
    EXPECT_TRUE(select.SetSelectedPosition(2));
    EXPECT_EQ((automation.values[{target, "selectedIndex"}]), Variant(1.0));
    EXPECT_EQ(select.GetSelectedPosition(), 2);
    automation.values[{target, "selectedIndex"}] = -1.0;
    EXPECT_EQ(select.GetSelectedPosition(), 0);
    const ObjectId options = automation.NewObject();
    automation.members[{target, "options"}] = options;
    automation.values[{options, "length"}] = 3.0;
    EXPECT_EQ(select.GetOptionCount(), 3);
    const ObjectId first = automation.NewObject();
    automation.members[{options, "item 0"}] = first;
    automation.values[{first, "text"}] = Text("one");
    EXPECT_EQ(select.GetOptionText(1), "one");
}

TEST_F(ElementsTest, TableCellsAreRowThenColumnFromOne) {
    TableElement table;
    table.SetList(Array({{"t", "t"}}));
    ASSERT_TRUE(table.Select("t"));
    const ObjectId target = table.target().id();
    const ObjectId rows = automation.NewObject(), row2 = automation.NewObject();
    const ObjectId cells = automation.NewObject(), cell = automation.NewObject();
    automation.members[{target, "rows"}] = rows;
    automation.members[{rows, "item 1"}] = row2;
    automation.members[{row2, "cells"}] = cells;
    automation.members[{cells, "item 2"}] = cell;
    automation.values[{cells, "length"}] = 4.0;
    automation.values[{cell, "outerText"}] = Text("r2c3");
    automation.values[{cell, "outerHTML"}] = Text("<td>r2c3</td>");
    EXPECT_EQ(table.GetCellText(2, 3), "r2c3");
    EXPECT_EQ(table.GetCellHtml(2, 3), "<td>r2c3</td>");
    EXPECT_EQ(table.GetRowCellCount(2), 4);
}

TEST_F(ElementsTest, ACopyIsOfItsKindActsOnTheSameElementAndHoldsItsOwnReferences) {
    std::vector<std::unique_ptr<PageElement>> kinds;
    kinds.push_back(std::make_unique<TextFieldElement>());
    kinds.push_back(std::make_unique<ButtonElement>());
    kinds.push_back(std::make_unique<RadioElement>());
    kinds.push_back(std::make_unique<CheckBoxElement>());
    kinds.push_back(std::make_unique<TextAreaElement>());
    kinds.push_back(std::make_unique<LinkElement>());
    kinds.push_back(std::make_unique<ImageElement>());
    kinds.push_back(std::make_unique<SelectElement>());
    kinds.push_back(std::make_unique<DivElement>());
    kinds.push_back(std::make_unique<HiddenElement>());
    kinds.push_back(std::make_unique<TableElement>());
    kinds.push_back(std::make_unique<SpanElement>());
    kinds.push_back(std::make_unique<ListItemElement>());
    for (auto& kind : kinds) {
        kind->SetList(Array({{"a", "n1"}, {"b", "n2"}}));
        ASSERT_TRUE(kind->Select("2"));
        const ObjectId current = kind->current().id();
        const int before = automation.references[current];
        auto copy = kind->Clone();
        EXPECT_EQ(typeid(*copy), typeid(*kind));
        EXPECT_EQ(copy->GetName(), "n2");
        EXPECT_EQ(copy->position(), 2);
        EXPECT_EQ(copy->GetCount(), 2);
        EXPECT_GT(automation.references[current], before); // its own references
        copy.reset();
        EXPECT_EQ(automation.references[current], before);
    }
}

TEST_F(ElementsTest, TheCollectionTruncatesLengthsAndReleasesWhatItHeld) {
    ElementCollection collection;
    EXPECT_EQ(collection.GetLength(), 0);
    const ObjectId all = automation.NewObject();
    EXPECT_EQ(collection.SetObject(AutomationObject(automation, all)), 1);
    for (const auto& [length, expected] :
         std::vector<std::pair<double, int>>{{3.9, 3}, {-0.5, 0}}) {
        automation.values[{all, "length"}] = length;
        EXPECT_EQ(collection.GetLength(), expected);
    }
    EXPECT_EQ(collection.SetObject(AutomationObject()), 0);
    EXPECT_EQ(automation.references.count(all), 0u); // released
    EXPECT_TRUE(collection.Item(0).IsEmpty());
}

} // namespace
} // namespace zefra
