#include "config/remote_config.h"

#include "app/build_constants.h"
#include "app/globals.h"
#include "config/cipher.h"
#include "config/config_text.h"
#include "playback/show_in_page.h"
#include "text/messages.h"

namespace zefra {

Text ConfigAddress() {
    return Text("http://") + kConfigServerHost + "/config.asp";
}

bool LoadRemoteConfig(AppContext& app) {
    const Bytes payload = HttpFetch(app.http, ConfigAddress());
    const Text config = TextFromBytes(ConfigDecrypt(payload, kConfigPassPhrase));
    if (config.empty()) {
        app.gui.ShowMessage(messages::ConnectFailed());
        app.gui.EndProgram(kConfigFailedExitCode);
        return false;
    }
    g_ServerUrl = ConfigEntryValue(config, kServerKey);
    g_HomeUrl = ConfigEntryValue(config, kHomeKey);
    app.gui.NavigateBrowser(Control::Browser1, g_ServerUrl);
    const Text home = g_HomeUrl;
    ShowInPage(app, home, Text());
    return true;
}

} // namespace zefra
