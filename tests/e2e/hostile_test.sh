#!/usr/bin/env bash
# The hostile world: configuration answers and parse answers that no honest server
# gives. For each, what the user sees, and that zefra is still alive and answering
# afterwards. The servers are zefra_hostile_server's (hostile_server.cpp).
source "$(dirname "$0")/lib.sh"
HOSTILE="$BIN/zefra_hostile_server"
cp "$(dirname "$0")"/fixtures/*.html "$WORK/"
start_display || exit 1

# start_hostile MODE [CASE]: its PID is $HOSTILE_PID.
start_hostile() {
    "$HOSTILE" "$@" >"$WORK/hostile.out" 2>&1 &
    HOSTILE_PID=$!
    PIDS+=($HOSTILE_PID)
    wait_for 10 grep -q listening "$WORK/hostile.out"
}
stop() { kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; }
# terminated_within MS: SIGTERM ends $ZEFRA_PID within MS milliseconds, with exit code 0.
terminated_within() {
    local started=$(date +%s%N)
    kill -TERM "$ZEFRA_PID"
    wait_for 10 bash -c "! kill -0 $ZEFRA_PID 2>/dev/null" || return 1
    local took=$((($(date +%s%N) - started) / 1000000))
    echo "ended in $took ms"
    wait "$ZEFRA_PID"
    [ $? -eq 0 ] && [ "$took" -le "$1" ]
}
MESSAGE_WAIT=20
# Waits for a message box and dismisses it; the text is not checked.
dismiss_message() {
    local box
    wait_for "$MESSAGE_WAIT" window_titled "信息：" >/dev/null || return 1
    box=$(window_titled "信息：")
    timeout 5 xdotool windowactivate --sync "$box" 2>/dev/null
    xdotool key Return
    wait_for 10 bash -c "! window_titled_any_box"
}
window_titled_any_box() { window_titled "信息：" >/dev/null; }
export -f window_titled window_titled_any_box
export ZEFRA_PID

# The parse answers run first: the configuration cases' servers take port 18080
# again and again (they reuse the address), which zefra-config serve then could not.
# Parse answers, one zefra session; after each, a good answer still plays.
start_server "http://127.0.0.1:18080/server.html" "http://127.0.0.1:18080/home.html" ||
    { echo "FAILED: configuration server"; cat "$WORK/serve.out"; exit 1; }
SERVE_PID=${PIDS[-1]}
start_hostile parse || { echo "FAILED: parse service"; cat "$WORK/hostile.out"; exit 1; }
rm -f "$WORK/zefra.log"
start_zefra
export ZEFRA_PID
wait_for 30 requested "GET /home.html" || { echo "FAILED: start"; exit 1; }
wait_for 10 window_titled "Zefra1.0-免费无广告" >/dev/null || exit 1
MAIN=$(window_titled "Zefra1.0-免费无广告")
read -r X Y <<<"$(window_origin "$MAIN")"
plays=0
play() { type_link "$1"; click_play; }
plays_good() {
    plays=$((plays + 1))
    play "good$plays"
    wait_for 20 requested "GET /home.html?played=good$plays "
}

for link in javascript jstrimmed data; do
    play "$link"
    check "parse $link: the user is told the address cannot be shown" \
        expect_message "无法显示该地址：只能显示 http 或 https 网址。"
    check "parse $link: a good answer still plays" plays_good
done
check "no answer's script ran" bash -c "! grep -q 'GET /injected' '$WORK/requests.log'"

play breaker
check "parse breaker: the address is shown as that address" wait_for 20 requested "GET /home.html?q="
sleep 1
check "parse breaker: it ran nothing" bash -c "! grep -q 'GET /injected' '$WORK/requests.log'"

ellipsis=$(printf 'e%.0s' $(seq 2000))…
play huge
check "parse huge: the first 2,000 characters of a 10 MB error text, then …" expect_message "$ellipsis"
check "parse huge: a good answer still plays" plays_good

click_mode 2
messages=$(grep -c "zefra: message:" "$WORK/zefra.log")
play badutf8
check "parse badutf8 (mode 2): a message box shows what could be read" dismiss_message
check "parse badutf8: one message" test "$(grep -c "zefra: message:" "$WORK/zefra.log")" -eq $((messages + 1))
click_mode 1
check "parse badutf8: a good answer still plays" plays_good

play drip
sleep 0.5
click_upload
check "parse drip: the window answers while the answer drips" expect_message "打开网站后.尽量使用360或者谷歌浏览器！点BT上传后 得到BT加密字符，然后使用软件播放"
check "parse drip: the dripped answer plays" wait_for 20 requested "GET /home.html?dripped"
check "zefra is alive at the end" kill -0 "$ZEFRA_PID"

# SIGTERM ends zefra within a second whatever it is doing: in the middle of a request,
# and (in a second session) while a message box waits.
play drip
sleep 1
check "SIGTERM during a request ends zefra within a second" terminated_within 1000
check "the shutdown routine ran once" test "$(grep -c 'zefra: shutting down' "$WORK/zefra.log")" -eq 1
rm -f "$WORK/zefra.log"
homes=$(grep -c 'GET /home.html ' "$WORK/requests.log")
start_zefra
export ZEFRA_PID
wait_for 30 bash -c "[ \$(grep -c 'GET /home.html ' '$WORK/requests.log') -gt $homes ]"
wait_for 10 window_titled "Zefra1.0-免费无广告" >/dev/null
MAIN=$(window_titled "Zefra1.0-免费无广告")
read -r X Y <<<"$(window_origin "$MAIN")"
play unknown
wait_for 20 window_titled "信息：" >/dev/null
check "SIGTERM while a message box waits ends zefra within a second" terminated_within 1000
check "the shutdown routine ran once" test "$(grep -c 'zefra: shutting down' "$WORK/zefra.log")" -eq 1
stop "$HOSTILE_PID"
stop "$SERVE_PID"

# Configuration answers: each ends in the connection message and exit code 1, except
# a well-formed payload without entries, which leaves an empty page.
for kind in empty random unaligned huge header-bomb redirect-loop redirect-file redirect-https silent; do
    start_hostile config "$kind" || { echo "FAILED: hostile server ($kind)"; FAILURES=$((FAILURES + 1)); continue; }
    rm -f "$WORK/zefra.log"
    start_zefra
    export ZEFRA_PID
    # A silent server is given up after 30 s of silence.
    wait=20
    [ "$kind" = silent ] && wait=45
    check "config $kind: the user is told the server cannot be reached" \
        wait_for "$wait" grep -qF "zefra: message: 连接服务器失败！请稍后在试！" "$WORK/zefra.log"
    check "config $kind: the box is shown and dismissed" dismiss_message
    check "config $kind: zefra ends with exit code 1" ended_with 15 1
    stop "$HOSTILE_PID"
done

start_hostile config no-markers || { echo "FAILED: hostile server"; exit 1; }
rm -f "$WORK/zefra.log"
start_zefra
export ZEFRA_PID
sleep 4
check "config without entries: no message" bash -c "! grep -q 'zefra: message:' '$WORK/zefra.log'"
check "config without entries: zefra runs" kill -0 "$ZEFRA_PID"
kill -TERM "$ZEFRA_PID"
check "config without entries: SIGTERM ends it with exit code 0" ended_with 15 0
stop "$HOSTILE_PID"

finish
