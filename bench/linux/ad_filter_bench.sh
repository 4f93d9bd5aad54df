#!/usr/bin/env bash
# The ad filter's cost and gain, filtering on against off, alternated in one run, each
# way a zefra of its own (the choice set in its settings.txt):
# - start-up, from process start to the home page's request: with a fresh user folder
#   each run (cold) and with the folder of an earlier run (warm);
# - the ad-laden player page of the filtering test (tests/e2e/ad_world_server.cpp),
#   from Enter in the link box (ZEFRA_TRACE's "play") to the page's own script request
#   and to its load event's beacon, on the warm profile;
# - memory: the PSS of all processes (zefra and the engine's), once that page loaded.
#   bench/linux/ad_filter_bench.sh [runs] (build first)
ZEFRA_BIN=${ZEFRA_BIN:-$(cd "$(dirname "$0")/../.." && pwd)/build/bin}
export ZEFRA_TRACE=1
source "$(dirname "$0")/../../tests/e2e/lib.sh"
RUNS=${1:-5}
start_display || exit 1
start_server "http://127.0.0.1:18080/server.html" "http://127.0.0.1:18080/home.html" "$SITE" || exit 1
"$BIN/zefra_ad_world_server" "$WORK/world.log" >"$WORK/world.out" 2>&1 &
PIDS+=($!)
wait_for 10 grep -q listening "$WORK/world.out" || exit 1
export http_proxy=http://127.0.0.1:18090 no_proxy=127.0.0.1,localhost

now_ms() { date +%s%3N; }
after() { # the first timestamp at or after $2 of a line holding $1 in $3
    grep -F -- "$1" "$3" | awk -v t="$2" '$1 >= t {print $1; exit}'
}

run=0
# one WAY(on|off) PROFILE(cold|warm) PLAY(yes|no): prints "startup [own loaded pss]".
one() {
    local way=$1 profile=$2 home="$WORK/home-$1" started first pid pressed own loaded pss
    run=$((run + 1))
    [ "$profile" = cold ] && rm -rf "$home"
    mkdir -p "$home/data/zefra"
    echo "ad-filter=$way" >"$home/data/zefra/settings.txt"
    : >"$WORK/requests.log"
    started=$(now_ms)
    HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
        XDG_CONFIG_HOME="$home/config" "$BIN/zefra" >"$WORK/zefra.log" 2>&1 &
    pid=$!
    ZEFRA_PID=$pid
    wait_for 60 requested "GET /home.html" || { kill $pid; return 1; }
    first=$(grep -F "GET /home.html" "$WORK/requests.log" | head -1 | cut -d' ' -f1)
    if [ "$3" = no ]; then
        echo "$((first - started))"
        kill $pid
        wait $pid 2>/dev/null
        return
    fi
    wait_for 10 window_titled "Zefra1.0-免费无广告" >/dev/null
    MAIN=$(window_titled "Zefra1.0-免费无广告")
    read -r X Y <<<"$(window_origin "$MAIN")"
    sleep 2 # settled: the home page is shown and the lists are read
    type_link "http://video.test/$run"
    local since
    since=$(now_ms)
    xdotool key Return
    wait_for 20 bash -c "grep -F 'player.test /loaded' '$WORK/world.log' | awk -v t=$since '\$1 >= t' | grep -q ." ||
        { echo "run $run: no load"; kill $pid; return 1; }
    pressed=$(grep 'zefra: trace: .* play' "$WORK/zefra.log" | tail -1 | awk '{print $3}')
    own=$(after "player.test /own.js" "$since" "$WORK/world.log")
    loaded=$(after "player.test /loaded" "$since" "$WORK/world.log")
    sleep 1
    pss=$(tree_pss $pid)
    echo "$((first - started)) $((own - pressed)) $((loaded - pressed)) $pss"
    kill $pid
    wait $pid 2>/dev/null
}

for way in on off; do one $way warm yes >/dev/null; done # the warm profiles' first runs
for i in $(seq "$RUNS"); do
    # Each way goes first in every other alternation, so that neither gains by its place.
    ways="on off"
    [ $((i % 2)) -eq 0 ] && ways="off on"
    for way in $ways; do
        one $way cold no >>"$WORK/$way-cold.times"
        one $way warm yes >>"$WORK/$way-warm.times"
    done
done
ratio() { # file suffix, column: on over off, each alternation
    paste -d' ' <(cut -d' ' -f"$2" "$WORK/on-$1.times") <(cut -d' ' -f"$2" "$WORK/off-$1.times") |
        awk '{printf "%.3f\n", $1 / $2}'
}
for profile in cold warm; do
    echo "== start-up, $profile profile (ms): on $(cut -d' ' -f1 "$WORK/on-$profile.times" | spread);" \
        "off $(cut -d' ' -f1 "$WORK/off-$profile.times" | spread)"
    echo "   on / off: $(ratio $profile 1 | spread)"
done
echo "== the ad-laden page, Enter to its own script's request (ms): on $(cut -d' ' -f2 "$WORK/on-warm.times" | spread);" \
    "off $(cut -d' ' -f2 "$WORK/off-warm.times" | spread)"
echo "== Enter to its load event (ms): on $(cut -d' ' -f3 "$WORK/on-warm.times" | spread);" \
    "off $(cut -d' ' -f3 "$WORK/off-warm.times" | spread)"
echo "   on / off: $(ratio warm 3 | spread)"
echo "== memory, PSS of all processes after the page (KiB): on $(cut -d' ' -f4 "$WORK/on-warm.times" | spread);" \
    "off $(cut -d' ' -f4 "$WORK/off-warm.times" | spread)"
paste -d' ' <(cut -d' ' -f4 "$WORK/on-warm.times") <(cut -d' ' -f4 "$WORK/off-warm.times") |
    awk '{print $1 - $2}' >"$WORK/memory.diff"
echo "   on - off (KiB): $(spread <"$WORK/memory.diff")"
