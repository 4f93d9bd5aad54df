// The message-queue pump against the thread's real queue, with a message-only window.
#include "backends/windows/message_queue_event_pump.h"

#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

namespace zefra {
namespace {

using windows_backend::MessageQueueEventPump;

constexpr UINT kNote = WM_APP + 1;
constexpr UINT kEcho = WM_APP + 2; // posts itself again whenever it runs

// A message-only window that records what its procedure is handed.
class RecordingWindow {
public:
    RecordingWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClassName;
        RegisterClassW(&windowClass); // fails harmlessly when a test before registered it
        window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, this);
    }
    ~RecordingWindow() {
        echo = false;
        MSG message;
        while (PeekMessageW(&message, window_, 0, 0, PM_REMOVE)) {
        }
        DestroyWindow(window_);
    }
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    HWND Handle() const { return window_; }

    std::vector<WPARAM> notes;
    int echoes = 0;
    bool echo = true;

private:
    static constexpr wchar_t kClassName[] = L"ZefraRecordingWindow";

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && message == kNote) {
            self->notes.push_back(wParam);
            return 0;
        }
        if (self != nullptr && message == kEcho) {
            ++self->echoes;
            if (self->echo) {
                PostMessageW(window, kEcho, 0, 0);
            }
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

TEST(MessageQueueEventPump, RunsWhatIsQueuedInOrderAndReturnsWhenTheQueueIsEmpty) {
    RecordingWindow window;
    ASSERT_NE(window.Handle(), nullptr);
    for (WPARAM note : {3, 1, 2}) {
        PostMessageW(window.Handle(), kNote, note, 0);
    }
    MessageQueueEventPump pump;
    pump.RunPending();
    EXPECT_EQ(window.notes, (std::vector<WPARAM>{3, 1, 2}));
    MSG left;
    EXPECT_FALSE(PeekMessageW(&left, nullptr, 0, 0, PM_NOREMOVE));
}

TEST(MessageQueueEventPump, LeavesAQuitRequestForTheProgramsLoop) {
    RecordingWindow window;
    PostMessageW(window.Handle(), kNote, 1, 0);
    PostQuitMessage(7);
    MessageQueueEventPump pump;
    pump.RunPending();
    EXPECT_EQ(window.notes, std::vector<WPARAM>{1});
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
}

TEST(MessageQueueEventPump, ReturnsThoughAWindowKeepsPostingToItself) {
    RecordingWindow window;
    PostMessageW(window.Handle(), kEcho, 0, 0);
    MessageQueueEventPump pump;
    pump.RunPending();
    EXPECT_EQ(window.echoes, 1000);
}

} // namespace
} // namespace zefra
