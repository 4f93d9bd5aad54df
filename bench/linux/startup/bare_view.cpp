// The baseline of the start-up benchmark: a bare GTK window with a WebKitGTK view
// that loads one address, with a persistent network session like Zefra's.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

int main(int argc, char** argv) {
    if (argc != 2 || !gtk_init_check()) {
        return 2;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    char* data = g_build_filename(g_get_user_data_dir(), "bare-view", nullptr);
    char* cache = g_build_filename(g_get_user_cache_dir(), "bare-view", nullptr);
    WebKitNetworkSession* session = webkit_network_session_new(data, cache);
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 900, 567);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr));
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
