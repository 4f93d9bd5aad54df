// Attach with its inventory on generated pages of 100, 1,000 and 10,000 elements,
// against a warm in-page pass that collects the same arrays, alternating in the same
// run; medians of 21 runs with their spread. Runs on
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

// The yardstick: the same arrays collected in the page, by a function that the page
// defines once (as the bridge is defined once) and that each timed run calls, with
// indexed loops.
constexpr char kInPageDefinition[] = R"JS(window.__collect = function () {
  const arrays = {b: [], r: [], c: [], t: [], h: [], i: [], tb: [], s: [], a: [], d: [], ta: [], sp: [], li: []};
  const sort = {button: 'b', submit: 'b', reset: 'b', radio: 'r', checkbox: 'c', text: 't', password: 't',
                file: 't', hidden: 'h', image: 'i'};
  const inputs = document.getElementsByTagName('input');
  for (let n = 0; n < inputs.length; ++n) { const e = inputs[n]; const k = sort[e.type]; if (k) arrays[k].push(e); }
  const tags = [['image', 'i'], ['img', 'i'], ['button', 'b'], ['table', 'tb'], ['select', 's'],
                ['textarea', 'ta'], ['a', 'a'], ['div', 'd'], ['span', 'sp'], ['li', 'li']];
  for (let t = 0; t < tags.length; ++t) {
    const list = document.getElementsByTagName(tags[t][0]), into = arrays[tags[t][1]];
    for (let n = 0; n < list.length; ++n) into.push(list[n]);
  }
  window.__collected = arrays;
  let count = 0;
  for (const k in arrays) count += arrays[k].length;
  return count;
}; 0)JS";
constexpr char kInPageCall[] = "window.__collect()";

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

double InPageMs(WebKitWebView* view, const char* script = kInPageCall) {
    bool done = false;
    const auto start = Clock::now();
    webkit_web_view_evaluate_javascript(
        view, script, -1, nullptr, nullptr, nullptr,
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

// "median (lowest-highest)".
std::string Spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", values[values.size() / 2], values.front(),
                  values.back());
    return text;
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
    std::printf("%8s %20s %20s %20s %6s %9s\n", "elements", "Attach (ms)", "in-page (ms)", "ratio",
                "trips", "one trip");
    for (const int n : {100, 1000, 10000}) {
        const std::string html = Page(n);
        webkit_web_view_load_html(view, html.c_str(), "http://zefra.bench/");
        RunUntil([&] { return !webkit_web_view_is_loading(view); });
        InPageMs(view, kInPageDefinition);
        zefra::PageDocument document(windows);
        std::vector<double> attach, inPage, ratio;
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
            ratio.push_back(attach.back() / inPage.back());
        }
        // The cost of one round trip on this page: a value read.
        const auto readStart = Clock::now();
        for (int i = 0; i < 100; ++i) {
            (void)document.GetTitle();
        }
        const double trip =
            std::chrono::duration<double, std::milli>(Clock::now() - readStart).count() / 100;
        std::printf("%8d %20s %20s %20s %6ld %9.3f\n", n, Spread(attach).c_str(),
                    Spread(inPage).c_str(), Spread(ratio).c_str(), trips, trip);
    }
    zefra::DestroyGlobalLists();
    gtk_window_destroy(GTK_WINDOW(window));
    g_object_unref(session);
    return 0;
}
