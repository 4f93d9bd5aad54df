#!/usr/bin/env bash
# Play as a user does it: type the sample link, press 播放, and the video plays inside
# the window (the player page reports "playing" to the service).
source "$(dirname "$0")/lib.sh"
start_demo_zefra || { echo "FAILED: start"; exit 1; }

type_link "http://127.0.0.1:18081/media/sample.mp4"
click_play
check "the parse service gets the link" wait_for 20 demo_requested "18081 GET /?u=http%3A%2F%2F127%2E0%2E0%2E1%3A18081%2Fmedia%2Fsample%2Emp4"
check "the player page is shown" wait_for 20 demo_requested "GET /player.html?src="
check "the video plays" wait_for 30 demo_requested "GET /event?state=playing"
# Inside the browser the player page is black beside the video, not the home page.
black_beside_video() { [ "$(pixel_at $((X + 5)) $((Y + 300)))" = "#000000" ]; }
check "the player fills the browser" wait_for 10 black_beside_video
sleep 1
screenshot "$WORK/playing.png"
[ -n "${E2E_SCREENSHOTS:-}" ] && cp "$WORK/playing.png" "$E2E_SCREENSHOTS/"

# Enter in the link box presses Play too: the WebM sample.
type_link "http://127.0.0.1:18081/media/sample.webm"
xdotool key Return
check "Enter plays the WebM sample" wait_for 30 demo_requested "GET /event?state=playing&src=http%3A%2F%2F127.0.0.1%3A18081%2Fmedia%2Fsample.webm"

# An HLS playlist, through hls.js served by the demo site, in mode 4 (拖动版).
click_mode 4
type_link "http://127.0.0.1:18081/media/hls/sample.m3u8"
click_play
check "mode 4 asks its own endpoint" wait_for 20 demo_requested "18083 GET /?u=http%3A%2F%2F127%2E0%2E0%2E1%3A18081%2Fmedia%2Fhls%2Fsample%2Em3u8"
check "the HLS playlist plays" wait_for 30 demo_requested "GET /event?state=playing&src=http%3A%2F%2F127.0.0.1%3A18081%2Fmedia%2Fhls%2Fsample.m3u8"
finish
