// The library's classes keep their virtual operations in the published slot order:
// code built against that layout calls an operation by its slot. Read from the
// member-function pointers of the Itanium C++ ABI that GCC and Clang use, on Linux and
// with mingw-w64: a pointer to a virtual function holds 1 + the function's byte offset
// in the vtable. The destructor takes the first two entries (complete and deleting
// destructor), so slot n >= 1 sits at entry n + 1.
#include "elements/element_kinds.h"
#include "page/element_collection.h"
#include "page/page_document.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace zefra {
namespace {

// The slot of a virtual member function; -1 for one that is not virtual.
template <typename MemberFunction>
int Slot(MemberFunction function) {
    static_assert(sizeof(MemberFunction) == 2 * sizeof(std::uintptr_t));
    std::uintptr_t raw = 0;
    std::memcpy(&raw, &function, sizeof raw);
    if ((raw & 1) == 0) {
        return -1;
    }
    return static_cast<int>((raw - 1) / sizeof(void*)) - 1;
}

using Slots = std::vector<std::pair<std::string, int>>;

class SlotOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef __GXX_ABI_VERSION
        GTEST_SKIP() << "the slot layout is read through the Itanium C++ ABI";
#endif
    }
};

// Consecutive slots from `first`.
void ExpectSlots(const Slots& slots, int first) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(slots[i].second, first + static_cast<int>(i)) << slots[i].first;
    }
}

// Replacements of one operation, all in its slot.
void ExpectSameSlot(const Slots& slots, int slot) {
    for (const auto& [name, actual] : slots) {
        EXPECT_EQ(actual, slot) << name;
    }
}

#define SLOT(Class, Name) Slots::value_type(#Name, Slot(&Class::Name))

TEST_F(SlotOrderTest, PageDocument) {
    ExpectSlots({SLOT(PageDocument, Clone),
                 SLOT(PageDocument, Attach),
                 SLOT(PageDocument, FindBrowserWindow),
                 SLOT(PageDocument, AcquireDocument),
                 SLOT(PageDocument, GetTextFields),
                 SLOT(PageDocument, GetButtons),
                 SLOT(PageDocument, EnumerateElements),
                 SLOT(PageDocument, ResetElementArrays),
                 SLOT(PageDocument, GetRadios),
                 SLOT(PageDocument, GetCheckBoxes),
                 SLOT(PageDocument, GetTextAreas),
                 SLOT(PageDocument, GetLinks),
                 SLOT(PageDocument, GetImages),
                 SLOT(PageDocument, GetSelects),
                 SLOT(PageDocument, GetDivs),
                 SLOT(PageDocument, GetHiddenFields),
                 SLOT(PageDocument, GetTables),
                 SLOT(PageDocument, GetSpans),
                 SLOT(PageDocument, GetListItems),
                 SLOT(PageDocument, SuppressDialogs),
                 SLOT(PageDocument, GetSelectionText),
                 SLOT(PageDocument, GetDomain),
                 SLOT(PageDocument, GetUrl),
                 SLOT(PageDocument, ExecuteScript),
                 SLOT(PageDocument, GetOuterHtml),
                 SLOT(PageDocument, GetOuterText),
                 SLOT(PageDocument, GetTitle),
                 SLOT(PageDocument, GetCookie),
                 SLOT(PageDocument, Navigate),
                 SLOT(PageDocument, SetTitle),
                 SLOT(PageDocument, SetCookie),
                 SLOT(PageDocument, GetReferrer),
                 SLOT(PageDocument, GetCharset)},
                1);
}

TEST_F(SlotOrderTest, ElementCollection) {
    ExpectSlots({SLOT(ElementCollection, Clone), SLOT(ElementCollection, SetObject),
                 SLOT(ElementCollection, GetLength), SLOT(ElementCollection, GetIe8Length),
                 SLOT(ElementCollection, SetLength), SLOT(ElementCollection, ToString),
                 SLOT(ElementCollection, Item), SLOT(ElementCollection, Tags),
                 SLOT(ElementCollection, Urns), SLOT(ElementCollection, NamedItem),
                 SLOT(ElementCollection, Ie8Item), SLOT(ElementCollection, Ie8NamedItem)},
                1);
}

TEST_F(SlotOrderTest, PageElement) {
    ExpectSlots({SLOT(PageElement, Clone),        SLOT(PageElement, FindPosition),
                 SLOT(PageElement, Select),       SLOT(PageElement, GetElement),
                 SLOT(PageElement, GetName),      SLOT(PageElement, GetId),
                 SLOT(PageElement, GetValue),     SLOT(PageElement, SetValue),
                 SLOT(PageElement, GetCount),     SLOT(PageElement, Focus),
                 SLOT(PageElement, Click),        SLOT(PageElement, Visible),
                 SLOT(PageElement, Disabled),     SLOT(PageElement, SetList),
                 SLOT(PageElement, GetHref),      SLOT(PageElement, GetSrc),
                 SLOT(PageElement, GetWidth),     SLOT(PageElement, GetHeight),
                 SLOT(PageElement, GetTitle),     SLOT(PageElement, GetOuterHtml),
                 SLOT(PageElement, GetOuterText), SLOT(PageElement, GetInnerHtml),
                 SLOT(PageElement, GetInnerText), SLOT(PageElement, GetType)},
                1);
}

// The four kinds with a target replace the copy and Select in place and append their
// own operations from slot 25; the plain kinds replace only the copy.
TEST_F(SlotOrderTest, KindsReplaceInPlaceAndAppendTheirOwn) {
    ExpectSameSlot({SLOT(RadioElement, Clone), SLOT(CheckBoxElement, Clone),
                    SLOT(SelectElement, Clone), SLOT(TableElement, Clone), SLOT(DivElement, Clone),
                    SLOT(HiddenElement, Clone)},
                   1);
    ExpectSameSlot({SLOT(RadioElement, Select), SLOT(CheckBoxElement, Select),
                    SLOT(SelectElement, Select), SLOT(TableElement, Select)},
                   3);
    ExpectSlots(
        {SLOT(RadioElement, IsChecked), SLOT(RadioElement, Check), SLOT(RadioElement, Uncheck)},
        25);
    ExpectSlots({SLOT(CheckBoxElement, IsChecked), SLOT(CheckBoxElement, Check),
                 SLOT(CheckBoxElement, Uncheck)},
                25);
    ExpectSlots({SLOT(SelectElement, GetOptionCount), SLOT(SelectElement, GetSelectedPosition),
                 SLOT(SelectElement, GetOptionText), SLOT(SelectElement, SetSelectedPosition)},
                25);
    ExpectSlots({SLOT(TableElement, GetCellCount), SLOT(TableElement, GetRowCount),
                 SLOT(TableElement, GetRowCellCount), SLOT(TableElement, GetCellText),
                 SLOT(TableElement, GetCellHtml)},
                25);
}

#undef SLOT

} // namespace
} // namespace zefra
