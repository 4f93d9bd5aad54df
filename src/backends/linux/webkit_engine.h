// The web engine of the browser control: one network session (cookies, cache, web
// data) and the views made on it.
#pragma once

#include "text/text.h"

#include <functional>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitNetworkSession WebKitNetworkSession;

namespace zefra::linux_backend {

struct EngineOptions {
    // Web data (cookies, local storage) and the cache; the user's folders when empty.
    std::string dataDirectory;
    std::string cacheDirectory;
};

class WebEngine {
public:
    // Needs an initialised GTK.
    explicit WebEngine(const EngineOptions& options);
    ~WebEngine();
    WebEngine(const WebEngine&) = delete;
    WebEngine& operator=(const WebEngine&) = delete;

    // A view on the session. Media may autoplay and go full screen; a page's request
    // for a new window goes to `openNewWindow` with its address (GBK), when that is an
    // http or https address.
    GtkWidget* CreateView(std::function<void(const Text& address)> openNewWindow);

    // Stores a cookie that an HTTP response set for `url` ("http://" + host) in the
    // store that the pages read. `name` empty: `data` is the whole "name=value; ..." line.
    void AddCookie(const Text& url, const Text& name, const Text& data);

    // The user's Zefra data folder (EngineOptions::dataDirectory, or "zefra" in the
    // user's data folder), where the engine keeps its cookies; it may not exist yet.
    const std::string& DataFolder() const { return dataFolder_; }

private:
    std::string dataFolder_;
    WebKitNetworkSession* session_ = nullptr;
    std::function<void(const Text&)> openNewWindow_;
};

} // namespace zefra::linux_backend
