# Shared by the end-to-end tests: a display of their own (Xvfb with openbox), the
# configuration server, the real zefra binary, and looking at what a user sees.
# Every process started here is stopped, by its PID, when the test ends.
set -u

BIN=${ZEFRA_BIN:?set ZEFRA_BIN to the folder of zefra and zefra-config}
WORK=$(mktemp -d)
PIDS=()
FAILURES=0
PASSES=0
export LANG=C.UTF-8 LC_ALL=C.UTF-8

cleanup() {
    for pid in "${PIDS[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${PIDS[@]}"; do
        wait "$pid" 2>/dev/null
    done
    rm -rf "$WORK"
}
trap cleanup EXIT

check() { # description, command...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
        PASSES=$((PASSES + 1))
    else
        echo "FAILED: $what"
        FAILURES=$((FAILURES + 1))
    fi
}

finish() {
    echo "$PASSES passed, $FAILURES failed"
    [ "$FAILURES" -eq 0 ]
}

# Waits up to $1 seconds for a command to succeed.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.2
    done
}

start_display() {
    local n
    for n in $(seq 91 140); do
        [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
        Xvfb :$n -screen 0 1280x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
        PIDS+=($!)
        if wait_for 10 test -e /tmp/.X11-unix/X$n; then
            export DISPLAY=:$n
            openbox >"$WORK/openbox.log" 2>&1 &
            PIDS+=($!)
            sleep 0.5
            return 0
        fi
    done
    echo "no free display" >&2
    return 1
}

# start_server SERVER_URL HOME_URL [ROOT [SERVE_OPTION...]]: the configuration server on
# the build's configuration host, its PID $SERVER_PID; the request log is
# $WORK/requests.log.
start_server() {
    "$BIN/zefra-config" serve --port "${CONFIG_PORT:-18080}" --server "$1" --home "$2" \
        --root "${3:-$WORK}" --log "$WORK/requests.log" "${@:4}" >"$WORK/serve.out" 2>&1 &
    SERVER_PID=$!
    PIDS+=($SERVER_PID)
    wait_for 10 grep -qs listening "$WORK/serve.out" || { cat "$WORK/serve.out" >&2; return 1; }
}

# Stops the server of start_server, so that another can take its port.
stop_server() {
    kill "$SERVER_PID" 2>/dev/null
    wait "$SERVER_PID" 2>/dev/null
}

requested() { grep -qF -- "$1" "$WORK/requests.log" 2>/dev/null; }

# Starts zefra with a home of its own (fresh cookies and cache); its PID is $ZEFRA_PID.
start_zefra() {
    mkdir -p "$WORK/home"
    HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/data" XDG_CACHE_HOME="$WORK/home/cache" \
        XDG_CONFIG_HOME="$WORK/home/config" "$BIN/zefra" >"$WORK/zefra.log" 2>&1 &
    ZEFRA_PID=$!
    PIDS+=($ZEFRA_PID)
}

# ended_with SECONDS CODE: $ZEFRA_PID ends within SECONDS with exit code CODE. (Not in a
# subshell: only this shell can wait for its child.)
ended_with() {
    wait_for "$1" bash -c "! kill -0 $ZEFRA_PID 2>/dev/null" || return 1
    wait "$ZEFRA_PID"
    local status=$?
    [ "$status" -eq "$2" ] || { echo "exit code $status" >&2; return 1; }
}

# The X window of $ZEFRA_PID whose title is $1, printed; fails when there is none.
window_titled() {
    local id
    for id in $(xdotool search --pid "$ZEFRA_PID" 2>/dev/null); do
        if xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -qF "\"$1\""; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# pixel_at X Y: the colour of a screen pixel as #RRGGBB.
pixel_at() {
    import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | tail -1 | grep -o '#[0-9A-Fa-f]\{6\}' | head -1
}

# The top-left corner of the window's client area on screen as "X Y".
window_origin() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}'
}

screenshot() { import -window root "$1" 2>/dev/null; }

# The demo parse service (zefra-demo) on the build's parse hosts; its request log is
# $WORK/demo.log.
start_demo() {
    "$BIN/zefra-demo" --site "$SITE" --log "$WORK/demo.log" >"$WORK/demo.out" 2>&1 &
    PIDS+=($!)
    wait_for 10 bash -c "[ \$(grep -c listening '$WORK/demo.out') -eq 3 ]"
}
SITE=${SITE:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools/demo/site" && pwd)}
demo_requested() { grep -qF -- "$1" "$WORK/demo.log" 2>/dev/null; }

# Zefra on the demo site, its home page shown; $MAIN is its window, $X $Y the window's
# client origin on screen.
start_demo_zefra() {
    start_display || return 1
    start_server "http://127.0.0.1:18080/server.html" "http://127.0.0.1:18080/home.html" "$SITE" || return 1
    start_demo || return 1
    start_zefra
    wait_for 30 requested "GET /home.html" || return 1
    wait_for 10 window_titled "Zefra1.0-免费无广告" >/dev/null || return 1
    MAIN=$(window_titled "Zefra1.0-免费无广告")
    read -r X Y <<<"$(window_origin "$MAIN")"
}

# Clicks at a point of the main window's client area, as a user does.
click_at() {
    xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1
    sleep 0.2
}
# The controls' centres, from the design (group box at 10, 440).
click_link_box() { click_at $((10 + 11 + 300)) $((440 + 19 + 17)); }
click_play() { click_at $((10 + 643 + 33)) $((440 + 16 + 19)); }
click_upload() { click_at $((10 + 719 + 33)) $((440 + 16 + 19)); }
click_download() { click_at $((10 + 795 + 33)) $((440 + 16 + 19)); }
click_mode() { click_at $((10 + (0 + $1 == 1 ? 10 : $1 == 2 ? 80 : $1 == 3 ? 152 : 224) + 8)) $((440 + 56 + 9)); }
# Types into the link box, replacing what is there.
type_link() {
    click_link_box
    xdotool key --clearmodifiers ctrl+a BackSpace
    [ -n "$1" ] && xdotool type --delay 5 -- "$1"
    sleep 0.2
}
# Waits for a message box, checks that zefra told the user $1, and dismisses it.
expect_message() {
    local box
    wait_for 20 window_titled "信息：" >/dev/null || return 1
    box=$(window_titled "信息：")
    grep -qF -- "zefra: message: $1" "$WORK/zefra.log" || return 1
    timeout 5 xdotool windowactivate --sync "$box" 2>/dev/null
    timeout 5 xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key Return
    wait_for 10 bash -c "! xdotool search --pid $ZEFRA_PID 2>/dev/null | while read -r id; do xprop -id \$id _NET_WM_NAME 2>/dev/null; done | grep -qF '\"信息：\"'"
}

# PSS in KiB of a process and all its descendants (the benchmarks' memory figure).
tree_pss() {
    local pids=($1) queue=($1) next child
    while [ ${#queue[@]} -gt 0 ]; do
        next=()
        for child in $(for p in "${queue[@]}"; do pgrep -P "$p"; done); do
            pids+=("$child")
            next+=("$child")
        done
        queue=("${next[@]}")
    done
    for p in "${pids[@]}"; do
        awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null
    done | awk '{s += $1} END {print s + 0}'
}

# The desktop's default browser for zefra's home in $WORK/home: a handler that records
# each address it is given in $WORK/opened.txt.
use_test_browser() {
    mkdir -p "$WORK/home/data/applications" "$WORK/home/config"
    cat >"$WORK/home/data/applications/zefra-test-browser.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Test browser
Exec=sh -c 'echo "\$1" >> $WORK/opened.txt' sh %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
DESKTOP
    printf '[Default Applications]\nx-scheme-handler/http=zefra-test-browser.desktop\n' \
        >"$WORK/home/config/mimeapps.list"
    touch "$WORK/opened.txt"
}

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
# "median M (LOW to HIGH, N runs)" of the numbers on standard input, one a line.
spread() { sort -n | awk '{a[NR] = $1} END {printf "median %s (%s to %s, %d runs)", a[int((NR + 1) / 2)], a[1], a[NR], NR}'; }
