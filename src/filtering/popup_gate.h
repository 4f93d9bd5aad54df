// A page gets at most one new window for each click of the user's, and none without
// one: the gate that both engines ask before a page's new window opens.
#pragma once

namespace zefra {

class PopupGate {
public:
    // The user clicked (or pressed a key) in the page.
    void NoteUserAction() { actionUnused_ = true; }
    // A page asks for a new window; `userGesture`: the engine says it comes from the
    // user's action. True once per action, for such a request only.
    bool Allow(bool userGesture) {
        if (!userGesture || !actionUnused_) {
            return false;
        }
        actionUnused_ = false;
        return true;
    }

private:
    bool actionUnused_ = false;
};

} // namespace zefra
