#include "backends/linux/gtk_gui_host.h"

#include "backends/linux/gbk_utf8.h"
#include "backends/linux/renderer_choice.h"
#include "backends/system_ports.h"
#include "filtering/filter_setting.h"
#include "text/messages.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace zefra::linux_backend {

namespace {

constexpr int kDesignWidth = 900;
constexpr int kDesignHeight = 567;
constexpr char kTitle[] = "Zefra1.0-免费无广告";
constexpr char kCaption[] = "信息：";
constexpr char kFilterLabel[] = "广告过滤";
constexpr char kListProblems[] = "广告过滤列表有问题：\n";
enum RecentColumn { kRecentText, kRecentClears };

// Theme minimum sizes would override the design's pixel sizes; this class is ours, so
// nothing else (the message box's buttons) shrinks.
constexpr char kCss[] = R"CSS(
.zefra-control { min-height: 0; min-width: 0; padding: 0 4px; }
checkbutton.zefra-control { padding: 0; }
)CSS";

struct Design {
    Control control;
    int left, top, width, height;
    const char* text;
};

// The design of the group box's content, relative to its client area.
constexpr Design kGroupContent[] = {
    {Control::Edit1, 11, 19, 616, 32, ""},         {Control::Button1, 643, 16, 64, 36, "播放"},
    {Control::Button2, 719, 16, 64, 36, "BT上传"}, {Control::Button3, 795, 16, 64, 36, "下载"},
    {Control::Radio1, 10, 56, 72, 16, "稳定版"},   {Control::Radio2, 80, 56, 72, 16, "燃烧版"},
    {Control::Radio3, 152, 56, 72, 16, "高速版"},  {Control::Radio4, 224, 56, 72, 16, "拖动版"},
};

// With ZEFRA_TRACE set, input events that start the system's work are written to
// standard error with the wall-clock time in milliseconds, in the demo servers' log
// format, so that the benchmarks can time them against the servers' request logs.
void Trace(const char* what) {
    static const bool enabled = std::getenv("ZEFRA_TRACE") != nullptr;
    if (enabled) {
        std::fprintf(stderr, "zefra: trace: %lld %s\n",
                     static_cast<long long>(g_get_real_time() / 1000), what);
    }
}

// The main window shows at the latest this long after it was made (see LoadMainWindow).
constexpr guint kShowWithinMs = 150;

// A handler that runs longer than this shows the busy pointer (see SetBusy).
constexpr guint kBusyPointerDelayMs = 100;

// Beyond this a message is shown in a text view (see ShowMessage).
constexpr std::size_t kLongMessageBytes = 600;

// Replaces the message area's label by a read-only, wrapping, scrolling text view.
void AddScrollingText(GtkWidget* messageArea, const std::string& utf8) {
    for (GtkWidget* child = gtk_widget_get_first_child(messageArea); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        gtk_widget_set_visible(child, FALSE);
    }
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(view), FALSE);
    // OK keeps the focus, so that Enter dismisses a long message as it does a short one.
    gtk_widget_set_focusable(view, FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), utf8.data(),
                             static_cast<int>(std::min<std::size_t>(utf8.size(), INT_MAX)));
    GtkWidget* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), 320);
    gtk_widget_set_size_request(scroller, 480, -1);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), view);
    gtk_box_append(GTK_BOX(messageArea), scroller);
}

} // namespace

GtkGuiHost::GtkGuiHost(EngineOptions options) : options_(std::move(options)) {}

GtkGuiHost::~GtkGuiHost() {
    for (const unsigned source : signalSources_) {
        if (source != 0) {
            g_source_remove(source);
        }
    }
    if (timerSource_ != 0) {
        g_source_remove(timerSource_);
    }
    for (const unsigned source : {showTimeout_, earlyTick_, busyPointer_}) {
        if (source != 0) {
            g_source_remove(source);
        }
    }
    if (window_ != nullptr) {
        gtk_window_destroy(GTK_WINDOW(window_));
    }
    if (loop_ != nullptr) {
        g_main_loop_unref(loop_);
    }
    if (recentModel_ != nullptr) {
        g_object_unref(recentModel_);
    }
}

bool GtkGuiHost::Initialise() {
    ChooseRenderer();
    if (!gtk_init_check()) {
        // Started where there is no display (over SSH, say): the one thing to tell.
        g_printerr("zefra: cannot open a display; run Zefra in a desktop session, or set "
                   "DISPLAY (X11) or WAYLAND_DISPLAY to the display to use\n");
        return false;
    }
    loop_ = g_main_loop_new(nullptr, FALSE);
    auto terminate = [](gpointer self) -> gboolean {
        static_cast<GtkGuiHost*>(self)->Terminate();
        return G_SOURCE_CONTINUE;
    };
    signalSources_[0] = g_unix_signal_add(SIGINT, terminate, this);
    signalSources_[1] = g_unix_signal_add(SIGTERM, terminate, this);

    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kCss, -1);
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(css),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    engine_ = std::make_unique<WebEngine>(options_);
    return true;
}

void GtkGuiHost::Place(Control control, GtkWidget* parent, Geometry geometry) {
    GtkWidget* widget = widgets_.at(control);
    gtk_widget_set_size_request(widget, geometry.width, geometry.height);
    gtk_fixed_put(GTK_FIXED(parent), widget, geometry.left, geometry.top);
    geometry_[control] = geometry;
}

void GtkGuiHost::BuildWindow() {
    window_ = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window_), kTitle);
    // The installed icon (packaging/linux); without an install the window has none.
    gtk_window_set_icon_name(GTK_WINDOW(window_), "io.zefra.Zefra");
    gtk_window_set_default_size(GTK_WINDOW(window_), kDesignWidth, kDesignHeight);
    // Resizable, so that the window can be maximised; the layout rule follows its size.
    gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
    widgets_[Control::MainWindow] = window_;

    // A fixed container demands its children's extents as its minimum size; inside a
    // scrolled window with the external policy the window can shrink again.
    GtkWidget* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_EXTERNAL,
                                   GTK_POLICY_EXTERNAL);
    GtkWidget* root = gtk_fixed_new();
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), root);
    gtk_window_set_child(GTK_WINDOW(window_), scroller);

    // A page's new window opens in the user's browser, not in Zefra.
    widgets_[Control::Browser1] =
        engine_->CreateView([this](const Text& address) { OpenInDefaultBrowser(address); });
    Place(Control::Browser1, root, {1, 1, 870, 424});

    GtkWidget* group = gtk_frame_new(nullptr);
    widgets_[Control::GroupBox1] = group;
    Place(Control::GroupBox1, root, {10, 440, 872, 80});
    GtkWidget* content = gtk_fixed_new();
    gtk_frame_set_child(GTK_FRAME(group), content);

    GtkWidget* firstRadio = nullptr;
    for (const Design& d : kGroupContent) {
        GtkWidget* widget = nullptr;
        if (d.control == Control::Edit1) {
            widget = gtk_entry_new();
        } else if (d.control >= Control::Radio1) {
            widget = gtk_check_button_new_with_label(d.text);
            if (firstRadio == nullptr) {
                firstRadio = widget;
            } else {
                gtk_check_button_set_group(GTK_CHECK_BUTTON(widget), GTK_CHECK_BUTTON(firstRadio));
            }
        } else {
            widget = gtk_button_new_with_label(d.text);
        }
        gtk_widget_add_css_class(widget, "zefra-control");
        widgets_[d.control] = widget;
        Place(d.control, content, {d.left, d.top, d.width, d.height});
    }
    gtk_check_button_set_active(GTK_CHECK_BUTTON(widgets_[Control::Radio1]), TRUE);
    gtk_widget_set_sensitive(widgets_[Control::Button3], FALSE);
    ConnectFilter(content);
    ConnectFullScreen();
    geometry_[Control::Timer1] = {704, 520, 40, 24};
}

void GtkGuiHost::LoadMainWindow(const MainWindowEvents& events) {
    events_ = events;
    BuildWindow();

    ConnectRecentLinks();
    g_signal_connect(widgets_[Control::Button1], "clicked",
                     G_CALLBACK(+[](GtkButton*, gpointer self) {
                         Trace("play");
                         auto* host = static_cast<GtkGuiHost*>(self);
                         // Remembered before the play request, which may end the program.
                         host->recentLinks_->Add(
                             gtk_editable_get_text(GTK_EDITABLE(host->widgets_[Control::Edit1])));
                         host->ShowRecentLinks();
                         host->WaitForFilters();
                         host->SetBusy(true);
                         host->events_.playClicked();
                         host->SetBusy(false);
                         if (host->recentLinks_->TakeSaveFailureNotice()) {
                             host->ShowMessage(Messages(SystemCodePage()).recentLinksUnsaved);
                         }
                     }),
                     this);
    // Enter in the link box presses Play, at once: activating the button instead would
    // first show it pressed for a quarter of a second.
    g_signal_connect(widgets_[Control::Edit1], "activate",
                     G_CALLBACK(+[](GtkEntry*, gpointer button) {
                         if (gtk_widget_is_sensitive(GTK_WIDGET(button))) {
                             g_signal_emit_by_name(button, "clicked");
                         }
                     }),
                     widgets_[Control::Button1]);
    // The poll timer waits for a page to finish loading: when one does, the timer
    // ticks at once instead of at the end of its period.
    g_signal_connect(widgets_[Control::Browser1], "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                         if (event == WEBKIT_LOAD_FINISHED) {
                             static_cast<GtkGuiHost*>(self)->TickTimerSoon();
                         }
                     }),
                     this);
    g_signal_connect(widgets_[Control::Button2], "clicked",
                     G_CALLBACK(+[](GtkButton*, gpointer self) {
                         static_cast<GtkGuiHost*>(self)->events_.uploadClicked();
                     }),
                     this);
    const Control radios[] = {Control::Radio1, Control::Radio2, Control::Radio3, Control::Radio4};
    for (int mode = 1; mode <= 4; ++mode) {
        GtkWidget* radio = widgets_[radios[mode - 1]];
        g_object_set_data(G_OBJECT(radio), "zefra-mode", GINT_TO_POINTER(mode));
        g_signal_connect(radio, "toggled", G_CALLBACK(+[](GtkCheckButton* button, gpointer self) {
                             if (gtk_check_button_get_active(button)) {
                                 const int chosen = GPOINTER_TO_INT(
                                     g_object_get_data(G_OBJECT(button), "zefra-mode"));
                                 static_cast<GtkGuiHost*>(self)->events_.radioClicked(chosen);
                             }
                         }),
                         this);
    }
    g_signal_connect(window_, "close-request",
                     G_CALLBACK(+[](GtkWindow*, gpointer self) -> gboolean {
                         static_cast<GtkGuiHost*>(self)->Quit();
                         return FALSE;
                     }),
                     this);

    // The created event runs from the message loop, and the window shows once it has
    // started the pages' work (or shows at the latest after kShowWithin): showing the
    // window and drawing its first frame take up to a second while the renderer starts
    // up, and the configuration request and the web engine's start need not wait for
    // that. (A message box shows the window first.)
    showTimeout_ = g_timeout_add(
        kShowWithinMs,
        [](gpointer self) -> gboolean {
            auto* host = static_cast<GtkGuiHost*>(self);
            host->showTimeout_ = 0;
            host->ShowWindow();
            return G_SOURCE_REMOVE;
        },
        this);
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer self) -> gboolean {
            auto* host = static_cast<GtkGuiHost*>(self);
            if (host->events_.created) {
                host->events_.created();
            }
            host->ShowWindow();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

void GtkGuiHost::ShowWindow() {
    if (shown_ || window_ == nullptr) {
        return;
    }
    shown_ = true;
    if (showTimeout_ != 0) {
        g_source_remove(showTimeout_);
        showTimeout_ = 0;
    }
    gtk_window_present(GTK_WINDOW(window_));
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
    if (surface != nullptr) {
        g_signal_connect(surface, "layout", G_CALLBACK(&GtkGuiHost::OnLayout), this);
    }
}

void GtkGuiHost::ConnectFilter(GtkWidget* group) {
    const std::filesystem::path settings =
        std::filesystem::path(engine_->DataFolder()) / kSettingsFileName;
    engine_->SetFiltering(ReadFilteringOn(SystemListFileStore(), settings));
    // Beside the variants, under the buttons' column: the layout rule moves the group
    // box, and these with it.
    filterBox_ = gtk_check_button_new_with_label(kFilterLabel);
    filterCount_ = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(filterCount_), 0);
    for (GtkWidget* widget : {filterBox_, filterCount_}) {
        gtk_widget_add_css_class(widget, "zefra-control");
    }
    gtk_widget_set_size_request(filterBox_, 90, 16);
    gtk_fixed_put(GTK_FIXED(group), filterBox_, 643, 56);
    gtk_widget_set_size_request(filterCount_, 124, 16);
    gtk_fixed_put(GTK_FIXED(group), filterCount_, 735, 56);
    gtk_check_button_set_active(GTK_CHECK_BUTTON(filterBox_), engine_->Filter().on);
    g_signal_connect(filterBox_, "toggled", G_CALLBACK(+[](GtkCheckButton* box, gpointer self) {
                         auto* host = static_cast<GtkGuiHost*>(self);
                         const bool on = gtk_check_button_get_active(box) != FALSE;
                         host->engine_->SetFiltering(on);
                         SaveFilteringOn(SystemListFileStore(),
                                         std::filesystem::path(host->engine_->DataFolder()) /
                                             kSettingsFileName,
                                         on);
                     }),
                     this);
    engine_->OnFilterChange([this] { ShowFilterStatus(); });
    // Said beside the box, not in a message box: a list that was refused must not stop
    // the start-up's pages or a play.
    engine_->OnListProblems([this](const std::vector<std::string>& problems) {
        listProblems_.clear();
        for (const std::string& problem : problems) {
            std::fprintf(stderr, "zefra: filter lists: %s\n", problem.c_str());
            listProblems_ += (listProblems_.empty() ? "" : "\n") + problem;
        }
        ShowFilterStatus();
    });
    ShowFilterStatus();
}

void GtkGuiHost::ShowFilterStatus() {
    const FilterStatus& status = engine_->Filter();
    std::string text;
    if (status.on) {
        text = status.ready ? "已拦截 " + std::to_string(status.blocked) : "过滤列表载入中";
    }
    if (!listProblems_.empty()) {
        text = "⚠ " + text;
    }
    gtk_label_set_text(GTK_LABEL(filterCount_), text.c_str());
    const std::string told = listProblems_.empty() ? "" : kListProblems + listProblems_;
    gtk_widget_set_tooltip_text(filterCount_, told.empty() ? nullptr : told.c_str());
}

void GtkGuiHost::WaitForFilters() {
    // Without a page, the next one's process reads the lists as it starts.
    const FilterStatus& status = engine_->Filter();
    if (!status.on || status.ready || !status.heard) {
        return;
    }
    // The page's process reads its lists in a fraction of a second once it is told to.
    engine_->TellPageProcesses();
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    const guint wake = g_timeout_add(
        100, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!engine_->Filter().ready && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(wake);
    if (!engine_->Filter().ready && !filterWaitTold_) {
        filterWaitTold_ = true;
        ShowMessage(Messages(SystemCodePage()).filterListsNotReady);
    }
}

void GtkGuiHost::ConnectRecentLinks() {
    recentLinks_ = std::make_unique<RecentLinks>(
        SystemListFileStore(), std::filesystem::path(engine_->DataFolder()) / "recent-links.txt");
    recentLinks_->Load();
    recentModel_ = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_BOOLEAN);
    GtkWidget* entry = widgets_[Control::Edit1];
    // The entry completion is the toolkit's popup for exactly this; newer toolkits mark it
    // deprecated without a replacement yet.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkEntryCompletion* completion = gtk_entry_completion_new();
    gtk_entry_completion_set_model(completion, GTK_TREE_MODEL(recentModel_));
    gtk_entry_completion_set_text_column(completion, kRecentText);
    gtk_entry_completion_set_minimum_key_length(completion, 0);
    // Links that hold the typed text anywhere (an address's host or its video id), and
    // the entry that clears them whenever any link is offered.
    gtk_entry_completion_set_match_func(
        completion,
        +[](GtkEntryCompletion*, const char* key, GtkTreeIter* row, gpointer model) -> gboolean {
            gchar* text = nullptr;
            gboolean clears = FALSE;
            gtk_tree_model_get(GTK_TREE_MODEL(model), row, kRecentText, &text, kRecentClears,
                               &clears, -1);
            bool matches = clears;
            if (!clears && text != nullptr) {
                gchar* folded = g_utf8_casefold(text, -1);
                matches = key == nullptr || std::strstr(folded, key) != nullptr;
                g_free(folded);
            }
            g_free(text);
            return matches;
        },
        recentModel_, nullptr);
    g_signal_connect(completion, "match-selected",
                     G_CALLBACK(+[](GtkEntryCompletion*, GtkTreeModel* model, GtkTreeIter* row,
                                    gpointer self) -> gboolean {
                         gboolean clears = FALSE;
                         gtk_tree_model_get(model, row, kRecentClears, &clears, -1);
                         if (!clears) {
                             return FALSE; // the link goes into the box
                         }
                         auto* host = static_cast<GtkGuiHost*>(self);
                         host->recentLinks_->Clear();
                         host->ShowRecentLinks();
                         return TRUE; // the box keeps what was typed
                     }),
                     this);
    gtk_entry_set_completion(GTK_ENTRY(entry), completion);
    G_GNUC_END_IGNORE_DEPRECATIONS
    // Down opens the list when it is closed; while it is open the list takes the key
    // first. The completion opens its list on a change of the text alone, so Down
    // announces one.
    GtkEventController* keys = gtk_event_controller_key_new();
    g_signal_connect(keys, "key-pressed",
                     G_CALLBACK(+[](GtkEventControllerKey*, guint key, guint, GdkModifierType,
                                    gpointer entry) -> gboolean {
                         if (key != GDK_KEY_Down && key != GDK_KEY_KP_Down) {
                             return FALSE;
                         }
                         g_signal_emit_by_name(gtk_editable_get_delegate(GTK_EDITABLE(entry)),
                                               "changed");
                         return TRUE;
                     }),
                     entry);
    gtk_widget_add_controller(entry, keys);
    ShowRecentLinks();
}

void GtkGuiHost::ShowRecentLinks() {
    gtk_list_store_clear(recentModel_);
    GtkTreeIter row;
    for (const std::string& link : recentLinks_->Items()) {
        gtk_list_store_insert_with_values(recentModel_, &row, -1, kRecentText, link.c_str(),
                                          kRecentClears, FALSE, -1);
    }
    if (!recentLinks_->Items().empty()) {
        gtk_list_store_insert_with_values(recentModel_, &row, -1, kRecentText,
                                          kClearRecentLinksText, kRecentClears, TRUE, -1);
    }
}

void GtkGuiHost::OnLayout(GdkSurface*, int width, int height, void* self) {
    static_cast<GtkGuiHost*>(self)->OnSurfaceLayout(width, height);
}

void GtkGuiHost::OnSurfaceLayout(int width, int height) {
    if (width == surfaceWidth_ && height == surfaceHeight_) {
        return;
    }
    const bool first = surfaceWidth_ == 0;
    surfaceWidth_ = width;
    surfaceHeight_ = height;
    if (pageFillsWindow_) {
        ApplyGeometry(Control::Browser1);
    }
    // Back from full screen at the size it had before: the layout it had then comes
    // back as it was (the design layout too, which the layout rule would not give).
    const bool restored =
        leftFullScreen_ && width == beforeFullScreen_.width && height == beforeFullScreen_.height;
    leftFullScreen_ = false;
    if (restored) {
        for (const auto& [control, geometry] : beforeFullScreen_.controls) {
            geometry_[control] = geometry;
            ApplyGeometry(control);
        }
        return;
    }
    // The window opens in its design layout; later size changes run the layout rule.
    if (!first && events_.resized) {
        events_.resized();
    }
}

int GtkGuiHost::RunMessageLoop() {
    g_main_loop_run(loop_);
    shutdown_.Run();
    return 0;
}

void GtkGuiHost::Quit() {
    if (loop_ != nullptr && g_main_loop_is_running(loop_)) {
        g_main_loop_quit(loop_);
    }
}

void GtkGuiHost::Terminate() {
    // Straight from the message loop, ending the loop ends the program. Deeper down a
    // handler is running (a message box waits, a request reads) that would go on after
    // the loop was told to end: the program ends here, with the shutdown routine.
    if (g_main_depth() <= 1) {
        Quit();
        return;
    }
    std::fprintf(stderr, "zefra: ending on a signal\n");
    EndProgram(0);
}

void GtkGuiHost::RegisterShutdownRoutine(std::function<void()> routine) {
    shutdown_.Register(std::move(routine));
}

void GtkGuiHost::EndProgram(int exitCode) {
    shutdown_.Run();
    std::exit(exitCode);
}

int GtkGuiHost::ReadControlProperty(Control control, Property property) {
    if (control == Control::MainWindow) {
        if (property == Property::Width) {
            return surfaceWidth_ > 0 ? surfaceWidth_ : kDesignWidth;
        }
        if (property == Property::Height) {
            return surfaceHeight_ > 0 ? surfaceHeight_ : kDesignHeight;
        }
        return 0;
    }
    if (property == Property::Period) {
        return period_;
    }
    const Geometry& g = geometry_[control];
    return g.Get(property);
}

Text GtkGuiHost::ReadControlText(Control control) {
    GtkWidget* widget = Widget(control);
    if (widget != nullptr && GTK_IS_EDITABLE(widget)) {
        return GbkFromUtf8(gtk_editable_get_text(GTK_EDITABLE(widget)));
    }
    return {};
}

void GtkGuiHost::TickTimerSoon() {
    if (timerSource_ == 0 || earlyTick_ != 0) {
        return;
    }
    // From the message loop, not from inside the engine's signal; ahead of the frame
    // that shows the loaded page, which the tick's script is about to change.
    earlyTick_ = g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer self) -> gboolean {
            auto* host = static_cast<GtkGuiHost*>(self);
            host->earlyTick_ = 0;
            if (host->timerSource_ != 0) {
                host->RunPollTimer();
            }
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

void GtkGuiHost::RunPollTimer() {
    // One tick at a time: the handler lets events run while it waits for the page, and
    // the timer's period or an early tick may come round meanwhile.
    if (pollRunning_) {
        return;
    }
    pollRunning_ = true;
    events_.pollTimer();
    pollRunning_ = false;
}

void GtkGuiHost::WriteControlProperty(Control control, Property property, int value) {
    if (control == Control::Timer1 && property == Property::Period) {
        if (value == period_) {
            return;
        }
        period_ = value;
        if (timerSource_ != 0) {
            g_source_remove(timerSource_);
            timerSource_ = 0;
        }
        if (value > 0) {
            timerSource_ = g_timeout_add(
                static_cast<guint>(value),
                [](gpointer self) -> gboolean {
                    auto* host = static_cast<GtkGuiHost*>(self);
                    const unsigned firing = host->timerSource_;
                    host->RunPollTimer();
                    // The handler may have stopped or restarted the timer.
                    return host->timerSource_ == firing ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
                },
                this);
        }
        return;
    }
    GtkWidget* widget = Widget(control);
    if (widget == nullptr || control == Control::MainWindow) {
        return;
    }
    if (geometry_[control].Set(property, value)) {
        ApplyGeometry(control);
    }
}

void GtkGuiHost::ApplyGeometry(Control control) {
    GtkWidget* widget = Widget(control);
    if (widget == nullptr) {
        return;
    }
    Geometry g = geometry_[control];
    if (pageFillsWindow_ && control == Control::Browser1) {
        g = {0, 0, surfaceWidth_, surfaceHeight_};
    }
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (parent != nullptr && GTK_IS_FIXED(parent)) {
        gtk_fixed_move(GTK_FIXED(parent), widget, g.left, g.top);
    }
    gtk_widget_set_size_request(widget, std::max(g.width, 0), std::max(g.height, 0));
}

void GtkGuiHost::SetPageFillsWindow(bool fill) {
    if (fill == pageFillsWindow_) {
        return;
    }
    pageFillsWindow_ = fill;
    leftFullScreen_ = !fill;
    if (fill) {
        beforeFullScreen_ = {surfaceWidth_,
                             surfaceHeight_,
                             {{Control::Browser1, geometry_[Control::Browser1]},
                              {Control::GroupBox1, geometry_[Control::GroupBox1]}}};
    }
    gtk_widget_set_visible(widgets_[Control::GroupBox1], !fill);
    ApplyGeometry(Control::Browser1);
}

void GtkGuiHost::ToggleFullScreen() {
    if (pageFillsWindow_) {
        LeaveFullScreen();
        return;
    }
    SetPageFillsWindow(true);
    gtk_window_fullscreen(GTK_WINDOW(window_));
}

void GtkGuiHost::LeaveFullScreen() {
    if (pageAskedFullScreen_) {
        // The engine ends the page's full screen and then restores the window, which
        // brings the leave-fullscreen signal.
        webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(widgets_[Control::Browser1]),
                                            "document.exitFullscreen()", -1, nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
        return;
    }
    gtk_window_unfullscreen(GTK_WINDOW(window_));
    SetPageFillsWindow(false);
}

void GtkGuiHost::ConnectFullScreen() {
    // A page's request: the engine makes the window full screen after this handler.
    g_signal_connect(widgets_[Control::Browser1], "enter-fullscreen",
                     G_CALLBACK(+[](WebKitWebView*, gpointer self) -> gboolean {
                         auto* host = static_cast<GtkGuiHost*>(self);
                         host->pageAskedFullScreen_ = true;
                         host->SetPageFillsWindow(true);
                         return FALSE;
                     }),
                     this);
    g_signal_connect(widgets_[Control::Browser1], "leave-fullscreen",
                     G_CALLBACK(+[](WebKitWebView*, gpointer self) -> gboolean {
                         auto* host = static_cast<GtkGuiHost*>(self);
                         host->pageAskedFullScreen_ = false;
                         host->SetPageFillsWindow(false);
                         return FALSE;
                     }),
                     this);
    // F11 anywhere in the window; Escape only while full screen, so that the page and
    // the link box keep it otherwise. Captured before the focused widget sees the key.
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed",
                     G_CALLBACK(+[](GtkEventControllerKey*, guint key, guint, GdkModifierType,
                                    gpointer self) -> gboolean {
                         auto* host = static_cast<GtkGuiHost*>(self);
                         if (key == GDK_KEY_F11) {
                             host->ToggleFullScreen();
                             return TRUE;
                         }
                         if (key == GDK_KEY_Escape && host->pageFillsWindow_) {
                             host->LeaveFullScreen();
                             return TRUE;
                         }
                         return FALSE;
                     }),
                     this);
    gtk_widget_add_controller(window_, keys);
}

void GtkGuiHost::ShowMessage(const Text& text) {
    const std::string utf8 = Utf8FromGbk(text);
    // What the user is told also goes to the log (standard error).
    std::fprintf(stderr, "zefra: message: %s\n", utf8.c_str());
    // A wrapping label measures its text many times over to find its height: a few
    // thousand characters take seconds. A longer text goes into a read-only text view,
    // which lays out in one pass and scrolls.
    const bool longText = utf8.size() > kLongMessageBytes;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                               GTK_BUTTONS_OK, "%s", longText ? "" : utf8.c_str());
    if (longText) {
        AddScrollingText(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)), utf8);
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_window_set_title(GTK_WINDOW(dialog), kCaption);
    ShowWindow();
    // Modal to the whole program: the main window takes no input while the box is up.
    const bool hadWindow = window_ != nullptr;
    if (hadWindow) {
        gtk_widget_set_sensitive(window_, FALSE);
    }
    GMainLoop* wait = g_main_loop_new(nullptr, FALSE);
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, int, gpointer loop) {
                         g_main_loop_quit(static_cast<GMainLoop*>(loop));
                     }),
                     wait);
    g_signal_connect(dialog, "close-request",
                     G_CALLBACK(+[](GtkWindow*, gpointer loop) -> gboolean {
                         g_main_loop_quit(static_cast<GMainLoop*>(loop));
                         return TRUE;
                     }),
                     wait);
    gtk_window_present(GTK_WINDOW(dialog));
    // Enter dismisses the box, whatever it shows.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    if (GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK)) {
        gtk_widget_grab_focus(ok);
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_main_loop_run(wait);
    g_main_loop_unref(wait);
    gtk_window_destroy(GTK_WINDOW(dialog));
    if (hadWindow) {
        gtk_widget_set_sensitive(window_, TRUE);
    }
}

WindowHandle GtkGuiHost::GetWindowHandle(Control control) {
    return reinterpret_cast<WindowHandle>(Widget(control));
}

void GtkGuiHost::NavigateBrowser(Control browser, const Text& address) {
    GtkWidget* widget = Widget(browser);
    if (widget != nullptr && WEBKIT_IS_WEB_VIEW(widget)) {
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(widget), Utf8FromGbk(address).c_str());
    }
}

void GtkGuiHost::OpenInDefaultBrowser(const Text& address) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(Utf8FromGbk(address).c_str(), nullptr, &error)) {
        g_error_free(error); // not reported, as the design says
    }
}

GtkWidget* GtkGuiHost::Widget(Control control) const {
    const auto it = widgets_.find(control);
    return it == widgets_.end() ? nullptr : it->second;
}

void GtkGuiHost::SetBusy(bool busy) {
    if (busyPointer_ != 0) {
        g_source_remove(busyPointer_);
        busyPointer_ = 0;
    }
    if (window_ == nullptr) {
        return;
    }
    if (!busy) {
        gtk_widget_set_cursor(window_, nullptr);
        return;
    }
    // Changing the pointer while the button that was clicked holds it costs the
    // display server a round trip (a millisecond or two) before the request goes out;
    // a play that is over by then needs no busy pointer at all.
    busyPointer_ = g_timeout_add(
        kBusyPointerDelayMs,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<GtkGuiHost*>(data);
            self->busyPointer_ = 0;
            gtk_widget_set_cursor_from_name(self->window_, "wait");
            return G_SOURCE_REMOVE;
        },
        this);
}

} // namespace zefra::linux_backend
