#!/usr/bin/env bash
# zefra.exe under Wine against the Linux build's servers on loopback: the configuration
# fetched and decrypted, the window shown, a play request reaching the parse service
# and its error answer in a message box; without a configuration server, the message
# and exit code 1. ZEFRA_EXE names zefra.exe; ZEFRA_BIN the folder of the Linux build's
# zefra-config and zefra-demo.
source "$(dirname "$0")/lib.sh"
EXE=${ZEFRA_EXE:?set ZEFRA_EXE to zefra.exe}
export WINEDEBUG=-all
: "${WINEPREFIX:?set WINEPREFIX to a Wine prefix for this test}"
cp "$(dirname "$0")"/fixtures/*.html "$WORK/"
start_display || exit 1

start_wine_zefra() {
    wine "$EXE" >"$WORK/zefra.log" 2>&1 &
    ZEFRA_PID=$!
    PIDS+=($ZEFRA_PID)
}

start_wine_zefra
check "without a configuration server the user is told so" \
    expect_message "连接服务器失败！请稍后在试！"
check "and zefra.exe ends with exit code 1" ended_with 20 1

start_server "http://127.0.0.1:18080/server.html" "http://127.0.0.1:18080/home.html" || exit 1
start_demo || exit 1
start_wine_zefra
check "the configuration is fetched" wait_for 60 requested "GET /config.asp"
check "the window is shown" wait_for 30 window_titled "Zefra1.0-免费无广告"
MAIN=$(window_titled "Zefra1.0-免费无广告")
read -r X Y <<<"$(window_origin "$MAIN")"
type_link "not a link"
click_play
check "the play request reaches the mode's endpoint with the link" \
    wait_for 20 demo_requested "18081 GET /?u=not%20a%20link"
check "the service's error text is shown" \
    expect_message "解析失败：这不是视频链接，请输入以 http:// 或 https:// 开头的视频地址"
check "zefra.exe still runs" kill -0 "$ZEFRA_PID"
finish
