#!/usr/bin/env bash
# Play latency: from the click on 播放 to the player page's first request at the demo
# server (the click is made by xdotool, whose own start-up, 10-20 ms, is included),
# less the parse service's own answer time (curl of the same parse request, in
# the same run). Usage: bench/linux/play_latency_bench.sh [runs] (build first).
ZEFRA_BIN=${ZEFRA_BIN:-$(cd "$(dirname "$0")/../.." && pwd)/build/bin}
source "$(dirname "$0")/../../tests/e2e/lib.sh"
RUNS=${1:-10}
start_demo_zefra || { echo "could not start"; exit 1; }
timestamp_of() { grep -F -- "$1" "$WORK/demo.log" | head -1 | cut -d' ' -f1; }

for i in $(seq "$RUNS"); do
    link="http://127.0.0.1:18081/media/sample.mp4?run=$i"
    type_link "$link"
    xdotool mousemove --sync $((X + 10 + 643 + 33)) $((Y + 440 + 16 + 19))
    clicked=$(date +%s%3N)
    xdotool click 1
    wait_for 20 demo_requested "GET /player.html?src=http%3A%2F%2F127.0.0.1%3A18081%2Fmedia%2Fsample.mp4%3Frun%3D$i " || { echo "run $i: no player request"; continue; }
    parse=$(timestamp_of "GET /?u=http%3A%2F%2F127%2E0%2E0%2E1%3A18081%2Fmedia%2Fsample%2Emp4%3Frun%3D$i ")
    player=$(timestamp_of "GET /player.html?src=http%3A%2F%2F127.0.0.1%3A18081%2Fmedia%2Fsample.mp4%3Frun%3D$i ")
    answer=$(curl -s -o /dev/null -w '%{time_total}' -H "Referer: http://127.0.0.1:18081/" \
        "http://127.0.0.1:18081/?u=http%3A%2F%2F127%2E0%2E0%2E1%3A18081%2Fmedia%2Fsample%2Emp4%3Frun%3D$i")
    answer_ms=$(awk "BEGIN {printf \"%.1f\", $answer * 1000}")
    echo "$((player - clicked)) $((parse - clicked)) $answer_ms" >>"$WORK/runs"
    sleep 7 # the sample (6 s) has ended: nothing plays while the next click is timed
done
total=$(cut -d' ' -f1 "$WORK/runs" | median)
to_request=$(cut -d' ' -f2 "$WORK/runs" | median)
curl_ms=$(cut -d' ' -f3 "$WORK/runs" | median)
echo "click to player page request, median of $(wc -l <"$WORK/runs"): ${total} ms (click to parse request ${to_request} ms); curl of the parse request ${curl_ms} ms"
echo "Zefra adds $(awk "BEGIN {printf \"%.1f\", $total - $curl_ms}") ms"
