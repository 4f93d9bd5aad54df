// A PageDocument over the Win32 window system and its DispatchAutomation, with the test
// windows and object models of a test. Every test ends with the document and the
// global lists gone, no id held by the automation, and no reference left on any object
// of any model.
#pragma once

#include "backends/system_ports.h"
#include "backends/windows/dispatch_automation.h"
#include "backends/windows/win32_window_system.h"
#include "elements/global_lists.h"
#include "page/page_document.h"
#include "support/test_dom.h"
#include "support/test_windows.h"

#include <gtest/gtest.h>
#include <optional>

namespace zefra::testing {

class AttachTest : public ::testing::Test {
protected:
    void SetUp() override { CreateGlobalLists(); }
    void TearDown() override {
        document.reset();
        DestroyGlobalLists();
        EXPECT_EQ(automation.heldCount(), 0u);
        windows.reset();
        model.Reset();
        EXPECT_EQ(DomReferences(), 0);
    }

    ComApartment apartment;
    windows_backend::DispatchAutomation automation{SystemCodePage()};
    windows_backend::Win32WindowSystem system{automation};
    std::optional<TestWindows> windows{std::in_place};
    ComPtr<DomDocument> model = MakeDom<DomDocument>(page_cases::kFormPage);
    std::optional<PageDocument> document{std::in_place, system};
};

inline WindowHandle Handle(HWND window) {
    return reinterpret_cast<WindowHandle>(window);
}

inline ComPtr<IDispatch> DispatchOf(const ComPtr<DomDocument>& model) {
    return ComPtr<IDispatch>::Share(model.get());
}

} // namespace zefra::testing
