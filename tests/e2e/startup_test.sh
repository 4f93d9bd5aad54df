#!/usr/bin/env bash
# Start-up as a user sees it: the configuration arrives, the browser loads the server
# page, and the home page fills the browser through its IFRAME.
source "$(dirname "$0")/lib.sh"
cp "$(dirname "$0")"/fixtures/*.html "$WORK/"
start_display || exit 1
start_server "http://127.0.0.1:18080/server.html" "http://127.0.0.1:18080/home.html" || exit 1
start_zefra

check "the configuration is fetched" wait_for 20 requested "GET /config.asp"
check "the browser loads the server page" wait_for 20 requested "GET /server.html"
check "the home page is requested" wait_for 30 requested "GET /home.html"
title_window=$(wait_for 10 window_titled "Zefra1.0-免费无广告" && window_titled "Zefra1.0-免费无广告")
check "the window carries its title" test -n "$title_window"
sleep 1
screenshot "$WORK/startup.png"
read -r x y <<<"$(window_origin "$title_window")"
# Inside the browser area, well below the heading: the home page's own colour, so the
# IFRAME fills the page.
check "the home page fills the browser" test "$(pixel_at $((x + 600)) $((y + 300)))" = "#33CC66"
check "zefra is still running" kill -0 "$ZEFRA_PID"
[ -n "${E2E_SCREENSHOTS:-}" ] && cp "$WORK/startup.png" "$E2E_SCREENSHOTS/"

# Closing the window ends the program, once, with exit code 0.
timeout 5 xdotool windowactivate --sync "$title_window" 2>/dev/null
xdotool key alt+F4
check "closing the window ends zefra" wait_for 15 bash -c "! kill -0 $ZEFRA_PID 2>/dev/null"
wait "$ZEFRA_PID"
check "with exit code 0" test $? -eq 0
check "the shutdown routine ran once" test "$(grep -c 'zefra: shutting down' "$WORK/zefra.log")" -eq 1
finish
