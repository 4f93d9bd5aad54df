// The web engine of the browser control: one network session (cookies, cache, web
// data), the views made on it, and the ad filter applied to them: requests and element
// hiding by Zefra's web process extension (web_extension/), new windows here.
#pragma once

#include "filtering/popup_gate.h"
#include "filtering/request_filter.h"
#include "text/text.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitNetworkSession WebKitNetworkSession;

namespace zefra::linux_backend {

struct EngineOptions {
    // Web data (cookies, local storage) and the cache; the user's folders when empty.
    std::string dataDirectory;
    std::string cacheDirectory;
    // The web process extension's folder and the shipped filter lists' folder; empty:
    // beside the program, where the build and the install put them.
    std::string extensionsDirectory;
    std::string filtersDirectory;
};

// What the ad filter has done on the current page, for the window to show.
struct FilterStatus {
    bool on = true;
    bool heard = false;   // a page's process has reported
    bool ready = false;   // the page's process has read its lists
    unsigned blocked = 0; // requests and new windows kept out of the current page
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
    // http or https address and, with filtering on, the user's click asked for it and no
    // list blocks it.
    GtkWidget* CreateView(std::function<void(const Text& address)> openNewWindow);

    // Stores a cookie that an HTTP response set for `url` ("http://" + host) in the
    // store that the pages read. `name` empty: `data` is the whole "name=value; ..." line.
    void AddCookie(const Text& url, const Text& name, const Text& data);

    // The user's Zefra data folder (EngineOptions::dataDirectory, or "zefra" in the
    // user's data folder), where the engine keeps its cookies; it may not exist yet.
    const std::string& DataFolder() const { return dataFolder_; }

    // Filtering on or off, for every page from the next request on; on until said.
    void SetFiltering(bool on);
    // Tells every page process whether filtering is on; one that has not read its lists
    // yet and hears "on" reads them.
    void TellPageProcesses();
    const FilterStatus& Filter() const { return status_; }
    // Runs on the GUI thread whenever Filter() changes.
    void OnFilterChange(std::function<void()> changed) { filterChanged_ = std::move(changed); }
    // Runs on the GUI thread once the lists are read, with what was wrong with them: a
    // user's list that was refused, a shipped one that is missing. Not run when all is
    // well.
    void OnListProblems(std::function<void(const std::vector<std::string>&)> told) {
        listProblemsTold_ = std::move(told);
    }

private:
    static void OnInitializeExtensions(void* context, void* self);
    static int OnListsRead(void* self);
    void StartReadingLists();
    void NoteFilterChange();

    std::string dataFolder_;
    std::string extensionsFolder_;
    std::string filtersFolder_;
    WebKitNetworkSession* session_ = nullptr;
    GtkWidget* view_ = nullptr;
    std::function<void(const Text&)> openNewWindow_;

    FilterStatus status_;
    unsigned pageBlocked_ = 0;   // as the page's process last said
    unsigned popupsBlocked_ = 0; // since the current page started loading
    PopupGate popupGate_;
    std::function<void()> filterChanged_;
    std::function<void(const std::vector<std::string>&)> listProblemsTold_;

    std::unique_ptr<RequestFilter> popupFilter_; // null until the lists are read
    // Filled by the list reader, taken on the GUI thread.
    std::mutex listsMutex_;
    std::unique_ptr<RequestFilter> readPopupFilter_;
    std::vector<std::string> listProblems_;
    std::atomic<unsigned> listsReadSource_{0};
    std::atomic<bool> listsTaken_{false};
    std::jthread listReader_;
};

} // namespace zefra::linux_backend
