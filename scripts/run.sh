#!/usr/bin/env bash
# Builds Zefra and runs it against its demo servers on loopback. Closing the window
# stops the servers. Without a display it runs under Xvfb, saves a screenshot of the
# window and says where it is. Usable on a fresh Debian 12 machine: it installs what
# is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target zefra zefra-config

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

build/bin/zefra-config serve --port 18080 --root "$root/tools/demo/site" \
    --server http://127.0.0.1:18080/server.html --home http://127.0.0.1:18080/home.html \
    >/tmp/zefra-demo-config.log 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q listening /tmp/zefra-demo-config.log && break; sleep 0.1; done

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    build/bin/zefra
    exit $?
fi

# No display: a virtual one, a window manager, and a screenshot once the page is up.
display=:$((90 + RANDOM % 50))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
export DISPLAY=$display
openbox >/dev/null 2>&1 &
pids+=($!)
build/bin/zefra &
zefra=$!
pids+=($zefra)
sleep "${ZEFRA_DEMO_SECONDS:-8}"
shot=${ZEFRA_SCREENSHOT:-$root/zefra-screenshot.png}
import -window root "$shot"
echo "Zefra ran under Xvfb on $display; screenshot of the window: $shot"
