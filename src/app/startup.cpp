#include "app/startup.h"

#include "app/main_window.h"
#include "config/remote_config.h"
#include "elements/global_lists.h"
#include "playback/show_in_page.h"
#include "state/globals.h"

namespace zefra {

int RunZefra(AppContext& app) {
    if (!app.gui.Initialise()) {
        return 1;
    }
    g_PlayMode = 0;
    g_Document = std::make_unique<PageDocument>(app.windows);
    CreateGlobalLists();
    app.gui.RegisterShutdownRoutine(&ShutdownRoutine);

    MainWindowEvents events;
    events.created = [&app] { OnMainWindowCreated(app); };
    events.resized = [&app] { OnMainWindowResized(app); };
    events.playClicked = [&app] { OnPlayClicked(app); };
    events.uploadClicked = [&app] { OnUploadClicked(app); };
    events.radioClicked = [](int mode) { OnRadioClicked(mode); };
    events.pollTimer = [&app] { OnPollTimer(app); };
    app.gui.LoadMainWindow(events);
    app.gui.RunMessageLoop();
    return 0;
}

void OnMainWindowCreated(AppContext& app) {
    if (!LoadRemoteConfig(app)) {
        return;
    }
    g_PlayMode = 1;
}

void ShutdownRoutine() {
    g_ServerUrl.clear();
    g_HomeUrl.clear();
    g_Document.reset();
    g_PendingUrl.clear();
    g_PlayerText.clear();
    DestroyGlobalLists();
}

} // namespace zefra
