// The start-up configuration: fetched from the configuration server, decrypted, and
// its two addresses put to work.
#pragma once

#include "state/app_context.h"

namespace zefra {

// "http://" + the configuration server host + "/config.asp".
Text ConfigAddress();

// Fetches and applies the configuration: the browser navigates to the server page and
// the home page is shown full-page. Without a configuration, or when the context names a
// public key and the configuration carries no valid signature under it, it shows its
// message and ends the program with exit code 1; it then returns false.
bool LoadRemoteConfig(AppContext& app);

inline constexpr int kConfigFailedExitCode = 1;

} // namespace zefra
