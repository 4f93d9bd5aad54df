// For tests that run GTK in-process on the display that run_under_display.sh made.
#pragma once

#include "backends/linux/webkit_window_system.h"
#include "elements/global_lists.h"
#include "page/page_document.h"

#include <functional>
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <memory>
#include <webkit/webkit.h>

namespace zefra::testing {

// Runs the main context until `done` or the time-out; false on time-out.
inline bool RunUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    const gint64 deadline = g_get_monotonic_time() + gint64{timeoutMs} * 1000;
    while (!done()) {
        if (g_get_monotonic_time() > deadline) {
            return false;
        }
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

// A window with a web view below a box (as in the main window, so attach has to find
// it), an ephemeral network session, and a PageDocument over them.
class WebViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()) << "no display"; }

    void SetUp() override {
        window = gtk_window_new();
        session = webkit_network_session_new_ephemeral();
        view = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr));
        box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_append(GTK_BOX(box), gtk_label_new("above"));
        gtk_box_append(GTK_BOX(box), GTK_WIDGET(view));
        gtk_widget_set_size_request(GTK_WIDGET(view), 600, 400);
        gtk_window_set_child(GTK_WINDOW(window), box);
        gtk_window_present(GTK_WINDOW(window));
    }
    void TearDown() override {
        // An attach fills the global lists with handles of this test's automation.
        DestroyGlobalLists();
        document.reset();
        gtk_window_destroy(GTK_WINDOW(window));
        g_object_unref(session);
    }
    void Load(const char* html, const char* base = "http://zefra.test/page") {
        webkit_web_view_load_html(view, html, base);
        ASSERT_TRUE(RunUntil([&] { return !webkit_web_view_is_loading(view); }));
    }
    int Attach() { return document->Attach(reinterpret_cast<WindowHandle>(box)); }

    GtkWidget* window = nullptr;
    GtkWidget* box = nullptr;
    WebKitNetworkSession* session = nullptr;
    WebKitWebView* view = nullptr;
    linux_backend::WebKitWindowSystem windows;
    std::unique_ptr<PageDocument> document = std::make_unique<PageDocument>(windows);
};

} // namespace zefra::testing
