// The engine's own policies on the real engine: which new-window requests leave the
// program. (For windows that a script opens, the engine itself already drops the other
// schemes listed here; IsWebAddress, which the engine's handler applies to whatever
// arrives, is tested in the unit suite.)
#include "backends/linux/webkit_engine.h"
#include "gui/gui_test_support.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <string>
#include <vector>
#include <webkit/webkit.h>

namespace zefra {
namespace {

using testing::RunUntil;

TEST(WebEngine, OnlyWebAddressesOfNewWindowsGoToTheDefaultBrowser) {
    ASSERT_TRUE(gtk_init_check()) << "no display";
    std::unique_ptr<char, void (*)(void*)> folder(g_dir_make_tmp("zefra-engine-XXXXXX", nullptr),
                                                  g_free);
    ASSERT_NE(folder, nullptr);
    const std::string base = folder.get();
    std::vector<Text> opened;
    {
        linux_backend::EngineOptions options;
        options.dataDirectory = base + "/data";
        options.cacheDirectory = base + "/cache";
        linux_backend::WebEngine engine(options);
        // The schemes alone: the ad filter's gate would hold windows opened without a click.
        engine.SetFiltering(false);
        GtkWidget* window = gtk_window_new();
        GtkWidget* view =
            engine.CreateView([&](const Text& address) { opened.push_back(address); });
        // A page's script may open windows without a click, so that the test needs none.
        webkit_settings_set_javascript_can_open_windows_automatically(
            webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), TRUE);
        gtk_window_set_child(GTK_WINDOW(window), view);
        gtk_window_present(GTK_WINDOW(window));
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), R"HTML(<script>
for (const a of ['file:///etc/passwd', 'javascript:1', 'data:text/html,x', 'ftp://h/f', 'about:blank', 'mailto:a@b.c', 'zefra-x://y', 'blob:http://zefra.test/1',
                 'http://zefra.test/one', 'HTTPS://zefra.test/two']) window.open(a);
</script>)HTML",
                                  "http://zefra.test/");
        EXPECT_TRUE(RunUntil([&] { return opened.size() >= 2; }));
        RunUntil([] { return false; }, 300); // nothing else arrives
        gtk_window_destroy(GTK_WINDOW(window));
    }
    EXPECT_EQ(opened, (std::vector<Text>{"http://zefra.test/one", "https://zefra.test/two"}));
}

} // namespace
} // namespace zefra
