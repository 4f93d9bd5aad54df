#!/usr/bin/env bash
# The ad filter where a user meets it: a player page (zefra_ad_world_server) that loads
# ad scripts, an ad frame and a pixel from ad networks' names on the shipped lists, is
# covered by an ad overlay, opens an ad network's window at the first click and the
# service's own window at the second. With filtering on, no request reaches an ad name,
# the overlay is hidden, the ad window never reaches the default browser and the
# service's own does; the service's own script and load event are untouched. With the
# window's 广告过滤 box cleared, everything gets through, and the choice outlives the run;
# a newer list in the data folder that cannot be used is refused with a word.
# Names resolve through the test's proxy (http_proxy), not the machine's own files.
source "$(dirname "$0")/lib.sh"
use_test_browser
touch "$WORK/world.log"

start_display || { echo "FAILED: display"; exit 1; }
start_server "http://127.0.0.1:18080/server.html" "http://127.0.0.1:18080/home.html" "$SITE" ||
    { echo "FAILED: configuration server"; exit 1; }
"$BIN/zefra_ad_world_server" "$WORK/world.log" >"$WORK/world.out" 2>&1 &
PIDS+=($!)
wait_for 10 grep -q listening "$WORK/world.out" || { echo "FAILED: ad world"; cat "$WORK/world.out"; exit 1; }
export http_proxy=http://127.0.0.1:18090 no_proxy=127.0.0.1,localhost

# start: zefra shown with its home page; $MAIN its window, $X $Y its client origin.
start() {
    local homes
    homes=$(grep -c 'GET /home.html' "$WORK/requests.log" 2>/dev/null)
    start_zefra
    wait_for 30 bash -c "[ \$(grep -c 'GET /home.html' '$WORK/requests.log') -gt ${homes:-0} ]" || return 1
    wait_for 10 window_titled "Zefra1.0-免费无广告" >/dev/null || return 1
    MAIN=$(window_titled "Zefra1.0-免费无广告")
    read -r X Y <<<"$(window_origin "$MAIN")"
    sleep 0.5
}
ads='pagead2.googlesyndication.com|cpro.baidustatic.com|pixel.adsafeprotected.com|ad.doubleclick.net|popads.net'
ad_requests() { grep -cE "^[0-9]+ ($ads) " "$WORK/world.log"; }
seen() { grep -qF -- "$1" "$WORK/world.log"; }
overlay_shown() { [ "$(pixel_at $((X + 435)) $((Y + 212)) | tr a-f A-F)" = "#FF00FF" ]; }
player_shown() { [ "$(pixel_at $((X + 435)) $((Y + 212)) | tr a-f A-F)" = "#00A000" ]; }
opened() { grep -qF -- "$1" "$WORK/opened.txt"; }
play() {
    : >"$WORK/world.log"
    type_link "http://video.test/$1"
    xdotool key Return
    wait_for 30 seen "player.test /loaded"
}
click_page_twice() {
    click_at 435 212
    sleep 0.5
    click_at 435 212
}

start || { echo "FAILED: start"; exit 1; }
check "filtering on: the player page loads, with its own script" play on
check "its own script ran" seen "player.test /own.js"
check "no request reaches an ad network" test "$(ad_requests)" -eq 0
check "the ad overlay is hidden" wait_for 5 player_shown
click_page_twice
check "the service's own window reaches the browser" wait_for 10 opened "http://player.test/own-window.html"
check "the ad window does not" bash -c "! grep -q popads '$WORK/opened.txt'"

# The box beside the variants turns filtering off for every page from then on.
click_at $((10 + 643 + 8)) $((440 + 56 + 8))
: >"$WORK/opened.txt"
check "filtering off: the player page loads" play off
check "its ads load" wait_for 10 bash -c "[ \$(grep -cE '^[0-9]+ ($ads) ' '$WORK/world.log') -ge 4 ]"
check "the overlay covers the player" wait_for 5 overlay_shown
click_page_twice
check "the ad window reaches the browser" wait_for 10 opened "http://popads.net/pop.html"
check "so does the service's own" wait_for 10 opened "http://player.test/own-window.html"

# The choice is remembered. A newer EasyList in the data folder that holds no rule is
# refused with a word, and the shipped one kept.
mkdir -p "$WORK/home/data/zefra/filters"
printf '! Title: not a list\n##+js(nothing)\n' >"$WORK/home/data/zefra/filters/easylist.txt"
kill "$ZEFRA_PID"
check "zefra ends" ended_with 20 0
check "the choice is kept" grep -qx "ad-filter=off" "$WORK/home/data/zefra/settings.txt"
start || { echo "FAILED: restart"; exit 1; }
check "after a restart filtering stays off" play again
check "and ads load" wait_for 10 bash -c "[ \$(grep -cE '^[0-9]+ ($ads) ' '$WORK/world.log') -ge 4 ]"
click_at $((10 + 643 + 8)) $((440 + 56 + 8))
check "turned on again, a refused list is told" wait_for 10 grep -q \
    "zefra: filter lists: .*filters/easylist.txt holds no rule that can be applied; the list shipped with the program is used" \
    "$WORK/zefra.log"
check "and the shipped lists keep ads out" play on-again
check "no request reaches an ad network" test "$(ad_requests)" -eq 0
finish
