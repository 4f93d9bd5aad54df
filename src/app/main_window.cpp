#include "app/main_window.h"

#include "playback/play_link.h"
#include "state/build_constants.h"
#include "state/globals.h"

namespace zefra {

Text UploadSiteAddress() {
    return Text("http://") + kConfigServerHost;
}

void OnMainWindowResized(AppContext& app) {
    GuiHost& gui = app.gui;
    const int width = gui.ReadControlProperty(Control::MainWindow, Property::Width);
    const int height = gui.ReadControlProperty(Control::MainWindow, Property::Height);
    gui.WriteControlProperty(Control::Browser1, Property::Width, width - 8);
    gui.WriteControlProperty(Control::Browser1, Property::Height, height - 130);
    const int groupTop = gui.ReadControlProperty(Control::Browser1, Property::Top) +
                         gui.ReadControlProperty(Control::Browser1, Property::Height) + 5;
    gui.WriteControlProperty(Control::GroupBox1, Property::Top, groupTop);
    const int groupWidth = gui.ReadControlProperty(Control::GroupBox1, Property::Width);
    gui.WriteControlProperty(Control::GroupBox1, Property::Left, (width - groupWidth) / 2);
}

void OnRadioClicked(int mode) {
    g_PlayMode = mode;
}

void OnUploadClicked(AppContext& app) {
    app.gui.ShowMessage(app.messages.uploadNotice);
    app.gui.OpenInDefaultBrowser(UploadSiteAddress());
}

void OnPlayClicked(AppContext& app) {
    if (app.gui.ReadControlText(Control::Edit1).empty()) {
        app.gui.ShowMessage(app.messages.emptyLink);
        return;
    }
    const Text link = app.gui.ReadControlText(Control::Edit1);
    PlayLink(app, g_PlayMode, link);
}

} // namespace zefra
