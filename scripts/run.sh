#!/usr/bin/env bash
# Builds Zefra against its demo servers (configuration server, upload website and the
# parse service, all on loopback), starts them and opens the window; closing the window
# stops the servers. Without a display it runs under Xvfb, plays the sample link,
# saves a screenshot of the window and says where it is. Usable on a fresh Debian 12
# machine: it installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
site="$root/tools/demo/site"

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target zefra zefra-config zefra-demo

logs=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

wait_for_line() { # file, text, count
    for _ in $(seq 100); do
        [ "$(grep -c "$2" "$1" 2>/dev/null)" -ge "${3:-1}" ] && return 0
        sleep 0.1
    done
    echo "a demo server did not start; see $1" >&2
    return 1
}

build/bin/zefra-config serve --port 18080 --root "$site" \
    --server http://127.0.0.1:18080/server.html --home http://127.0.0.1:18080/home.html \
    --log "$logs/config-requests.log" >"$logs/config.log" 2>&1 &
pids+=($!)
build/bin/zefra-demo --site "$site" --log "$logs/demo-requests.log" >"$logs/demo.log" 2>&1 &
pids+=($!)
wait_for_line "$logs/config.log" listening
wait_for_line "$logs/demo.log" listening 3
echo "Demo servers up (logs in $logs). Try the link http://127.0.0.1:18081/media/sample.mp4"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    build/bin/zefra
    exit $?
fi

# No display: a virtual one with a window manager; type the sample link, press Play
# as a user would, and take a screenshot once it plays.
display=:$((90 + RANDOM % 50))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
export DISPLAY=$display
openbox >/dev/null 2>&1 &
pids+=($!)
build/bin/zefra >"$logs/zefra.log" 2>&1 &
zefra=$!
pids+=($zefra)
# The main window by its title (GTK sets only _NET_WM_NAME for it), once the home
# page it shows has been asked for.
window=""
for _ in $(seq 150); do
    for id in $(xdotool search --pid "$zefra" 2>/dev/null); do
        if xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -qF '"Zefra1.0-'; then
            window=$id
        fi
    done
    [ -n "$window" ] && grep -q "GET /home.html" "$logs/config-requests.log" 2>/dev/null && break
    sleep 0.2
done
sleep 1
read -r x y <<<"$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}')"
xdotool mousemove --sync $((x + 321)) $((y + 476)) click 1
xdotool type --delay 5 "http://127.0.0.1:18081/media/sample.mp4"
xdotool key Return
for _ in $(seq 150); do
    grep -q "state=playing" "$logs/demo-requests.log" 2>/dev/null && break
    sleep 0.2
done
sleep "${ZEFRA_DEMO_SECONDS:-2}"
shot=${ZEFRA_SCREENSHOT:-$root/zefra-screenshot.png}
import -window root "$shot"
if grep -q "state=playing" "$logs/demo-requests.log"; then
    echo "The sample video plays in Zefra (under Xvfb on $display). Screenshot: $shot"
else
    echo "The sample video did not start playing; screenshot: $shot, logs in $logs" >&2
    exit 1
fi
