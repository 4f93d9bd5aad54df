// The page library's behaviour over a real document, written once for every backend: a
// fixture page described as data (which the Linux suite renders to HTML for the web
// engine and the Windows suite builds as its object model), the inventory it must
// give, and element reads and writes with their results.
#pragma once

#include "elements/page_element.h"
#include "page/page_document.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zefra::page_cases {

// An element: its tag, its attributes in markup order (an empty value is a boolean
// attribute, written bare), the text before its children, and its children.
struct Node {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    std::vector<Node> children;

    // The attribute's value, empty when the element lacks it.
    std::string Attribute(const std::string& name) const {
        for (const auto& [key, value] : attributes) {
            if (key == name) {
                return value;
            }
        }
        return {};
    }
    bool Has(const std::string& name) const {
        for (const auto& attribute : attributes) {
            if (attribute.first == name) {
                return true;
            }
        }
        return false;
    }
};

// A page shown at `url`. Texts are ASCII, so that every backend reads them alike.
struct Page {
    std::string url;
    std::string domain;
    std::string title;
    std::string charset;
    std::vector<Node> body;
};

inline bool IsVoidTag(const std::string& tag) {
    return tag == "input" || tag == "img" || tag == "meta";
}

// The element's markup as a serialiser writes it back: attribute values quoted, void
// elements without an end tag.
inline std::string Markup(const Node& node) {
    std::string html = "<" + node.tag;
    for (const auto& [name, value] : node.attributes) {
        html += " " + name;
        if (!value.empty()) {
            html += "=\"" + value + "\"";
        }
    }
    html += ">";
    if (IsVoidTag(node.tag)) {
        return html;
    }
    html += node.text;
    for (const Node& child : node.children) {
        html += Markup(child);
    }
    return html + "</" + node.tag + ">";
}

inline std::string InnerMarkup(const Node& node) {
    std::string html = node.text;
    for (const Node& child : node.children) {
        html += Markup(child);
    }
    return html;
}

// The text of the element and of its descendants, in order.
inline std::string TextOf(const Node& node) {
    std::string text = node.text;
    for (const Node& child : node.children) {
        text += TextOf(child);
    }
    return text;
}

inline std::string Html(const Page& page) {
    std::string html = "<html><head><title>" + page.title + "</title><meta charset=\"" +
                       page.charset + "\"></head><body>";
    for (const Node& node : page.body) {
        html += Markup(node) + "\n";
    }
    return html + "</body></html>";
}

inline Node Row(std::vector<std::string> cells) {
    Node row{"tr", {}, "", {}};
    for (std::string& cell : cells) {
        row.children.push_back({"td", {}, std::move(cell), {}});
    }
    return row;
}

// A form with an element of every kind, and an input of a type that no list takes.
inline const Page kFormPage{
    "http://zefra.test/page",
    "zefra.test",
    "Form",
    "UTF-8",
    {
        {"input", {{"id", "t1"}, {"type", "text"}, {"name", "first"}, {"value", "v1"}}, "", {}},
        {"input", {{"id", "e1"}, {"type", "email"}}, "", {}},
        {"input", {{"id", "h1"}, {"type", "hidden"}, {"value", "secret"}}, "", {}},
        {"input", {{"id", "b2"}, {"type", "button"}, {"value", "later"}}, "", {}},
        {"input", {{"id", "i1"}, {"type", "image"}, {"src", "http://zefra.test/x.png"}}, "", {}},
        {"input", {{"id", "r1"}, {"type", "radio"}, {"name", "g"}, {"checked", ""}}, "", {}},
        {"input", {{"id", "r2"}, {"type", "radio"}, {"name", "g"}}, "", {}},
        {"input", {{"id", "c1"}, {"type", "checkbox"}}, "", {}},
        {"button", {{"id", "b3"}}, "button element", {}},
        {"input", {{"id", "s1"}, {"type", "submit"}}, "", {}},
        {"img",
         {{"id", "img1"}, {"src", "http://zefra.test/y.png"}, {"width", "40"}, {"height", "30"}},
         "",
         {}},
        {"select",
         {{"id", "sel1"}},
         "",
         {{"option", {}, "one", {}},
          {"option", {{"selected", ""}}, "two", {}},
          {"option", {}, "three", {}}}},
        {"select", {{"id", "sel2"}}, "", {{"option", {}, "a", {}}}},
        {"textarea", {{"id", "ta1"}}, "area", {}},
        {"a", {{"id", "a1"}, {"href", "http://zefra.test/next"}}, "link", {}},
        {"div", {{"id", "d1"}, {"style", "display:block"}}, "div one", {}},
        {"div", {{"id", "d2"}}, "div two", {}},
        {"span", {{"id", "sp1"}}, "span", {}},
        {"table",
         {{"id", "tb1"}},
         "",
         {{"tbody", {}, "", {Row({"r1c1", "r1c2", "r1c3"}), Row({"r2c1", "r2c2", "r2c3"})}}}},
        {"p", {{"id", "para"}}, "Some selectable text here.", {}},
    }};

enum class List {
    TextFields,
    Buttons,
    Radios,
    CheckBoxes,
    TextAreas,
    Links,
    Images,
    Selects,
    Divs,
    HiddenFields,
    Tables,
    Spans,
    ListItems,
};

inline std::unique_ptr<PageElement> ListOf(PageDocument& document, List list) {
    switch (list) {
    case List::TextFields:
        return document.GetTextFields();
    case List::Buttons:
        return document.GetButtons();
    case List::Radios:
        return document.GetRadios();
    case List::CheckBoxes:
        return document.GetCheckBoxes();
    case List::TextAreas:
        return document.GetTextAreas();
    case List::Links:
        return document.GetLinks();
    case List::Images:
        return document.GetImages();
    case List::Selects:
        return document.GetSelects();
    case List::Divs:
        return document.GetDivs();
    case List::HiddenFields:
        return document.GetHiddenFields();
    case List::Tables:
        return document.GetTables();
    case List::Spans:
        return document.GetSpans();
    case List::ListItems:
        return document.GetListItems();
    }
    return nullptr;
}

// The ids of a list's elements, in its order.
inline std::vector<Text> Ids(PageElement& list) {
    std::vector<Text> ids;
    for (int p = 1; p <= list.GetCount(); ++p) {
        list.Select(std::to_string(p));
        ids.push_back(list.GetId());
    }
    return ids;
}

struct InventoryCase {
    const char* name;
    List list;
    std::vector<Text> ids;
};

// The inventory of kFormPage: inputs by type (the email input in no list), then the
// elements of each tag; button and image inputs before the elements of their tags.
inline const std::vector<InventoryCase> kFormInventory{
    {"text fields", List::TextFields, {"t1"}}, {"buttons", List::Buttons, {"b2", "s1", "b3"}},
    {"radios", List::Radios, {"r1", "r2"}},    {"check boxes", List::CheckBoxes, {"c1"}},
    {"text areas", List::TextAreas, {"ta1"}},  {"links", List::Links, {"a1"}},
    {"images", List::Images, {"i1", "img1"}},  {"selects", List::Selects, {"sel1", "sel2"}},
    {"divs", List::Divs, {"d1", "d2"}},        {"hidden fields", List::HiddenFields, {"h1"}},
    {"tables", List::Tables, {"tb1"}},         {"spans", List::Spans, {"sp1"}},
    {"list items", List::ListItems, {}},
};

struct DocumentRead {
    const char* name;
    Text (PageDocument::*read)();
    Text expected;
};

inline const std::vector<DocumentRead> kFormDocumentReads{
    {"title", &PageDocument::GetTitle, "Form"},
    {"url", &PageDocument::GetUrl, "http://zefra.test/page"},
    {"domain", &PageDocument::GetDomain, "zefra.test"},
    {"charset", &PageDocument::GetCharset, "UTF-8"},
    {"referrer", &PageDocument::GetReferrer, ""},
};

enum class Op {
    Value,
    SetValue,
    Type,
    InnerText,
    Disabled,
    Disable,
    Visible,
    Hide,
    Width,
    Height,
    Src,
    Href,
    IsChecked,
    Check,
    Uncheck,
    OptionCount,
    SelectedPosition,
    OptionText,
    SetSelectedPosition,
    RowCount,
    RowCellCount,
    CellCount,
    CellText,
    CellHtml,
};

// One operation on the element that `key` selects in a fresh list of its kind; the
// result as text ("true"/"false", numbers in decimal, nothing for an action).
struct ElementStep {
    List list;
    const char* key;
    Op op;
    Text expected;
    Text argument = {};
    int a = 0;
    int b = 0;
};

// In order: later steps read what earlier ones wrote.
inline const std::vector<ElementStep> kFormSteps{
    {List::TextFields, "first", Op::Value, "v1"}, // selected by name
    {List::TextFields, "first", Op::SetValue, "true", "\xD6\xD0"},
    {List::TextFields, "t1", Op::Value, "\xD6\xD0"},
    {List::TextFields, "1", Op::Type, "text"},
    {List::TextFields, "t1", Op::Disabled, "false"},
    {List::TextFields, "t1", Op::Disable, "true"},
    {List::TextFields, "t1", Op::Disabled, "true"},
    {List::Buttons, "b2", Op::Value, "later"},
    {List::HiddenFields, "h1", Op::Value, "secret"},
    {List::TextAreas, "ta1", Op::Value, "area"},
    {List::Divs, "d1", Op::Visible, "true"},
    {List::Divs, "d1", Op::Hide, "true"},
    {List::Divs, "d1", Op::Visible, "false"},
    {List::Divs, "d2", Op::Visible, "true"},
    {List::Divs, "d1", Op::InnerText, "div one"},
    {List::Spans, "sp1", Op::InnerText, "span"},
    {List::Images, "img1", Op::Width, "40"},
    {List::Images, "img1", Op::Height, "30"},
    {List::Images, "img1", Op::Src, "http://zefra.test/y.png"},
    {List::Links, "1", Op::Href, "http://zefra.test/next"},
    {List::Radios, "r1", Op::IsChecked, "true"},
    {List::Radios, "r1", Op::Uncheck, ""},
    {List::Radios, "r1", Op::IsChecked, "false"},
    {List::Radios, "r2", Op::Check, ""},
    {List::Radios, "r2", Op::IsChecked, "true"},
    {List::CheckBoxes, "1", Op::IsChecked, "false"},
    {List::CheckBoxes, "1", Op::Check, ""},
    {List::CheckBoxes, "c1", Op::IsChecked, "true"},
    {List::Selects, "sel1", Op::OptionCount, "3"},
    {List::Selects, "sel1", Op::SelectedPosition, "2"},
    {List::Selects, "sel1", Op::OptionText, "one", {}, 1},
    {List::Selects, "sel1", Op::SetSelectedPosition, "true", {}, 3},
    {List::Selects, "sel1", Op::SelectedPosition, "3"},
    {List::Selects, "sel1", Op::SetSelectedPosition, "true", {}, 0},
    {List::Selects, "sel1", Op::SelectedPosition, "0"},
    {List::Selects, "sel2", Op::OptionText, "a", {}, 1},
    {List::Selects, "sel2", Op::OptionText, "", {}, 2}, // no such option
    {List::Tables, "tb1", Op::RowCount, "2"},
    {List::Tables, "tb1", Op::RowCellCount, "3", {}, 1},
    {List::Tables, "tb1", Op::CellCount, "6"},
    {List::Tables, "tb1", Op::CellText, "r2c3", {}, 2, 3},
    {List::Tables, "tb1", Op::CellHtml, "<td>r1c2</td>", {}, 1, 2},
    {List::Tables, "tb1", Op::CellText, "", {}, 3, 1}, // no such row
};

inline Text Flag(bool value) {
    return value ? "true" : "false";
}

// Runs one step; "no element" when its key selects none.
inline Text Run(PageDocument& document, const ElementStep& step) {
    std::unique_ptr<PageElement> list = ListOf(document, step.list);
    if (!list->Select(step.key)) {
        return "no element";
    }
    auto* checkable = dynamic_cast<RadioElement*>(list.get());
    auto* select = dynamic_cast<SelectElement*>(list.get());
    auto* table = dynamic_cast<TableElement*>(list.get());
    switch (step.op) {
    case Op::Value:
        return list->GetValue();
    case Op::SetValue:
        return Flag(list->SetValue(step.argument));
    case Op::Type:
        return list->GetType();
    case Op::InnerText:
        return list->GetInnerText();
    case Op::Disabled:
        return Flag(list->Disabled(false, false));
    case Op::Disable:
        return Flag(list->Disabled(true, true));
    case Op::Visible:
        return Flag(list->Visible(false, false));
    case Op::Hide:
        return Flag(list->Visible(false, true));
    case Op::Width:
        return std::to_string(list->GetWidth());
    case Op::Height:
        return std::to_string(list->GetHeight());
    case Op::Src:
        return list->GetSrc();
    case Op::Href:
        return list->GetHref();
    case Op::IsChecked:
        return checkable == nullptr ? "not checkable" : Flag(checkable->IsChecked());
    case Op::Check:
    case Op::Uncheck:
        if (checkable == nullptr) {
            return "not checkable";
        }
        step.op == Op::Check ? checkable->Check() : checkable->Uncheck();
        return {};
    case Op::OptionCount:
        return select == nullptr ? "not a select" : std::to_string(select->GetOptionCount());
    case Op::SelectedPosition:
        return select == nullptr ? "not a select" : std::to_string(select->GetSelectedPosition());
    case Op::OptionText:
        return select == nullptr ? "not a select" : select->GetOptionText(step.a);
    case Op::SetSelectedPosition:
        return select == nullptr ? "not a select" : Flag(select->SetSelectedPosition(step.a));
    case Op::RowCount:
        return table == nullptr ? "not a table" : std::to_string(table->GetRowCount());
    case Op::RowCellCount:
        return table == nullptr ? "not a table" : std::to_string(table->GetRowCellCount(step.a));
    case Op::CellCount:
        return table == nullptr ? "not a table" : std::to_string(table->GetCellCount());
    case Op::CellText:
        return table == nullptr ? "not a table" : table->GetCellText(step.a, step.b);
    case Op::CellHtml:
        return table == nullptr ? "not a table" : table->GetCellHtml(step.a, step.b);
    }
    return "unknown operation";
}

// The shared cases over an attached document, each failure naming its case.
inline void ExpectInventory(PageDocument& document, const std::vector<InventoryCase>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(Ids(*ListOf(document, c.list)), c.ids) << c.name;
    }
}

inline void ExpectSteps(PageDocument& document, const std::vector<ElementStep>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(Run(document, steps[i]), steps[i].expected)
            << "step " << i << " on " << steps[i].key;
    }
}

inline void ExpectDocumentReads(PageDocument& document, const std::vector<DocumentRead>& reads) {
    for (const auto& read : reads) {
        EXPECT_EQ((document.*read.read)(), read.expected) << read.name;
    }
}

} // namespace zefra::page_cases
