// Zefra's web process extension: the core's ad filter applied where the engine makes its
// requests. Every request a page or any of its frames sends is asked of the request
// filter and dropped when blocked; every frame gets the element-hiding style sheet of
// its host; the number of requests kept out of the current page goes to the view.
// The lists are read on a thread of their own when the process starts, so the first
// page is not held up; until they are ready nothing is blocked, and the view is told
// when they are (the program's Play waits for that).
//
// Initialisation data from the program: "(ssb)": the shipped lists' folder, the user's
// lists' folder, whether filtering is on. The message "zefra-filtering" (a boolean)
// switches it for every page from then on.
#include "backends/linux/posix_list_file_store.h"
#include "backends/linux/request_kind.h"
#include "filtering/element_hiding.h"
#include "filtering/filter_lists.h"
#include "filtering/host_names.h"
#include "filtering/request_filter.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unordered_map>
#include <webkit/webkit-web-process-extension.h>

namespace {

using namespace zefra;

struct Filters {
    RequestFilter requests;
    ElementHiding hiding;
};

// Per page: the requests kept out since its last document, and whether the view has
// been told the latest figure.
struct PageState {
    unsigned blocked = 0;
    bool reportPending = false;
};

// Runs in the extension's own world of each frame: the frame's sheet, then the generic
// rules of each class and id that its elements show, as they show them.
constexpr char kHidingScript[] = R"JS((() => {
    const sheet = new CSSStyleSheet();
    sheet.replaceSync(zefraHidingRules);
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
    if (typeof zefraGenericRules !== 'function') {
        return;
    }
    const ask = zefraGenericRules;
    const seen = new Set();
    let names = [];
    const note = (element) => {
        if (element.id && !seen.has('#' + element.id)) {
            seen.add('#' + element.id);
            names.push('#' + element.id);
        }
        for (const name of element.classList || []) {
            if (!seen.has('.' + name)) {
                seen.add('.' + name);
                names.push('.' + name);
            }
        }
    };
    const scan = (node) => {
        if (node.nodeType !== 1) {
            return;
        }
        note(node);
        for (const element of node.querySelectorAll('[id],[class]')) {
            note(element);
        }
    };
    const apply = () => {
        if (names.length === 0) {
            return;
        }
        const rules = ask(names.join(' '));
        names = [];
        for (const rule of rules.split('\n')) {
            if (rule) {
                try {
                    sheet.insertRule(rule, sheet.cssRules.length);
                } catch (unknownSelector) {
                }
            }
        }
    };
    new MutationObserver((records) => {
        for (const record of records) {
            if (record.type === 'attributes') {
                note(record.target);
            } else {
                record.addedNodes.forEach(scan);
            }
        }
        apply();
    }).observe(document, {childList: true, subtree: true, attributes: true,
                          attributeFilter: ['id', 'class']});
    if (document.documentElement) {
        scan(document.documentElement);
        apply();
    }
})())JS";

class Extension {
public:
    void Start(WebKitWebProcessExtension* extension, GVariant* data) {
        const char* shipped = "";
        const char* user = "";
        gboolean enabled = TRUE;
        if (data != nullptr && g_variant_is_of_type(data, G_VARIANT_TYPE("(ssb)"))) {
            g_variant_get(data, "(&s&sb)", &shipped, &user, &enabled);
        }
        enabled_ = enabled != FALSE;
        debug_ = std::getenv("ZEFRA_FILTER_DEBUG") != nullptr;
        shippedLists_ = shipped;
        userLists_ = user;
        world_ = webkit_script_world_new_with_name("zefra-hiding");
        g_signal_connect(world_, "window-object-cleared", G_CALLBACK(&Extension::OnWindowCleared),
                         this);
        g_signal_connect(extension, "page-created", G_CALLBACK(&Extension::OnPageCreated), this);
        g_signal_connect(extension, "user-message-received", G_CALLBACK(&Extension::OnMessage),
                         this);
    }

private:
    // Reads the lists once, when the program first says that filtering is on: it says so
    // once a page has loaded, so that reading them does not compete with the start-up's
    // pages, and a process of a program that has filtering off spends nothing on them.
    void StartLoading() {
        if (loader_.joinable()) {
            return;
        }
        loader_ = std::jthread([this] {
            // Yields to the page's own work (the nice value is this thread's alone on Linux).
            setpriority(PRIO_PROCESS, 0, 10);
            {
                linux_backend::PosixListFileStore files;
                LoadedLists loaded = LoadFilterLists(files, shippedLists_, userLists_);
                std::vector<const FilterList*> lists;
                for (const FilterList& list : loaded.lists) {
                    lists.push_back(&list);
                }
                auto filters = std::make_shared<const Filters>(
                    Filters{RequestFilter(lists), ElementHiding(lists)});
                std::lock_guard lock(mutex_);
                filters_ = std::move(filters);
            }
            // The lists as read are three times the filters made of them: give back what
            // they held.
            malloc_trim(0);
            // The pages hear of it on the main thread.
            g_idle_add_full(G_PRIORITY_DEFAULT, &Extension::OnReady, this, nullptr);
        });
    }

    std::shared_ptr<const Filters> Current() const {
        std::lock_guard lock(mutex_);
        return filters_;
    }

    static gboolean OnReady(gpointer self) {
        auto* extension = static_cast<Extension*>(self);
        for (auto& [page, state] : extension->pages_) {
            extension->Report(page);
        }
        return G_SOURCE_REMOVE;
    }

    static void OnPageCreated(WebKitWebProcessExtension*, WebKitWebPage* page, gpointer self) {
        auto* extension = static_cast<Extension*>(self);
        extension->pages_[page] = {};
        g_object_weak_ref(
            G_OBJECT(page),
            +[](gpointer self, GObject* gone) {
                static_cast<Extension*>(self)->pages_.erase(reinterpret_cast<WebKitWebPage*>(gone));
            },
            self);
        g_signal_connect(page, "send-request", G_CALLBACK(&Extension::OnSendRequest), self);
        extension->Report(page);
    }

    static void OnMessage(WebKitWebProcessExtension*, WebKitUserMessage* message, gpointer self) {
        GVariant* value = webkit_user_message_get_parameters(message);
        if (g_strcmp0(webkit_user_message_get_name(message), "zefra-filtering") == 0 &&
            value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
            auto* extension = static_cast<Extension*>(self);
            extension->enabled_ = g_variant_get_boolean(value) != FALSE;
            if (extension->enabled_) {
                extension->StartLoading();
            }
        }
    }

    static gboolean OnSendRequest(WebKitWebPage* page, WebKitURIRequest* request,
                                  WebKitURIResponse*, gpointer self) {
        return static_cast<Extension*>(self)->Decide(page, request) ? TRUE : FALSE;
    }

    bool Decide(WebKitWebPage* page, WebKitURIRequest* request) {
        const char* uri = webkit_uri_request_get_uri(request);
        if (uri == nullptr) {
            return false;
        }
        SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
        const char* destination =
            headers != nullptr ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
        const char* accept =
            headers != nullptr ? soup_message_headers_get_one(headers, "Accept") : nullptr;
        const char* pageUri = webkit_web_page_get_uri(page);
        const bool mainFrameLoad = pageUri == nullptr || g_strcmp0(pageUri, uri) == 0;
        const RequestKind kind = linux_backend::KindOfRequest(
            destination ? destination : "", accept ? accept : "", uri, mainFrameLoad);
        PageState& state = pages_[page];
        if (kind == RequestKind::Document) {
            state.blocked = 0; // a new page
            Report(page);
        }
        bool blocked = false;
        if (enabled_) {
            if (const std::shared_ptr<const Filters> filters = Current()) {
                blocked = filters->requests.Blocks({uri, pageUri ? pageUri : "", kind});
            }
        }
        if (debug_) {
            std::fprintf(stderr, "zefra: filter: %s %d %s (dest %s, accept %s, page %s)\n",
                         blocked ? "blocked" : "allowed", static_cast<int>(kind), uri,
                         destination ? destination : "-", accept ? accept : "-",
                         pageUri ? pageUri : "-");
        }
        if (blocked) {
            ++state.blocked;
            Report(page);
        }
        return blocked;
    }

    // Tells the view, at most ten times a second, whether the lists are ready and how many
    // requests of its page were kept out.
    void Report(WebKitWebPage* page) {
        PageState& state = pages_[page];
        if (state.reportPending) {
            return;
        }
        state.reportPending = true;
        struct Pending {
            Extension* extension;
            WebKitWebPage* page;
        };
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, 100,
            +[](gpointer data) -> gboolean {
                const auto* pending = static_cast<Pending*>(data);
                const auto found = pending->extension->pages_.find(pending->page);
                if (found != pending->extension->pages_.end()) {
                    found->second.reportPending = false;
                    const bool ready = pending->extension->Current() != nullptr;
                    webkit_web_page_send_message_to_view(
                        pending->page,
                        webkit_user_message_new(
                            "zefra-filter", g_variant_new("(bu)", ready, found->second.blocked)),
                        nullptr, nullptr, nullptr);
                }
                return G_SOURCE_REMOVE;
            },
            new Pending{this, page}, +[](gpointer data) { delete static_cast<Pending*>(data); });
    }

    static void OnWindowCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                                gpointer self) {
        static_cast<Extension*>(self)->Hide(world, page, frame);
    }

    // The frame's document gets a style sheet of its own, which the page's scripts cannot
    // see from their world: the hiding rules of its host at once, and the generic rules
    // of one class or id as its elements show those (a mutation observer asks for them).
    void Hide(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame) {
        const gint64 started = g_get_monotonic_time();
        const std::shared_ptr<const Filters> filters = Current();
        const char* uri = webkit_frame_get_uri(frame);
        if (!enabled_ || filters == nullptr || uri == nullptr) {
            return;
        }
        const PageHiding hiding = filters->requests.HidingOn(uri);
        const std::string host = HostOfAddress(uri);
        if (hiding == PageHiding::None || host.empty()) {
            return;
        }
        const bool generic = hiding == PageHiding::All;
        const std::string& sheet = SheetFor(*filters, host, generic);
        JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
        JSCValue* rules = jsc_value_new_string(context, sheet.c_str());
        jsc_context_set_value(context, "zefraHidingRules", rules);
        g_object_unref(rules);
        if (generic) {
            struct Asker {
                std::shared_ptr<const Filters> filters;
                std::string host;
            };
            JSCValue* ask = jsc_value_new_function(
                context, "zefraGenericRules",
                G_CALLBACK(+[](const char* names, Asker* asker) -> JSCValue* {
                    const std::string css = asker->filters->hiding.GenericStyleSheetFor(
                        asker->host, names != nullptr ? names : "");
                    return jsc_value_new_string(jsc_context_get_current(), css.c_str());
                }),
                new Asker{filters, host},
                +[](gpointer asker) { delete static_cast<Asker*>(asker); }, JSC_TYPE_VALUE, 1,
                G_TYPE_STRING);
            jsc_context_set_value(context, "zefraGenericRules", ask);
            g_object_unref(ask);
        }
        JSCValue* result = jsc_context_evaluate(context, kHidingScript, -1);
        if (debug_) {
            JSCException* exception = jsc_context_get_exception(context);
            std::fprintf(
                stderr, "zefra: filter: hiding %zu bytes in %s in %lld us%s%s\n", sheet.size(), uri,
                static_cast<long long>(g_get_monotonic_time() - started), exception ? ": " : "",
                exception ? jsc_exception_get_message(exception) : "");
        }
        g_object_unref(result);
        g_object_unref(context);
    }

    // The sheets of the last hosts, as frames of one page mostly share a few.
    const std::string& SheetFor(const Filters& filters, const std::string& host, bool generic) {
        const std::string key = host + (generic ? "+" : "-");
        auto found = sheets_.find(key);
        if (found == sheets_.end()) {
            if (sheets_.size() >= 16) {
                sheets_.clear();
            }
            found = sheets_.emplace(key, filters.hiding.FrameStyleSheetFor(host, generic)).first;
        }
        return found->second;
    }

    mutable std::mutex mutex_;
    std::shared_ptr<const Filters> filters_; // null until the lists are read
    std::atomic<bool> enabled_{true};
    bool debug_ = false;
    WebKitScriptWorld* world_ = nullptr;
    std::unordered_map<WebKitWebPage*, PageState> pages_;
    std::unordered_map<std::string, std::string> sheets_;
    std::string shippedLists_;
    std::string userLists_;
    std::jthread loader_;
};

Extension& TheExtension() {
    static Extension extension;
    return extension;
}

} // namespace

extern "C" G_MODULE_EXPORT void
webkit_web_process_extension_initialize_with_user_data(WebKitWebProcessExtension* extension,
                                                       const GVariant* data) {
    TheExtension().Start(extension, const_cast<GVariant*>(data));
}
