// Attach with its inventory on generated pages of 100, 1,000 and 10,000 elements,
// against one in-page script that collects the same arrays, in the same run. Runs on
// a display (bench/run_under_display: tests/gui/run_under_display.sh).
#include "backends/linux/webkit_window_system.h"
#include "elements/global_lists.h"
#include "page/page_document.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <gtk/gtk.h>
#include <string>
#include <vector>
#include <webkit/webkit.h>

namespace {

using Clock = std::chrono::steady_clock;

// A page of `n` elements: a mix of every kind the inventory sorts.
std::string Page(int n) {
    static const char* const kinds[] = {
        "<div>d</div>",        "<span>s</span>", "<input type=text>",   "<input type=checkbox>",
        "<a href='#'>a</a>",   "<li>l</li>",     "<input type=hidden>", "<img>",
        "<input type=button>", "<p>p</p>",
    };
    std::string html = "<html><body>";
    for (int i = 0; i < n; ++i) {
        html += kinds[i % 10];
    }
    return html + "</body></html>";
}

constexpr char kInPageScript[] = R"JS((function () {
  const arrays = {b: [], r: [], c: [], t: [], h: [], i: [], tb: [], s: [], a: [], d: [], ta: [], sp: [], li: []};
  const sort = {button: 'b', submit: 'b', reset: 'b', radio: 'r', checkbox: 'c', text: 't', password: 't',
                file: 't', hidden: 'h', image: 'i'};
  for (const e of document.getElementsByTagName('input')) { const k = sort[e.type]; if (k) arrays[k].push(e); }
  const tags = [['image', 'i'], ['img', 'i'], ['button', 'b'], ['table', 'tb'], ['select', 's'],
                ['textarea', 'ta'], ['a', 'a'], ['div', 'd'], ['span', 'sp'], ['li', 'li']];
  for (const [tag, k] of tags) for (const e of document.getElementsByTagName(tag)) arrays[k].push(e);
  window.__collected = arrays;
  return Object.values(arrays).reduce((n, a) => n + a.length, 0);
})())JS";

bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        g_main_context_iteration(nullptr, TRUE);
    }
    return true;
}

double InPageMs(WebKitWebView* view) {
    bool done = false;
    const auto start = Clock::now();
    webkit_web_view_evaluate_javascript(
        view, kInPageScript, -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer flag) {
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source),
                                                                         result, nullptr);
            if (value != nullptr) {
                g_object_unref(value);
            }
            *static_cast<bool*>(flag) = true;
        },
        &done);
    RunUntil([&] { return done; });
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main() {
    if (!gtk_init_check()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    GtkWidget* window = gtk_window_new();
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    auto* view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr));
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
    gtk_window_present(GTK_WINDOW(window));
    zefra::linux_backend::WebKitWindowSystem windows;
    zefra::CreateGlobalLists();
    std::printf("%8s %14s %14s %8s %12s %14s\n", "elements", "Attach (ms)", "in-page (ms)", "ratio",
                "round trips", "one trip (ms)");
    for (const int n : {100, 1000, 10000}) {
        const std::string html = Page(n);
        webkit_web_view_load_html(view, html.c_str(), "http://zefra.bench/");
        RunUntil([&] { return !webkit_web_view_is_loading(view); });
        zefra::PageDocument document(windows);
        std::vector<double> attach, inPage;
        long trips = 0;
        for (int run = 0; run < 21; ++run) {
            const long before = windows.AutomationFor(view).roundTrips();
            const auto start = Clock::now();
            if (document.Attach(reinterpret_cast<zefra::WindowHandle>(view)) != 1) {
                std::fprintf(stderr, "attach failed\n");
                return 1;
            }
            attach.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            trips = windows.AutomationFor(view).roundTrips() - before;
            inPage.push_back(InPageMs(view));
        }
        const double a = Median(attach), p = Median(inPage);
        // The cost of one round trip on this page: a value read.
        const auto readStart = Clock::now();
        for (int i = 0; i < 100; ++i) {
            (void)document.GetTitle();
        }
        const double trip =
            std::chrono::duration<double, std::milli>(Clock::now() - readStart).count() / 100;
        std::printf("%8d %14.2f %14.2f %8.2f %12ld %14.3f\n", n, a, p, a / p, trips, trip);
    }
    zefra::DestroyGlobalLists();
    gtk_window_destroy(GTK_WINDOW(window));
    g_object_unref(session);
    return 0;
}
