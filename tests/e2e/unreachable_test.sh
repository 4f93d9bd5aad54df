#!/usr/bin/env bash
# With the parse service down, 播放 says so and leaves the page as it was; once the
# service is back, playing works.
source "$(dirname "$0")/lib.sh"
cp "$(dirname "$0")"/fixtures/*.html "$WORK/"
start_display || exit 1
start_server "http://127.0.0.1:18080/server.html" "http://127.0.0.1:18080/home.html" || exit 1
start_zefra
wait_for 30 requested "GET /home.html" || { echo "FAILED: start"; exit 1; }
wait_for 10 window_titled "Zefra1.0-免费无广告" >/dev/null || exit 1
MAIN=$(window_titled "Zefra1.0-免费无广告")
read -r X Y <<<"$(window_origin "$MAIN")"
home_shown() { [ "$(pixel_at $((X + 400)) $((Y + 300)))" = "#33CC66" ]; }
wait_for 10 home_shown

type_link "http://127.0.0.1:18081/media/sample.mp4"
click_play
check "the user is told the service cannot be reached, with its host" \
    expect_message "无法连接解析服务（127.0.0.1:18081），请稍后再试！"
check "the page is left as it was" home_shown

SITE=$(cd "$(dirname "$0")/../../tools/demo/site" && pwd)
start_demo || exit 1
click_play
check "with the service back, the link reaches it" wait_for 20 demo_requested "18081 GET /?u="
check "and its player page is shown" wait_for 20 demo_requested "GET /player.html?src="
finish
