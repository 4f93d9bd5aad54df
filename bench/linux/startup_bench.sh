#!/usr/bin/env bash
# Start-up: from process start to the home page's first request at the server, for
# zefra and for a bare web view loading the same home page, in one run; then the
# memory (PSS) of all processes of each, web engine processes included, once the home
# page is shown. Usage: bench/linux/startup_bench.sh [runs] (build first).
ZEFRA_BIN=${ZEFRA_BIN:-$(cd "$(dirname "$0")/../.." && pwd)/build/bin}
source "$(dirname "$0")/../../tests/e2e/lib.sh"
RUNS=${1:-5}
cp "$(dirname "$0")"/../../tests/e2e/fixtures/*.html "$WORK/"
start_display || exit 1
start_server "http://127.0.0.1:18080/server.html" "http://127.0.0.1:18080/home.html" || exit 1

now_ms() { date +%s%3N; }
# PSS in KiB of a process and all its descendants.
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
# run NAME COMMAND...: prints "milliseconds pss_kib" of one run.
run() {
    local name=$1 started first pid line
    shift
    : >"$WORK/requests.log"
    rm -rf "$WORK/home"
    mkdir -p "$WORK/home"
    started=$(now_ms)
    HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/data" XDG_CACHE_HOME="$WORK/home/cache" "$@" \
        >"$WORK/$name.log" 2>&1 &
    pid=$!
    wait_for 60 requested "GET /home.html" || { echo "timeout"; kill $pid; return 1; }
    line=$(grep -F "GET /home.html" "$WORK/requests.log" | head -1)
    first=${line%% *}
    sleep 3 # settle: the page is shown and the engine's processes are up
    echo "$((first - started)) $(tree_pss $pid)"
    kill $pid
    wait $pid 2>/dev/null
}

for i in $(seq "$RUNS"); do
    run zefra "$BIN/zefra" >>"$WORK/zefra.times"
    run bare "$BIN/zefra_bench_bare_view" "http://127.0.0.1:18080/home.html" >>"$WORK/bare.times"
done
zt=$(cut -d' ' -f1 "$WORK/zefra.times" | median)
bt=$(cut -d' ' -f1 "$WORK/bare.times" | median)
zm=$(cut -d' ' -f2 "$WORK/zefra.times" | median)
bm=$(cut -d' ' -f2 "$WORK/bare.times" | median)
echo "start to home page request, median of $RUNS: zefra ${zt} ms, bare view ${bt} ms, ratio $(awk "BEGIN {printf \"%.2f\", $zt / $bt}")"
echo "memory (PSS, all processes), median: zefra ${zm} KiB, bare view ${bm} KiB, ratio $(awk "BEGIN {printf \"%.2f\", $zm / $bm}")"
