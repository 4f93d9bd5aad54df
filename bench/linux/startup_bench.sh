#!/usr/bin/env bash
# Start-up: from process start to the home page's first request at the server, for
# zefra and, alternating with it in the same run, two bare web views (bare_view.cpp):
# one doing zefra's page work (the server page, then the same full-page IFRAME of the
# home page), the yardstick, and one loading the home page directly. Each with a cold
# profile (a fresh user folder every run) and a warm one (the folder of an earlier
# run, and one unmeasured run first). Between them, a cold profile that keeps the GL
# driver's shader cache of earlier runs (Mesa's, moved out of the user folder): with
# software rendering compiling the shaders for the first frame is most of a cold start.
# Zefra draws with GTK's software renderer where OpenGL is software (renderer_choice.h);
# the same-work view runs a second time with that renderer too, so that the figure
# shows what the renderer gives and what the rest of zefra costs.
# Then the memory (PSS) of all processes of each, web engine processes included, once
# the home page is shown.
#   bench/linux/startup_bench.sh [runs] (build first)
ZEFRA_BIN=${ZEFRA_BIN:-$(cd "$(dirname "$0")/../.." && pwd)/build/bin}
source "$(dirname "$0")/../../tests/e2e/lib.sh"
RUNS=${1:-5}
SERVER=http://127.0.0.1:18080/server.html
HOME_PAGE=http://127.0.0.1:18080/home.html
cp "$(dirname "$0")"/../../tests/e2e/fixtures/*.html "$WORK/"
start_display || exit 1
start_server "$SERVER" "$HOME_PAGE" || exit 1

now_ms() { date +%s%3N; }
# run NAME PROFILE COMMAND...: prints "milliseconds pss_kib" of one run.
run() {
    local name=$1 profile=$2 started first pid line home="$WORK/home-$1"
    shift 2
    : >"$WORK/requests.log"
    local shaders="$home/cache/mesa_shader_cache"
    if [ "$profile" != warm ]; then
        rm -rf "$home"
    fi
    if [ "$profile" = cold-shaders-kept ]; then
        shaders="$WORK/shaders-$name"
    fi
    mkdir -p "$home"
    started=$(now_ms)
    HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
        MESA_SHADER_CACHE_DIR="$shaders" "$@" >"$WORK/$name.log" 2>&1 &
    pid=$!
    wait_for 60 requested "GET /home.html" || { echo "timeout"; kill $pid; return 1; }
    line=$(grep -F "GET /home.html" "$WORK/requests.log" | head -1)
    first=${line%% *}
    sleep 3 # settle: the page is shown and the engine's processes are up
    echo "$((first - started)) $(tree_pss $pid)"
    kill $pid
    wait $pid 2>/dev/null
}
zefra() { run zefra "$1" "$BIN/zefra"; }
same_work() { run same "$1" "$BIN/zefra_bench_bare_view" "$SERVER" "$HOME_PAGE"; }
direct() { run direct "$1" "$BIN/zefra_bench_bare_view" "$HOME_PAGE"; }
same_renderer() {
    run same_renderer "$1" env ZEFRA_BENCH_RENDERER=zefra \
        "$BIN/zefra_bench_bare_view" "$SERVER" "$HOME_PAGE"
}
WAYS="zefra same_work same_renderer direct"

ratios() { # profile, yardstick: zefra's time over the yardstick's, each alternation
    paste -d' ' "$WORK/zefra-$1.times" "$WORK/$2-$1.times" | awk '{printf "%.2f\n", $1 / $3}'
}

for profile in cold cold-shaders-kept warm; do
    if [ $profile != cold ]; then
        for way in $WAYS; do $way "$profile" >/dev/null; done
    fi
    for i in $(seq "$RUNS"); do
        for way in $WAYS; do
            $way $profile >>"$WORK/$way-$profile.times"
        done
    done
    echo "== $profile profile, start to the home page's request (ms)"
    for way in $WAYS; do
        echo "$way: $(cut -d' ' -f1 "$WORK/$way-$profile.times" | spread)"
    done
    echo "zefra / same-work view: $(ratios $profile same_work | spread)"
    echo "zefra / same-work view with zefra's renderer: $(ratios $profile same_renderer | spread)"
    echo "zefra / direct view: $(ratios $profile direct | spread)"
    echo "memory (PSS of all processes, KiB): zefra $(cut -d' ' -f2 "$WORK/zefra-$profile.times" | median)," \
        "same-work view $(cut -d' ' -f2 "$WORK/same_work-$profile.times" | median)," \
        "with zefra's renderer $(cut -d' ' -f2 "$WORK/same_renderer-$profile.times" | median)"
done
