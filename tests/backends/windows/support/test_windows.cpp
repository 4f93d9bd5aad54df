/*
 * Registers two window classes and creates small hidden test windows whose GWLP_USERDATA points at
 * a State owned by windows_. Procedure reads that State on each message. It counts the message
 * GetObjectMessage returns, runs any action registered for the message, and answers that message
 * with LresultFromObject on the window's document for the interface answered, or with 0 when there
 * is none. Windows are destroyed in reverse order of creation.
 */
#include "support/test_windows.h"

#include <oleacc.h>

namespace zefra::testing {

namespace {

constexpr wchar_t kDocumentClass[] = L"Internet Explorer_Server";
constexpr wchar_t kFrameClass[] = L"ZefraTestFrame";

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<TestWindows::State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Before Add sets the user data, and after the destructor clears it, the window has no State,
    // so creation and destruction messages get default handling only.
    if (state == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    const bool getObject = message == GetObjectMessage();
    if (getObject) {
        ++state->asked;
    }
    const auto action = state->actions.find(message);
    // The action runs after the count and before the answer.
    if (action != state->actions.end()) {
        action->second();
    }
    if (getObject) {
        return state->document ? LresultFromObject(state->answered, wParam, state->document.get())
                               : 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterOnce(const wchar_t* name) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = name;
    RegisterClassW(&windowClass); // a second registration fails harmlessly
}

} // namespace

TestWindows::TestWindows() {
    RegisterOnce(kDocumentClass);
    RegisterOnce(kFrameClass);
}

TestWindows::~TestWindows() {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        // The State pointer is cleared before each window is destroyed, so no action runs during
        // destruction. Reverse order destroys a child created after its parent before that parent.
        SetWindowLongPtrW(it->first, GWLP_USERDATA, 0);
        DestroyWindow(it->first);
    }
}

HWND TestWindows::Add(HWND parent, const wchar_t* windowClass, std::unique_ptr<State> state) {
    const HWND window =
        CreateWindowExW(0, windowClass, L"", parent == nullptr ? WS_OVERLAPPED : WS_CHILD, 0, 0, 10,
                        10, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    // On failure the State is freed with its unique_ptr and nothing is recorded.
    if (window == nullptr) {
        return nullptr;
    }
    // The last of the parent's children in the order that FindWindowEx walks.
    SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.get()));
    windows_.emplace_back(window, std::move(state));
    return window;
}

HWND TestWindows::AddFrame(HWND parent) {
    return Add(parent, kFrameClass, std::make_unique<State>());
}

HWND TestWindows::AddDocumentWindow(HWND parent, ComPtr<IDispatch> document, const IID& answered) {
    auto state = std::make_unique<State>();
    state->document = std::move(document);
    state->answered = answered;
    return Add(parent, kDocumentClass, std::move(state));
}

void TestWindows::OnMessage(HWND window, UINT message, std::function<void()> action) {
    for (auto& [handle, state] : windows_) {
        if (handle == window) {
            // A new action replaces any earlier one for that message; a window not created here is
            // ignored.
            state->actions[message] = std::move(action);
        }
    }
}

int TestWindows::Asked(HWND window) const {
    for (const auto& [handle, state] : windows_) {
        if (handle == window) {
            return state->asked;
        }
    }
    // Gives 0 for a window not created here.
    return 0;
}

} // namespace zefra::testing
