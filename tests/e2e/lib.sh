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

# start_server SERVER_URL HOME_URL [ROOT]: the configuration server on the build's
# configuration host; the request log is $WORK/requests.log.
start_server() {
    "$BIN/zefra-config" serve --port "${CONFIG_PORT:-18080}" --server "$1" --home "$2" \
        --root "${3:-$WORK}" --log "$WORK/requests.log" >"$WORK/serve.out" 2>&1 &
    PIDS+=($!)
    wait_for 10 grep -q listening "$WORK/serve.out"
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

# The window's top-left corner on screen as "X Y".
window_origin() {
    xdotool getwindowgeometry "$1" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}'
}

screenshot() { import -window root "$1" 2>/dev/null; }
