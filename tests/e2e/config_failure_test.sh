#!/usr/bin/env bash
# With no configuration server the user is told so in a message box, and once it is
# dismissed zefra ends with exit code 1.
source "$(dirname "$0")/lib.sh"
start_display || exit 1
start_zefra
box=""
find_box() { box=$(window_titled "信息："); }
check "the message box appears" wait_for 30 find_box
screenshot "$WORK/failure.png"
# As a user does: focus the box and press Enter on its OK button.
dismiss() {
    timeout 5 xdotool windowactivate "$box" 2>/dev/null
    timeout 5 xdotool key --window "$box" Return 2>/dev/null
    sleep 0.5
    ! kill -0 "$ZEFRA_PID" 2>/dev/null
}
check "the box is dismissed with Enter and zefra ends" wait_for 20 dismiss
status=124
kill -0 "$ZEFRA_PID" 2>/dev/null || { wait "$ZEFRA_PID"; status=$?; }
check "zefra ends with exit code 1" test "$status" -eq 1
finish
