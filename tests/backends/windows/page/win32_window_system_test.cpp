// The document attach over real windows under Wine: the walk over window trees in the
// system's child order, the document handed over with LresultFromObject and taken with
// ObjectFromLresult (in the same apartment and, through a proxy, from another thread's),
// the script language named, and a hung document window given up on.
#include "support/attach_test.h"

#include <atomic>
#include <map>
#include <string>
#include <thread>

namespace zefra {
namespace {

using testing::AttachTest;
using testing::ComApartment;
using testing::DispatchOf;
using testing::DomDocument;
using testing::GetObjectMessage;
using testing::Handle;
using testing::MakeDom;
using testing::TestWindows;

using Win32WindowSystemTest = AttachTest;

TEST_F(Win32WindowSystemTest, FindsTheDocumentWindowDepthFirstInTheSystemsChildOrder) {
    struct Window {
        const char* name;
        const char* parent; // nullptr: a top-level window
        bool document;
    };
    const struct {
        const char* description;
        std::vector<Window> tree; // each parent's children in order
        const char* from;
        const char* found; // nullptr: none
    } cases[] = {
        {"a document window is used without walking its children",
         {{"doc", nullptr, true}, {"inner", "doc", true}},
         "doc",
         "doc"},
        {"nested several levels",
         {{"top", nullptr, false},
          {"a", "top", false},
          {"b", "a", false},
          {"c", "b", false},
          {"doc", "c", true}},
         "top",
         "doc"},
        {"the first sibling in order wins",
         {{"top", nullptr, false},
          {"frame", "top", false},
          {"first", "top", true},
          {"second", "top", true}},
         "top",
         "first"},
        {"a child's subtree before its next sibling",
         {{"top", nullptr, false},
          {"frame", "top", false},
          {"inner", "frame", false},
          {"deep", "inner", true},
          {"sibling", "top", true}},
         "top",
         "deep"},
        {"none at or below",
         {{"top", nullptr, false}, {"frame", "top", false}, {"inner", "frame", false}},
         "top",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        TestWindows tree;
        std::map<std::string, HWND> named;
        for (const Window& w : c.tree) {
            const HWND parent = w.parent == nullptr ? nullptr : named.at(w.parent);
            named[w.name] = w.document ? tree.AddDocumentWindow(parent, DispatchOf(model))
                                       : tree.AddFrame(parent);
            ASSERT_NE(named[w.name], nullptr);
        }
        const WindowHandle expected = c.found == nullptr ? kNoWindow : Handle(named.at(c.found));
        EXPECT_EQ(document->FindBrowserWindow(Handle(named.at(c.from))), expected);
        for (const auto& [name, window] : named) {
            EXPECT_EQ(tree.Asked(window), 0) << name; // the walk sends nothing
        }
    }
}

TEST_F(Win32WindowSystemTest, ClassNamesAndTheChildWalkAreTheSystems) {
    const HWND top = windows->AddFrame(nullptr);
    const HWND first = windows->AddDocumentWindow(top, {});
    const HWND second = windows->AddFrame(top);
    EXPECT_EQ(system.ClassName(Handle(first)), system.DocumentWindowClass());
    EXPECT_EQ(system.DocumentWindowClass(), "Internet Explorer_Server");
    EXPECT_EQ(system.ClassName(Handle(second)), "ZefraTestFrame");
    EXPECT_EQ(system.ClassName(kNoWindow), "");
    EXPECT_EQ(system.NextChild(Handle(top), kNoWindow), Handle(first));
    EXPECT_EQ(system.NextChild(Handle(top), Handle(first)), Handle(second));
    EXPECT_EQ(system.NextChild(Handle(top), Handle(second)), kNoWindow);
    // No window has no children: the desktop's windows are not walked.
    EXPECT_EQ(system.NextChild(kNoWindow, kNoWindow), kNoWindow);
}

TEST_F(Win32WindowSystemTest, AttachTakesTheDocumentHandedOverForEachInterface) {
    const IID answered[] = {windows_backend::kHtmlDocumentIid, IID_IDispatch, IID_IUnknown};
    for (const IID& iid : answered) {
        TestWindows tree;
        const HWND top = tree.AddFrame(nullptr);
        const HWND browser = tree.AddDocumentWindow(tree.AddFrame(top), DispatchOf(model), iid);
        ASSERT_EQ(document->Attach(Handle(top)), 1);
        EXPECT_EQ(tree.Asked(browser), 1);
        EXPECT_EQ(document->GetTitle(), "Form");
        EXPECT_EQ(document->GetSelects()->GetCount(), 2);
    }
}

TEST_F(Win32WindowSystemTest, AttachSendsNothingWithoutADocumentWindow) {
    // A top-level document window exists, but below no handle that is asked.
    const HWND elsewhere = windows->AddDocumentWindow(nullptr, DispatchOf(model));
    const HWND top = windows->AddFrame(nullptr);
    const HWND frame = windows->AddFrame(top);
    windows->AddFrame(frame);
    EXPECT_EQ(document->Attach(Handle(top)), 0);
    EXPECT_EQ(document->Attach(kNoWindow), 0);
    EXPECT_EQ(windows->Asked(elsewhere), 0);
    EXPECT_EQ(windows->Asked(top), 0);
    EXPECT_EQ(windows->Asked(frame), 0);
    EXPECT_TRUE(document->document().IsEmpty());
}

TEST_F(Win32WindowSystemTest, ADocumentWindowThatAnswersNothingFailsTheAttach) {
    const HWND browser = windows->AddDocumentWindow(nullptr, {});
    EXPECT_EQ(document->Attach(Handle(browser)), 0);
    EXPECT_EQ(windows->Asked(browser), 1);
}

TEST_F(Win32WindowSystemTest, ExecuteScriptNamesTheLanguage) {
    ASSERT_EQ(document->Attach(Handle(windows->AddDocumentWindow(nullptr, DispatchOf(model)))), 1);
    document->ExecuteScript("a()");
    const std::pair<int, const wchar_t*> languages[] = {
        {1, L"JavaScript"}, {2, L"VBScript"}, {7, L"VBScript"}};
    for (const auto& [language, name] : languages) {
        document->ExecuteScript("b()", language);
    }
    const auto& scripts = model->window().scripts;
    ASSERT_EQ(scripts.size(), 4u);
    EXPECT_EQ(scripts[0].code, L"a()");
    EXPECT_EQ(scripts[0].language, L"JavaScript");
    for (std::size_t i = 0; i < std::size(languages); ++i) {
        EXPECT_EQ(scripts[i + 1].code, L"b()");
        EXPECT_EQ(scripts[i + 1].language, languages[i].second);
    }
}

TEST_F(Win32WindowSystemTest, AFailedAttachAfterAGoodOneStillReachesTheEarlierDocument) {
    const HWND top = windows->AddFrame(nullptr);
    windows->AddDocumentWindow(top, DispatchOf(model));
    const HWND empty = windows->AddFrame(nullptr);
    ASSERT_EQ(document->Attach(Handle(top)), 1);
    SelectElement* selects = g_Selects.get();
    EXPECT_EQ(document->Attach(Handle(empty)), 0);
    EXPECT_EQ(g_Selects.get(), selects); // the lists stay
    document->ExecuteScript("still()");
    ASSERT_EQ(model->window().scripts.size(), 1u);
    EXPECT_EQ(model->window().scripts[0].code, L"still()");
}

// The document window's thread blocks inside its window procedure: the attach gives up
// after its time-out without the answer, and this thread's own window answers at once a
// message sent to it while the attach waits.
TEST_F(Win32WindowSystemTest, AHungDocumentWindowFailsTheAttachAndOursStaysResponsive) {
    const HWND ours = windows->AddFrame(nullptr);
    std::atomic<bool> attaching = false;
    bool answeredWhileAttaching = false;
    windows->OnMessage(ours, WM_APP, [&] { answeredWhileAttaching = attaching.load(); });

    const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> hung = nullptr;
    std::atomic<int> asked = 0;
    std::atomic<bool> answered = false;
    std::atomic<DWORD> thread = 0;
    std::thread theirs([&] {
        TestWindows windowsOfTheirs;
        const HWND window = windowsOfTheirs.AddDocumentWindow(nullptr, {});
        windowsOfTheirs.OnMessage(window, GetObjectMessage(), [&] {
            // Well within the attach's time-out: answered only while the attach waits.
            DWORD_PTR result = 0;
            answered = SendMessageTimeoutW(ours, WM_APP, 0, 0, SMTO_NORMAL, kAcquireTimeoutMs / 2,
                                           &result) != 0;
            WaitForSingleObject(release, INFINITE);
        });
        thread = GetCurrentThreadId();
        hung = window;
        SetEvent(ready);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            DispatchMessageW(&message);
        }
        asked = windowsOfTheirs.Asked(window);
    });
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);

    attaching = true;
    const int attached = document->Attach(Handle(hung.load()));
    attaching = false;
    const bool stillBlocked = WaitForSingleObject(release, 0) == WAIT_TIMEOUT;
    SetEvent(release);
    PostThreadMessageW(thread, WM_QUIT, 0, 0);
    theirs.join();
    CloseHandle(ready);
    CloseHandle(release);

    EXPECT_EQ(attached, 0);
    EXPECT_TRUE(stillBlocked); // given up without the answer
    EXPECT_TRUE(answered);
    EXPECT_TRUE(answeredWhileAttaching);
    EXPECT_EQ(asked, 1);
}

// The document lives in another thread's apartment: the attach gets a proxy (the
// system's marshaller for IHTMLDocument and IDispatch), and every call runs on that
// thread while this one waits.
TEST_F(Win32WindowSystemTest, ADocumentOfAnotherApartmentIsReachedThroughItsProxy) {
    const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> browser = nullptr;
    std::atomic<DWORD> thread = 0;
    std::atomic<DWORD> calledOn = 0;
    std::thread theirs([&] {
        ComApartment apartment;
        auto remote = MakeDom<DomDocument>(page_cases::kFormPage);
        remote->Add(L"thread", {.get = [&](DomDocument::Call& call) {
                        calledOn = GetCurrentThreadId();
                        return testing::ReturnNumber(call, 0);
                    }});
        TestWindows windowsOfTheirs;
        browser = windowsOfTheirs.AddDocumentWindow(nullptr, DispatchOf(remote));
        thread = GetCurrentThreadId();
        SetEvent(ready);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            DispatchMessageW(&message);
        }
    });
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    CloseHandle(ready);

    ASSERT_EQ(document->Attach(Handle(browser.load())), 1);
    GetTextProperty(document->document(), "thread");
    EXPECT_EQ(calledOn, thread);
    EXPECT_EQ(document->GetTitle(), "Form");
    EXPECT_EQ(page_cases::Ids(*g_Buttons), (std::vector<Text>{"b2", "s1", "b3"}));
    document->SetTitle("\xD6\xD0");
    EXPECT_EQ(document->GetTitle(), "\xD6\xD0");

    document.reset();
    DestroyGlobalLists();
    CreateGlobalLists();
    EXPECT_EQ(automation.heldCount(), 0u);
    PostThreadMessageW(thread, WM_QUIT, 0, 0);
    theirs.join();
}

} // namespace
} // namespace zefra
