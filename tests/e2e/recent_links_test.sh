#!/usr/bin/env bash
# The link box remembers played links across runs and offers them again: as the user
# types, and on Down; "清除记录" forgets them. The box still starts empty.
source "$(dirname "$0")/lib.sh"
start_demo_zefra || { echo "FAILED: start"; exit 1; }
history="$WORK/home/data/zefra/recent-links.txt"
mp4="http://127.0.0.1:18081/media/sample.mp4"
webm="http://127.0.0.1:18081/media/sample.webm"
# played LINK N: the parse service was asked for LINK (by its file name) N times or more.
played() { [ "$(grep 'GET /?u=' "$WORK/demo.log" | grep -c "${1##*/}" )" -ge "$2" ]; }
history_is() { [ "$(cat "$history" 2>/dev/null)" = "$1" ]; }

type_link "$mp4"
click_play
check "the first link plays" wait_for 30 played sample%2Emp4 1
type_link "$webm"
xdotool key Return
check "the second link plays" wait_for 30 played sample%2Ewebm 1
check "both are remembered, newest first" wait_for 5 history_is "$webm"$'\n'"$mp4"

# A new run: the box is empty, and the links are offered again.
kill "$ZEFRA_PID"
check "zefra ends" ended_with 20 0
start_zefra
wait_for 30 bash -c "[ \$(grep -c 'GET /home.html' '$WORK/requests.log') -ge 2 ]"
wait_for 10 window_titled "Zefra1.0-免费无广告" >/dev/null
MAIN=$(window_titled "Zefra1.0-免费无广告")
read -r X Y <<<"$(window_origin "$MAIN")"
sleep 1
click_play
check "the link box starts empty" expect_message "对不起，请输入内容"

type_link "mp4"
sleep 0.5
xdotool key Down Return
sleep 0.3
click_play
check "typing part of a link offers it" wait_for 30 played sample%2Emp4 2
check "the link played again comes first" wait_for 5 history_is "$mp4"$'\n'"$webm"

# Emptying the box offers the list already; Escape closes it, and Down opens it again.
type_link ""
xdotool key Escape
sleep 0.3
xdotool key Down
sleep 0.5
xdotool key --delay 200 Down Down
[ -n "${E2E_SCREENSHOTS:-}" ] && screenshot "$E2E_SCREENSHOTS/recent-links.png"
xdotool key Return
sleep 0.3
click_play
check "Down offers every link" wait_for 30 played sample%2Ewebm 2

# The last entry of the list clears it.
type_link ""
xdotool key Escape
sleep 0.3
xdotool key Down
sleep 0.5
xdotool key Up Return
check "清除记录 forgets the links" wait_for 5 history_is ""

# Two windows on one data folder: each play is added to what the file holds, so the
# link played in the first window, which read the file before the second played, stays.
FIRST_PID=$ZEFRA_PID
homes=$(grep -c 'GET /home.html' "$WORK/requests.log")
start_zefra
SECOND_PID=$ZEFRA_PID
wait_for 30 bash -c "[ \$(grep -c 'GET /home.html' '$WORK/requests.log') -gt $homes ]"
# use_window PID: the following clicks and keys go to that instance's window.
use_window() {
    ZEFRA_PID=$1
    wait_for 10 window_titled "Zefra1.0-免费无广告" >/dev/null || return 1
    MAIN=$(window_titled "Zefra1.0-免费无广告")
    timeout 5 xdotool windowactivate --sync "$MAIN" 2>/dev/null
    read -r X Y <<<"$(window_origin "$MAIN")"
    sleep 0.5
}
use_window "$SECOND_PID"
type_link "$webm"
xdotool key Return
check "the second window plays" wait_for 30 played sample%2Ewebm 3
use_window "$FIRST_PID"
type_link "$mp4"
xdotool key Return
check "the first window plays" wait_for 30 played sample%2Emp4 3
check "both windows' links are kept, newest first" wait_for 5 history_is "$mp4"$'\n'"$webm"
kill "$SECOND_PID"
ZEFRA_PID=$SECOND_PID
check "the second window ends" ended_with 20 0
ZEFRA_PID=$FIRST_PID
kill "$ZEFRA_PID"
check "the first window ends" ended_with 20 0

# Where the list cannot be saved, the user is told once, not on every play.
rm -f "$history"
mkdir -p "$history/taken"
start_zefra
wait_for 30 bash -c "[ \$(grep -c 'GET /home.html' '$WORK/requests.log') -gt $((homes + 1)) ]"
use_window "$ZEFRA_PID"
type_link "$mp4"
xdotool key Return
check "a list that cannot be saved is told" expect_message "无法保存播放记录！本次运行不再提示。"
type_link "$webm"
xdotool key Return
check "the next play still plays" wait_for 30 played sample%2Ewebm 4
sleep 1
told() { [ "$(grep -c 'zefra: message:' "$WORK/zefra.log")" -eq "$1" ]; }
check "and is not told again" told 1
finish
