// The play request: the link goes to the parse service's endpoint of the play mode;
// the answer is a player answer (the player page's address, shown full-page) or an
// error answer (the service's text, shown in a message box).
#pragma once

#include "state/app_context.h"

namespace zefra {

// "http://" + the mode's host + "/?u=": A for 1, B for 2 and 3, C for 4; empty otherwise.
Text EndpointPrefix(int mode);
// The most characters of a service's error text that the message box shows.
inline constexpr std::size_t kMaxErrorCharacters = 2000;
// What a parse answer says: an error text when "errinfo" stands beyond position 100,
// else the player page's address; each cut out exactly as the service sent it.
struct PlayAnswer {
    bool error = false;
    Text text;
};
PlayAnswer CutPlayAnswer(const Text& answer);

void PlayLink(AppContext& app, int mode, const Text& link);

} // namespace zefra
