#!/usr/bin/env bash
# Play latency: from the input event inside the program (ZEFRA_TRACE's "play" line,
# written when the click on 播放 or Enter in the link box reaches the handler) to the
# player page's first request at the demo server, less the parse service's own answer
# time (curl of the same parse request, in the same run). Click and Enter alternate;
# each is measured with nothing playing and with the sample already playing.
#   bench/linux/play_latency_bench.sh [runs per case] (build first)
ZEFRA_BIN=${ZEFRA_BIN:-$(cd "$(dirname "$0")/../.." && pwd)/build/bin}
export ZEFRA_TRACE=1
source "$(dirname "$0")/../../tests/e2e/lib.sh"
RUNS=${1:-5}
start_demo_zefra || { echo "could not start"; exit 1; }
timestamp_of() { grep -F -- "$1" "$2" | head -1 | cut -d' ' -f1; }
encoded() { printf 'http%%3A%%2F%%2F127.0.0.1%%3A18081%%2Fmedia%%2Fsample.mp4%%3Frun%%3D%s' "$1"; }
parse_encoded() { printf 'http%%3A%%2F%%2F127%%2E0%%2E0%%2E1%%3A18081%%2Fmedia%%2Fsample%%2Emp4%%3Frun%%3D%s' "$1"; }

run=0
# measure WAY PLAYING: one play by WAY (click or enter) and its figures, in $WORK/WAY-PLAYING.
measure() {
    run=$((run + 1))
    type_link "http://127.0.0.1:18081/media/sample.mp4?run=$run"
    local traces_before
    traces_before=$(grep -c 'zefra: trace: .* play' "$WORK/zefra.log")
    if [ "$1" = click ]; then
        xdotool mousemove --sync $((X + 10 + 643 + 33)) $((Y + 440 + 16 + 19)) click 1
    else
        xdotool key Return
    fi
    wait_for 20 demo_requested "GET /player.html?src=$(encoded $run) " || { echo "run $run: no player request"; return; }
    local pressed parse player answer
    pressed=$(grep 'zefra: trace: .* play' "$WORK/zefra.log" | sed -n "$((traces_before + 1))p" | cut -d' ' -f3)
    player=$(timestamp_of "GET /player.html?src=$(encoded $run) " "$WORK/demo.log")
    parse=$(timestamp_of "GET /?u=$(parse_encoded $run) " "$WORK/demo.log")
    echo "$1 $2: parse request after $((parse - pressed)) ms, player page after $((player - pressed)) ms" >>"$WORK/steps"
    answer=$(curl -s -o /dev/null -w '%{time_total}' -H "Referer: http://127.0.0.1:18081/" \
        "http://127.0.0.1:18081/?u=$(parse_encoded $run)")
    awk "BEGIN {printf \"%.1f\\n\", $player - $pressed - $answer * 1000}" >>"$WORK/$1-$2"
    wait_for 20 demo_requested "GET /event?state=playing&src=$(encoded $run)&" ||
        wait_for 5 demo_requested "state=playing&src=$(encoded $run)"
}

for i in $(seq "$RUNS"); do
    for way in click enter; do
        sleep 7 # the sample (6 s) has ended: nothing plays
        measure "$way" idle
        measure "$way" playing # the previous run's video plays now
    done
done
[ -n "${BENCH_STEPS:-}" ] && cat "$WORK/steps" && grep "trace" "$WORK/zefra.log"
for way in click enter; do
    for state in idle playing; do
        echo "$way, $([ $state = idle ] && echo "nothing playing" || echo "the sample playing"): Zefra adds (ms) $(spread <"$WORK/$way-$state") beyond the parse service's answer"
    done
done
