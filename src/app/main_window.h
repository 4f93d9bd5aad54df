// The handlers of the main window's buttons, radio buttons and size changes.
#pragma once

#include "state/app_context.h"

namespace zefra {

// The layout rule: the browser takes the width less 8 and the height less 130; the
// group box sits 5 pixels below it, centred (truncated toward zero).
void OnMainWindowResized(AppContext& app);
void OnRadioClicked(int mode);
void OnUploadClicked(AppContext& app);
void OnPlayClicked(AppContext& app);

// "http://" + the configuration server host, no path.
Text UploadSiteAddress();

} // namespace zefra
