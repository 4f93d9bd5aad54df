/*
 * Sets up the web engine for the program's page: folders for data, cache and cookies, one network
 * session, the sandbox paths and start-up data for the page process's extension, and the web view
 * with its signal handlers. Filtering state flows two ways: SetFiltering and finished loads send
 * the on/off flag to every page process, and the page process reports back its readiness and block
 * count through a user message. Popup rules are read once, on a background thread, and handed to
 * the main thread through an idle source under listsMutex_. The view's "create" handler combines
 * those rules with popupGate_, which the click and key controllers feed, before it passes an
 * address to openNewWindow_.
 */
#include "backends/linux/webkit_engine.h"

#include "backends/linux/gbk_utf8.h"
#include "backends/linux/posix_list_file_store.h"
#include "filtering/filter_lists.h"
#include "net/url.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>
#include <webkit/webkit.h>

namespace zefra::linux_backend {

namespace {

// A given folder wins as it stands; otherwise the folder is "zefra" under `base`, such as the
// user's data or cache folder.
std::string UserFolder(const std::string& given, const char* base) {
    if (!given.empty()) {
        return given;
    }
    // g_build_filename returns a newly allocated string, freed by the unique_ptr once it has been
    // copied into the returned std::string.
    std::unique_ptr<char, void (*)(void*)> path(g_build_filename(base, "zefra", nullptr), g_free);
    return path.get();
}

// A folder of the program's installation: `relative` to the folder above the program's
// own ("bin"), where the build tree has the same layout as an install.
std::string BesideProgram(const std::string& given, const char* relative) {
    if (!given.empty()) {
        return given;
    }
    std::unique_ptr<char, void (*)(void*)> program(g_file_read_link("/proc/self/exe", nullptr),
                                                   g_free);
    // When the program's own path can't be read, `relative` is returned unchanged and so resolves
    // against the working folder.
    if (program == nullptr) {
        return relative;
    }
    std::unique_ptr<char, void (*)(void*)> folder(g_path_get_dirname(program.get()), g_free);
    // For example, a program at /opt/z/bin/zefra with relative "share/ext" gives
    // /opt/z/bin/../share/ext, which canonicalizes to /opt/z/share/ext.
    std::unique_ptr<char, void (*)(void*)> path(
        g_build_filename(folder.get(), "..", relative, nullptr), g_free);
    // Without "..": the engine's sandbox makes the extensions' folder visible by its name.
    std::unique_ptr<char, void (*)(void*)> canonical(g_canonicalize_filename(path.get(), nullptr),
                                                     g_free);
    return canonical.get();
}

void OnCookieAdded(GObject* manager, GAsyncResult* result, gpointer) {
    // Completes the asynchronous add; a null error pointer means any failure is dropped without a
    // report.
    webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(manager), result, nullptr);
}

} // namespace

WebEngine::WebEngine(const EngineOptions& options)
    : dataFolder_(UserFolder(options.dataDirectory, g_get_user_data_dir())),
      extensionsFolder_(BesideProgram(options.extensionsDirectory, ZEFRA_EXTENSIONS_SUBDIR)),
      filtersFolder_(BesideProgram(options.filtersDirectory, ZEFRA_FILTERS_SUBDIR)) {
    const std::string& data = dataFolder_;
    const std::string cache = UserFolder(options.cacheDirectory, g_get_user_cache_dir());
    // Cookies are stored in a SQLite file in the data folder, so they persist between runs.
    session_ = webkit_network_session_new(data.c_str(), cache.c_str());
    std::unique_ptr<char, void (*)(void*)> cookieFile(
        g_build_filename(data.c_str(), "cookies.sqlite", nullptr), g_free);
    webkit_cookie_manager_set_persistent_storage(
        webkit_network_session_get_cookie_manager(session_), cookieFile.get(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    WebKitWebContext* context = webkit_web_context_get_default();
    // The page's process runs in a sandbox that sees only the system's folders and those
    // named here; it reads the extension and the lists. Named once per process, before
    // the first page's process starts.
    static const bool sandboxPathsAdded = [&] {
        // Because the flag is a function-local static, only the first engine constructed in the
        // process names its folders; later engines add none.
        for (const std::string& path :
             {extensionsFolder_, filtersFolder_, dataFolder_ + "/filters"}) {
            webkit_web_context_add_path_to_sandbox(context, path.c_str(), TRUE);
        }
        return true;
    }();
    (void)sandboxPathsAdded;
    // `this` is the signal's data, which lets the destructor disconnect exactly this engine's
    // handler.
    g_signal_connect(context, "initialize-web-process-extensions",
                     G_CALLBACK(&WebEngine::OnInitializeExtensions), this);
}

WebEngine::~WebEngine() {
    // Disconnecting first keeps the context from calling OnInitializeExtensions on an engine being
    // destroyed.
    g_signal_handlers_disconnect_by_data(webkit_web_context_get_default(), this);
    // The reader is joined before listsReadSource_ is checked, because the thread sets that field
    // as its last step.
    if (listReader_.joinable()) {
        listReader_.join();
    }
    // A source that has already run removed itself, and listsTaken_ records that, so only a
    // pending idle callback is removed here.
    if (!listsTaken_ && listsReadSource_ != 0) {
        g_source_remove(listsReadSource_);
    }
    g_object_unref(session_);
}

void WebEngine::StartReadingLists() {
    // A joinable thread means reading has already started: the lists are read at most once per
    // engine.
    if (listReader_.joinable()) {
        return;
    }
    // The page's process reads the whole lists itself; this one needs only their rules for
    // new windows, and to tell the user what was wrong with them: read once the first
    // page has loaded, on a thread that yields to the program's own work.
    listReader_ = std::jthread([this] {
        // With PRIO_PROCESS and 0, Linux changes the niceness of only the calling thread.
        setpriority(PRIO_PROCESS, 0, 10); // this thread alone, on Linux
        PosixListFileStore files;
        LoadedLists loaded = LoadFilterLists(files, filtersFolder_, dataFolder_ + "/filters");
        std::vector<FilterList> popups;
        for (const FilterList& list : loaded.lists) {
            popups.push_back(PopupRules(list));
        }
        std::vector<const FilterList*> lists;
        for (const FilterList& list : popups) {
            lists.push_back(&list);
        }
        {
            std::lock_guard lock(listsMutex_);
            // The filter is built while `popups` still holds the lists its pointers name; they are
            // cleared only afterwards.
            readPopupFilter_ = std::make_unique<RequestFilter>(lists);
            listProblems_ = std::move(loaded.problems);
        }
        popups.clear();
        loaded.lists.clear();
        malloc_trim(0); // the lists as read are many times the rules kept of them
        // The hand-off runs on the main loop's thread, where the view's handlers read
        // popupFilter_.
        listsReadSource_ = g_idle_add(reinterpret_cast<GSourceFunc>(&WebEngine::OnListsRead), this);
    });
}

void WebEngine::OnInitializeExtensions(void* context, void* self) {
    auto* engine = static_cast<WebEngine*>(self);
    webkit_web_context_set_web_process_extensions_directory(static_cast<WebKitWebContext*>(context),
                                                            engine->extensionsFolder_.c_str());
    const std::string userFilters = engine->dataFolder_ + "/filters";
    webkit_web_context_set_web_process_extensions_initialization_user_data(
        static_cast<WebKitWebContext*>(context),
        g_variant_new("(ssb)", engine->filtersFolder_.c_str(), userFilters.c_str(),
                      engine->status_.on));
}

int WebEngine::OnListsRead(void* self) {
    auto* engine = static_cast<WebEngine*>(self);
    // Set before anything else so the destructor does not try to remove a source that has
    // finished.
    engine->listsTaken_ = true;
    std::vector<std::string> problems;
    {
        std::lock_guard lock(engine->listsMutex_);
        engine->popupFilter_ = std::move(engine->readPopupFilter_);
        problems = std::move(engine->listProblems_);
    }
    // The callback runs after the lock is released, with the problems moved out.
    if (!problems.empty() && engine->listProblemsTold_) {
        engine->listProblemsTold_(problems);
    }
    return G_SOURCE_REMOVE;
}

void WebEngine::SetFiltering(bool on) {
    if (status_.on == on) {
        return;
    }
    status_.on = on;
    // Without a view, reading waits for the first finished load, which starts it.
    if (on && view_ != nullptr) {
        StartReadingLists();
    }
    TellPageProcesses();
    NoteFilterChange();
}

void WebEngine::TellPageProcesses() {
    webkit_web_context_send_message_to_all_extensions(
        webkit_web_context_get_default(),
        webkit_user_message_new("zefra-filtering", g_variant_new_boolean(status_.on)));
}

void WebEngine::NoteFilterChange() {
    // The count shown is the page process's blocks plus the popups blocked here since the last
    // load started.
    status_.blocked = pageBlocked_ + popupsBlocked_;
    if (filterChanged_) {
        filterChanged_();
    }
}

GtkWidget* WebEngine::CreateView(std::function<void(const Text& address)> openNewWindow) {
    openNewWindow_ = std::move(openNewWindow);
    // The user pressed Play: the player page's media may start without another click.
    WebKitWebsitePolicies* policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    // Every page of this view shares the engine's network session and its persistent cookies.
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session_,
                                              "website-policies", policies, nullptr));
    g_object_unref(policies);
    view_ = view;
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_enable_fullscreen(settings, TRUE);

    g_signal_connect(
        view, "create",
        G_CALLBACK(+[](WebKitWebView* view, WebKitNavigationAction* action,
                       gpointer self) -> GtkWidget* {
            // The handler always returns nullptr, so WebKit never opens a view itself; allowed
            // addresses go to openNewWindow_ instead.
            WebKitURIRequest* request = webkit_navigation_action_get_request(action);
            const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
            auto* engine = static_cast<WebEngine*>(self);
            // Only web addresses leave the program: a page must not
            // open files or other programs' schemes.
            if (uri == nullptr || !engine->openNewWindow_ || !IsWebAddress(GbkFromUtf8(uri))) {
                return nullptr;
            }
            // Until the lists have been read, popupFilter_ is null and only the gate decides.
            if (engine->status_.on) {
                const char* page = webkit_web_view_get_uri(view);
                const bool listed =
                    engine->popupFilter_ != nullptr &&
                    engine->popupFilter_->Blocks({uri, page ? page : "", RequestKind::Popup});
                // The gate's click is spent only on a window that may open.
                if (listed || !engine->popupGate_.Allow(
                                  webkit_navigation_action_is_user_gesture(action) != FALSE)) {
                    ++engine->popupsBlocked_;
                    engine->NoteFilterChange();
                    return nullptr;
                }
            }
            engine->openNewWindow_(GbkFromUtf8(uri));
            return nullptr;
        }),
        this);
    // A page's new windows need the user's own click, one window each.
    GtkGesture* clicks = gtk_gesture_click_new();
    // Button 0 makes the gesture respond to every mouse button, not only the primary one.
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(clicks), 0);
    // Capture phase lets the view's controllers note the action before the page's content receives
    // the event.
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(clicks), GTK_PHASE_CAPTURE);
    g_signal_connect(clicks, "pressed",
                     G_CALLBACK(+[](GtkGestureClick*, int, double, double, gpointer self) {
                         static_cast<WebEngine*>(self)->popupGate_.NoteUserAction();
                     }),
                     this);
    gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(clicks));
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed",
                     G_CALLBACK(+[](GtkEventControllerKey*, guint, guint, GdkModifierType,
                                    gpointer self) -> gboolean {
                         static_cast<WebEngine*>(self)->popupGate_.NoteUserAction();
                         // Returning FALSE lets the key press go on to the page.
                         return FALSE;
                     }),
                     this);
    gtk_widget_add_controller(view, keys);

    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                         auto* engine = static_cast<WebEngine*>(self);
                         // The lists are read once a page has loaded, off the start-up's path;
                         // a page process that started since hears it too.
                         if (event == WEBKIT_LOAD_FINISHED && engine->status_.on) {
                             engine->StartReadingLists();
                             engine->TellPageProcesses();
                         }
                         // A new load starts the popup count afresh, and listeners are told only
                         // when it was not already zero.
                         if (event == WEBKIT_LOAD_STARTED && engine->popupsBlocked_ != 0) {
                             engine->popupsBlocked_ = 0;
                             engine->NoteFilterChange();
                         }
                     }),
                     this);
    g_signal_connect(
        view, "user-message-received",
        G_CALLBACK(+[](WebKitWebView*, WebKitUserMessage* message, gpointer self) -> gboolean {
            GVariant* value = webkit_user_message_get_parameters(message);
            // Messages with another name or a different parameter shape return FALSE, so other
            // handlers may take them.
            if (g_strcmp0(webkit_user_message_get_name(message), "zefra-filter") != 0 ||
                value == nullptr || !g_variant_is_of_type(value, G_VARIANT_TYPE("(bu)"))) {
                return FALSE;
            }
            auto* engine = static_cast<WebEngine*>(self);
            gboolean ready = FALSE;
            guint32 blocked = 0;
            // The tuple holds whether the page process's filter is ready and how many requests it
            // has blocked.
            g_variant_get(value, "(bu)", &ready, &blocked);
            engine->status_.ready = ready != FALSE;
            engine->pageBlocked_ = blocked;
            engine->NoteFilterChange();
            return TRUE;
        }),
        this);
    return view;
}

void WebEngine::AddCookie(const Text& url, const Text& name, const Text& data) {
    // An empty name treats `data` as a whole cookie string; otherwise the header becomes, for
    // example, "id=42", converted from GBK to UTF-8.
    const std::string header = Utf8FromGbk(name.empty() ? data : name + "=" + data);
    GUri* origin = g_uri_parse(Utf8FromGbk(url).c_str(), G_URI_FLAGS_NONE, nullptr);
    // An address that GUri can't parse adds no cookie.
    if (origin == nullptr) {
        return;
    }
    // The parsed origin supplies the cookie's domain and path when the header names none.
    SoupCookie* cookie = soup_cookie_parse(header.c_str(), origin);
    if (cookie != nullptr) {
        webkit_cookie_manager_add_cookie(webkit_network_session_get_cookie_manager(session_),
                                         cookie, nullptr, &OnCookieAdded, nullptr);
        soup_cookie_free(cookie);
    }
    g_uri_unref(origin);
}

} // namespace zefra::linux_backend
