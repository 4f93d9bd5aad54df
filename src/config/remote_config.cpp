#include "config/remote_config.h"

#include "config/cipher.h"
#include "config/config_signature.h"
#include "config/config_text.h"
#include "playback/show_in_page.h"
#include "state/build_constants.h"
#include "state/globals.h"

namespace zefra {

Text ConfigAddress() {
    return Text("http://") + kConfigServerHost + "/config.asp";
}

bool LoadRemoteConfig(AppContext& app) {
    Bytes plain;
    {
        // The payload goes before the text is made, so that a large answer is held at
        // most twice at any moment.
        const Bytes payload = HttpFetch(app.http, ConfigAddress());
        plain = ConfigDecrypt(payload, kConfigPassPhrase, app.des);
    }
    Text config = TextFromBytes(plain);
    Bytes().swap(plain);
    if (config.empty()) {
        app.gui.ShowMessage(app.messages.connectFailed);
        app.gui.EndProgram(kConfigFailedExitCode);
        return false;
    }
    // With a trusted key the entries are read from the signed text alone; without one
    // the entry stays in the text, where no other key is found inside it.
    if (!app.configPublicKey.empty() &&
        !CutVerifiedSignature(config, app.configPublicKey, app.signatures)) {
        app.gui.ShowMessage(app.messages.configSignatureInvalid);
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
