#include "backends/linux/webkit_engine.h"

#include "backends/linux/gbk_utf8.h"
#include "net/url.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <memory>
#include <webkit/webkit.h>

namespace zefra::linux_backend {

namespace {

std::string UserFolder(const std::string& given, const char* base) {
    if (!given.empty()) {
        return given;
    }
    std::unique_ptr<char, void (*)(void*)> path(g_build_filename(base, "zefra", nullptr), g_free);
    return path.get();
}

void OnCookieAdded(GObject* manager, GAsyncResult* result, gpointer) {
    webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(manager), result, nullptr);
}

} // namespace

WebEngine::WebEngine(const EngineOptions& options)
    : dataFolder_(UserFolder(options.dataDirectory, g_get_user_data_dir())) {
    const std::string& data = dataFolder_;
    const std::string cache = UserFolder(options.cacheDirectory, g_get_user_cache_dir());
    session_ = webkit_network_session_new(data.c_str(), cache.c_str());
    std::unique_ptr<char, void (*)(void*)> cookieFile(
        g_build_filename(data.c_str(), "cookies.sqlite", nullptr), g_free);
    webkit_cookie_manager_set_persistent_storage(
        webkit_network_session_get_cookie_manager(session_), cookieFile.get(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
}

WebEngine::~WebEngine() {
    g_object_unref(session_);
}

GtkWidget* WebEngine::CreateView(std::function<void(const Text& address)> openNewWindow) {
    openNewWindow_ = std::move(openNewWindow);
    // The user pressed Play: the player page's media may start without another click.
    WebKitWebsitePolicies* policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session_,
                                              "website-policies", policies, nullptr));
    g_object_unref(policies);
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_enable_fullscreen(settings, TRUE);

    g_signal_connect(
        view, "create",
        G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action,
                       gpointer self) -> GtkWidget* {
            WebKitURIRequest* request = webkit_navigation_action_get_request(action);
            const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
            auto* engine = static_cast<WebEngine*>(self);
            // Only web addresses leave the program: a page must not
            // open files or other programs' schemes.
            if (uri != nullptr && engine->openNewWindow_ && IsWebAddress(GbkFromUtf8(uri))) {
                engine->openNewWindow_(GbkFromUtf8(uri));
            }
            return nullptr;
        }),
        this);
    return view;
}

void WebEngine::AddCookie(const Text& url, const Text& name, const Text& data) {
    const std::string header = Utf8FromGbk(name.empty() ? data : name + "=" + data);
    GUri* origin = g_uri_parse(Utf8FromGbk(url).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (origin == nullptr) {
        return;
    }
    SoupCookie* cookie = soup_cookie_parse(header.c_str(), origin);
    if (cookie != nullptr) {
        webkit_cookie_manager_add_cookie(webkit_network_session_get_cookie_manager(session_),
                                         cookie, nullptr, &OnCookieAdded, nullptr);
        soup_cookie_free(cookie);
    }
    g_uri_unref(origin);
}

} // namespace zefra::linux_backend
