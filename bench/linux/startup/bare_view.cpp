// The yardsticks of the start-up benchmark: a bare GTK window with one WebKitGTK view
// and a persistent network session like Zefra's.
//   zefra_bench_bare_view HOME            loads the home page directly;
//   zefra_bench_bare_view SERVER HOME     does Zefra's own page work: loads the server
//                                         page and, once it has loaded, replaces its
//                                         body with the same full-page IFRAME of the
//                                         home page (the program's own embedding script).
// With ZEFRA_BENCH_RENDERER=zefra in the environment it draws with the renderer that
// Zefra picks on this machine (renderer_choice.h).
#include "backends/linux/renderer_choice.h"
#include "playback/show_in_page.h"

#include <gtk/gtk.h>
#include <string>
#include <webkit/webkit.h>

namespace {

struct Pages {
    std::string embedScript;
    bool embedded = false;
};

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* pages = static_cast<Pages*>(data);
    if (event != WEBKIT_LOAD_FINISHED || pages->embedded || pages->embedScript.empty()) {
        return;
    }
    pages->embedded = true;
    webkit_web_view_evaluate_javascript(view, pages->embedScript.c_str(), -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    if (g_strcmp0(g_getenv("ZEFRA_BENCH_RENDERER"), "zefra") == 0) {
        zefra::linux_backend::ChooseRenderer();
    }
    if ((argc != 2 && argc != 3) || !gtk_init_check()) {
        return 2;
    }
    Pages pages;
    if (argc == 3) {
        // The addresses are ASCII, where GBK and UTF-8 agree.
        pages.embedScript = zefra::EmbedScript(argv[2]);
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    char* data = g_build_filename(g_get_user_data_dir(), "bare-view", nullptr);
    char* cache = g_build_filename(g_get_user_cache_dir(), "bare-view", nullptr);
    WebKitNetworkSession* session = webkit_network_session_new(data, cache);
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 900, 567);
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr));
    g_signal_connect(view, "load-changed", G_CALLBACK(&OnLoadChanged), &pages);
    gtk_window_set_child(GTK_WINDOW(window), view);
    g_signal_connect_swapped(window, "close-request", G_CALLBACK(g_main_loop_quit), loop);
    gtk_window_present(GTK_WINDOW(window));
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    g_main_loop_run(loop);
    g_object_unref(session);
    g_free(data);
    g_free(cache);
    return 0;
}
