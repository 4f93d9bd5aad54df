// DispatchAutomation over objects of the test object model, called through their real
// IDispatch: member forms tried in the order each operation gives, arguments and
// values as COM passes them, texts through code page 936, and each id's one COM
// reference.
#include "backends/system_ports.h"
#include "backends/windows/dispatch_automation.h"
#include "support/test_dom.h"

#include <gtest/gtest.h>
#include <optional>

namespace zefra {
namespace {

using testing::DomDocument;
using testing::DomLog;
using testing::DomObject;
using testing::DomReferences;
using testing::MakeDom;
using testing::OwnedVariant;
using windows_backend::ComPtr;
using windows_backend::DispatchAutomation;

// Every test ends with the model freed: the automation and the test's own references
// go first, then no reference may be left on any object.
class DispatchAutomationTest : public ::testing::Test {
protected:
    // The automation goes first because destroying it releases every id it still holds. The test's
    // own pointers go next, so any reference an operation took and never gave back makes the final
    // count non-zero.
    void TearDown() override {
        automation.reset();
        object.Reset();
        document.Reset();
        EXPECT_EQ(DomReferences(), 0);
    }

    // The automation gets a pointer of its own to the object, and the test keeps its own. Holding
    // adds one reference to the model, as the reference-count test shows, and the returned id is
    // what every other operation takes.
    ObjectId Hold(IDispatch* dispatch) {
        return automation->Hold(ComPtr<IDispatch>::Share(dispatch));
    }

    // Each member form the object invokes is appended here as "<name> <form>", for example "none
    // get", which the order test compares against.
    std::shared_ptr<DomLog> log = std::make_shared<DomLog>();
    ComPtr<DomObject> object = MakeDom<DomObject>(log);
    ComPtr<DomDocument> document = MakeDom<DomDocument>(page_cases::kFormPage);
    // The automation lives in an optional so a test can destroy it early and TearDown can destroy
    // it first. It converts texts with the code page passed here.
    std::optional<DispatchAutomation> automation{std::in_place, SystemCodePage()};
};

// Each case becomes a property of the object and is then read back with Get. Integers that fit in
// 32 bits stay int32, and larger ones become doubles: 4000000000 as a ui4 gives 4e9, and 1<<40
// gives 1099511627776.0. A currency value is scaled by 10000, so 15000 reads as 1.5. Dates,
// objects, empty and null all read as the empty Variant.
TEST_F(DispatchAutomationTest, ReadsEachVariantTypeAsThePortsValue) {
    // The by-reference case points at this local, so it must outlive the reads below.
    LONG referenced = 77;
    VARIANT byReference;
    VariantInit(&byReference);
    V_VT(&byReference) = VT_BYREF | VT_I4;
    V_I4REF(&byReference) = &referenced;
    // Builds an owned variant whose type tag is set before `assign` fills in the matching field.
    const auto make = [](VARTYPE type, auto assign) {
        OwnedVariant value;
        V_VT(&value.get()) = type;
        assign(value.get());
        return value;
    };
    const struct {
        const char* name;
        OwnedVariant value;
        Variant expected;
    } cases[] = {
        {"text", OwnedVariant(std::wstring(L"\u4e2d\u6587abc")),
         Text("\xD6\xD0\xCE\xC4"
              "abc")},
        {"null text", make(VT_BSTR, [](VARIANT& v) { V_BSTR(&v) = nullptr; }), Text()},
        {"true", OwnedVariant(true), true},
        {"false", OwnedVariant(false), false},
        {"i4", OwnedVariant(-7), std::int32_t{-7}},
        {"i1", make(VT_I1, [](VARIANT& v) { V_I1(&v) = -5; }), std::int32_t{-5}},
        {"ui1", make(VT_UI1, [](VARIANT& v) { V_UI1(&v) = 200; }), std::int32_t{200}},
        {"i2", make(VT_I2, [](VARIANT& v) { V_I2(&v) = -300; }), std::int32_t{-300}},
        {"ui2", make(VT_UI2, [](VARIANT& v) { V_UI2(&v) = 65535; }), std::int32_t{65535}},
        {"int", make(VT_INT, [](VARIANT& v) { V_INT(&v) = 12; }), std::int32_t{12}},
        {"small ui4", make(VT_UI4, [](VARIANT& v) { V_UI4(&v) = 5; }), std::int32_t{5}},
        {"large ui4", make(VT_UI4, [](VARIANT& v) { V_UI4(&v) = 4000000000u; }), 4e9},
        {"small i8", make(VT_I8, [](VARIANT& v) { V_I8(&v) = -2; }), std::int32_t{-2}},
        {"large i8", make(VT_I8, [](VARIANT& v) { V_I8(&v) = 1LL << 40; }), 1099511627776.0},
        {"r8", make(VT_R8, [](VARIANT& v) { V_R8(&v) = 120.9; }), 120.9},
        {"r4", make(VT_R4, [](VARIANT& v) { V_R4(&v) = 0.5f; }), 0.5},
        {"currency", make(VT_CY, [](VARIANT& v) { V_CY(&v).int64 = 15000; }), 1.5},
        {"by reference", make(VT_I4, [&](VARIANT& v) { VariantCopy(&v, &byReference); }),
         std::int32_t{77}},
        {"empty", OwnedVariant(), Variant()},
        {"null", make(VT_NULL, [](VARIANT&) {}), Variant()},
        {"date", make(VT_DATE, [](VARIANT& v) { V_DATE(&v) = 45000.0; }), Variant()},
        {"object",
         make(VT_DISPATCH,
              [&](VARIANT& v) {
                  // The variant gets a reference of its own through the AddRef below, which keeps
                  // the document's count balanced for TearDown's check.
                  V_DISPATCH(&v) = document.get();
                  document->AddRef();
              }),
         Variant()},
    };
    for (const auto& c : cases) {
        // Names are stored wide, and Get is later asked with the narrow form of the same name.
        object->AddProperty(testing::Wide(c.name), c.value, false);
    }
    const ObjectId id = Hold(object.get());
    for (const auto& c : cases) {
        EXPECT_EQ(automation->Get(id, c.name), c.expected) << c.name;
    }
}

// Each case runs one operation and compares the forms invoked, in order. The first form that
// succeeds ends the search. Get tries get and then method, and Call tries method and get. Call
// tries put and putref only when it has a value to write. Put tries put, putref and then method. A
// member with no forms ("none") shows the whole sequence.
TEST_F(DispatchAutomationTest, TriesTheFormsOfAMemberInEachOperationsOrder) {
    // Succeeds with no result, so any form given this handler ends the search.
    const auto answer = [](DomObject::Call&) { return S_OK; };
    object->Add(L"getOnly", {.get = answer});
    object->Add(L"putOnly", {.put = answer});
    object->Add(L"putRefOnly", {.putRef = answer});
    object->Add(L"methodOnly", {.method = answer});
    object->Add(L"none", {});
    const ObjectId id = Hold(object.get());
    // A single argument, which lets Call go on to the writing forms.
    const std::vector<Variant> one{std::int32_t{1}};
    using Log = std::vector<std::string>;
    const struct {
        const char* operation;
        std::function<bool()> run; // whether the operation reports success
        Log forms;
    } cases[] = {
        {"get reads, then calls",
         [&] {
             automation->Get(id, "methodOnly");
             return true;
         },
         {"methodOnly get", "methodOnly method"}},
        {"get object",
         [&] {
             automation->GetObject(id, "none");
             return true;
         },
         {"none get", "none method"}},
        {"call with a value",
         [&] {
             automation->Call(id, "none", one);
             return true;
         },
         {"none method", "none get", "none put", "none putref"}},
        {"call without one writes nothing",
         [&] {
             automation->Call(id, "none", {});
             return true;
         },
         {"none method", "none get"}},
        {"call object",
         [&] {
             automation->CallObject(id, "putRefOnly", one);
             return true;
         },
         {"putRefOnly method", "putRefOnly get", "putRefOnly put", "putRefOnly putref"}},
        {"call stops at a read",
         [&] {
             automation->Call(id, "getOnly", {});
             return true;
         },
         {"getOnly method", "getOnly get"}},
        {"put writes",
         [&] { return automation->Put(id, "putOnly", std::int32_t{1}); },
         {"putOnly put"}},
        {"put by reference",
         [&] { return automation->Put(id, "putRefOnly", std::int32_t{1}); },
         {"putRefOnly put", "putRefOnly putref"}},
        {"put calls last",
         [&] { return automation->Put(id, "methodOnly", std::int32_t{1}); },
         {"methodOnly put", "methodOnly putref", "methodOnly method"}},
        {"put fails",
         [&] { return !automation->Put(id, "getOnly", std::int32_t{1}); },
         {"getOnly put", "getOnly putref", "getOnly method"}},
        {"names ignore case",
         [&] {
             automation->Get(id, "GETONLY");
             return true;
         },
         {"getOnly get"}},
        {"an unknown name invokes nothing",
         [&] {
             // A name the object does not know stops every operation before any form is invoked.
             // Each operation then returns its own empty value, so the log stays empty.
             return automation->Get(id, "absent") == Variant() &&
                    automation->GetObject(id, "absent") == kNoObject &&
                    automation->Call(id, "absent", one) == Variant() &&
                    !automation->Put(id, "absent", std::int32_t{1});
         },
         {}},
    };
    for (const auto& c : cases) {
        // Cleared per case so each case sees only its own forms.
        log->clear();
        EXPECT_TRUE(c.run()) << c.operation;
        EXPECT_EQ(*log, c.forms) << c.operation;
    }
}

// Narrow texts go out as BSTRs converted through the code page, and the method's wide result comes
// back as narrow Text. The other types map as follows: int32 goes as VT_I4, double as VT_R8, bool
// as VT_BOOL carrying VARIANT_TRUE, and the empty Variant as VT_EMPTY.
TEST_F(DispatchAutomationTest, PassesArgumentsInTheCallersOrderAsTheirTypes) {
    std::vector<OwnedVariant> received;
    object->Add(L"take", {.method = [&](DomObject::Call& call) {
                    for (const VARIANT* argument : call.arguments) {
                        OwnedVariant copy;
                        // The copy keeps each argument's value after the call returns. The
                        // const_cast is there only because VariantCopy takes a non-const source.
                        VariantCopy(&copy.get(), const_cast<VARIANT*>(argument));
                        received.push_back(copy);
                    }
                    return testing::ReturnText(call, L"\u4e2d");
                }});
    const ObjectId id = Hold(object.get());
    EXPECT_EQ(
        automation->Call(id, "take", {Text("a\xD6\xD0"), std::int32_t{2}, 2.5, true, Variant()}),
        Variant(Text("\xD6\xD0")));
    ASSERT_EQ(received.size(), 5u);
    const VARIANT& text = received[0].get();
    ASSERT_EQ(V_VT(&text), VT_BSTR);
    // The length is taken from SysStringLen rather than from a terminator.
    EXPECT_EQ(std::wstring(V_BSTR(&text), SysStringLen(V_BSTR(&text))), L"a\u4e2d");
    EXPECT_EQ(V_VT(&received[1].get()), VT_I4);
    EXPECT_EQ(V_I4(&received[1].get()), 2);
    EXPECT_EQ(V_VT(&received[2].get()), VT_R8);
    EXPECT_EQ(V_R8(&received[2].get()), 2.5);
    EXPECT_EQ(V_VT(&received[3].get()), VT_BOOL);
    EXPECT_EQ(V_BOOL(&received[3].get()), VARIANT_TRUE);
    EXPECT_EQ(V_VT(&received[4].get()), VT_EMPTY);
}

// The document's own member decides how the written value is converted. The read uses a different
// case to show that names match without regard to case.
TEST_F(DispatchAutomationTest, WritesConvertThroughTheMembersOwnType) {
    const ObjectId id = Hold(document.get());
    EXPECT_TRUE(automation->Put(id, "title", Text("\xD6\xD0\xCE\xC4")));
    EXPECT_EQ(automation->Get(id, "TITLE"), Variant(Text("\xD6\xD0\xCE\xC4")));
    // URL has no write form, so Put fails and the value read next is unchanged.
    EXPECT_FALSE(automation->Put(id, "URL", Text("elsewhere"))); // a member without a write
    EXPECT_EQ(automation->Get(id, "url"), Variant(Text("http://zefra.test/page")));
}

// A get that raises an exception ends Get with the empty Variant and no fallback to the method
// form. Call tries method first, which succeeds, so the raising get is never reached.
TEST_F(DispatchAutomationTest, AMemberThatRaisesIsNotTriedInAnotherForm) {
    object->Add(L"raises",
                {.get = [](DomObject::Call& call) { return testing::Raise(call, L"no"); },
                 .method = [](DomObject::Call& call) { return testing::ReturnNumber(call, 1); }});
    const ObjectId id = Hold(object.get());
    EXPECT_EQ(automation->Get(id, "raises"), Variant());
    EXPECT_EQ(*log, std::vector<std::string>{"raises get"});
    log->clear();
    EXPECT_EQ(automation->Call(id, "raises", {}), Variant(std::int32_t{1}));
    EXPECT_EQ(*log, std::vector<std::string>{"raises method"});
}

// Walks doc, then all, then tags("INPUT"), then item(1, 0), and each object result becomes a new
// id. The page has nine inputs, so index 9 is past the last one and its null result gives
// kNoObject. A text result also gives kNoObject, and so does kNoObject used as the source.
TEST_F(DispatchAutomationTest, ObjectResultsBecomeIdsAndAnythingElseNone) {
    const ObjectId doc = Hold(document.get());
    const ObjectId all = automation->CallObject(doc, "all", {});
    ASSERT_NE(all, kNoObject);
    const ObjectId inputs = automation->CallObject(all, "tags", {Text("INPUT")});
    EXPECT_EQ(automation->Get(inputs, "length"), Variant(std::int32_t{9}));
    const ObjectId second =
        automation->CallObject(inputs, "item", {std::int32_t{1}, std::int32_t{0}});
    EXPECT_EQ(automation->Get(second, "id"), Variant(Text("e1")));
    EXPECT_EQ(automation->CallObject(inputs, "item", {std::int32_t{9}, std::int32_t{0}}),
              kNoObject);                                      // null
    EXPECT_EQ(automation->GetObject(doc, "title"), kNoObject); // a text
    EXPECT_EQ(automation->GetObject(kNoObject, "title"), kNoObject);
    // One Release per id empties the table, so every result id starts with a count of one.
    for (const ObjectId id : {doc, all, inputs, second}) {
        EXPECT_TRUE(automation->IsLive(id));
        automation->Release(id);
    }
    EXPECT_EQ(automation->heldCount(), 0u);
}

// The COM reference is taken once when the id is made, and later AddRefs only raise the id's own
// count. After two AddRefs, three Releases are needed: the count goes from 3 to 0, and the model
// reference goes only on the last. A dead id then ignores Release and AddRef, and reading through
// it gives the empty Variant.
TEST_F(DispatchAutomationTest, AnIdHoldsOneReferenceReleasedWhenItsCountEnds) {
    const long before = DomReferences();
    const ObjectId id = Hold(document.get());
    EXPECT_EQ(DomReferences(), before + 1);
    automation->AddRef(id);
    automation->AddRef(id);
    EXPECT_EQ(DomReferences(), before + 1); // counted on the id, not on the object
    automation->Release(id);
    automation->Release(id);
    EXPECT_TRUE(automation->IsLive(id));
    automation->Release(id);
    EXPECT_EQ(DomReferences(), before);
    EXPECT_FALSE(automation->IsLive(id));
    automation->Release(id); // once only
    automation->AddRef(id);
    EXPECT_EQ(DomReferences(), before);
    EXPECT_EQ(automation->Get(id, "title"), Variant());
    EXPECT_FALSE(automation->IsLive(kNoObject));

    // Two reads of one member are two ids with a reference each; ids are not reused.
    const ObjectId doc = Hold(document.get());
    const ObjectId window1 = automation->GetObject(doc, "parentWindow");
    const ObjectId window2 = automation->GetObject(doc, "parentWindow");
    EXPECT_NE(window1, window2);
    EXPECT_NE(window1, id);
    // The first id is dead by now, so the three held ids are doc, window1 and window2.
    EXPECT_EQ(automation->heldCount(), 3u);
    const long held = DomReferences();
    automation->Release(window1);
    EXPECT_EQ(DomReferences(), held - 1);
    EXPECT_TRUE(automation->IsLive(window2));
}

// Copied handles share one id and its one count. Leaving the scope releases both ids: the
// document's and the window's. The script call is recorded on the model's window with its code and
// language.
TEST_F(DispatchAutomationTest, HandlesShareTheirIdsReference) {
    const long before = DomReferences();
    {
        AutomationObject handle(*automation, Hold(document.get()));
        AutomationObject copy = handle;
        AutomationObject window = GetObjectProperty(copy, "parentwindow");
        CallMethod(window, "execScript", {Text("go()"), Text("JavaScript")});
        EXPECT_EQ(automation->heldCount(), 2u);
        EXPECT_EQ(DomReferences(), before + 2);
    }
    EXPECT_EQ(automation->heldCount(), 0u);
    EXPECT_EQ(DomReferences(), before);
    ASSERT_EQ(document->window().scripts.size(), 1u);
    EXPECT_EQ(document->window().scripts[0].code, L"go()");
    EXPECT_EQ(document->window().scripts[0].language, L"JavaScript");
}

// Neither id is released here, so destroying the automation must drop both of its references.
TEST_F(DispatchAutomationTest, DestroyingItReleasesWhatItStillHolds) {
    const long before = DomReferences();
    const ObjectId doc = Hold(document.get());
    automation->GetObject(doc, "documentElement");
    EXPECT_EQ(DomReferences(), before + 2);
    automation.reset();
    EXPECT_EQ(DomReferences(), before);
}

} // namespace
} // namespace zefra
