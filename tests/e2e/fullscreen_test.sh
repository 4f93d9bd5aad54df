#!/usr/bin/env bash
# Full screen as a user meets it: the player's own button fills the screen with the page,
# the group box goes, and Escape (or F11) brings the window back exactly as it was.
source "$(dirname "$0")/lib.sh"
start_demo_zefra || { echo "FAILED: start"; exit 1; }

size_of() { xwininfo -id "$MAIN" | awk '/^  Width:/ {w = $2} /^  Height:/ {h = $2} END {print w "x" h}'; }
screen_size() { xdpyinfo | awk '/dimensions:/ {print $2}'; }
is_full_screen() { [ "$(size_of)" = "$(screen_size)" ]; }
is_size() { [ "$(size_of)" = "$1" ]; }
# The link box is white where the design puts it (the group box at 10, 440).
link_box_shown() {
    read -r X Y <<<"$(window_origin "$MAIN")"
    [ "$(pixel_at $((X + 10 + 11 + 300)) $((Y + 440 + 19 + 17)))" = "#FFFFFF" ]
}
# In full screen the layout rule would put the link box at the bottom, centred: if the
# group box were shown, that whole row would be white.
link_box_row_white() {
    local width height x white=0
    read -r width height <<<"$(screen_size | tr x ' ')"
    local left=$(((width - 872) / 2 + 11)) top=$((height - 130 + 1 + 5 + 19 + 17))
    for x in $(seq $((left + 20)) 60 $((left + 600))); do
        [ "$(pixel_at "$x" "$top")" = "#FFFFFF" ] && white=$((white + 1))
    done
    [ $white -ge 10 ]
}
group_box_hidden() { ! link_box_row_white; }
# The page reaches the screen's bottom edge (the player's black letterbox).
page_at_bottom_edge() {
    local width height
    read -r width height <<<"$(screen_size | tr x ' ')"
    [ "$(pixel_at $((width / 2)) $((height - 3)))" = "#000000" ]
}

type_link "http://127.0.0.1:18081/media/sample.mp4"
click_play
check "the video plays" wait_for 30 demo_requested "GET /event?state=playing"
before=$(size_of)
check "the window opens in its design layout" link_box_shown

# The player's button sits at 8, 8 inside the page, which starts at 1, 1.
click_at $((1 + 8 + 32)) $((1 + 8 + 14))
check "the page is allowed full screen" wait_for 10 demo_requested "GET /event?state=fullscreen"
check "the window fills the screen" wait_for 10 is_full_screen
check "the page fills the screen" wait_for 10 page_at_bottom_edge
check "the group box is not shown" group_box_hidden
[ -n "${E2E_SCREENSHOTS:-}" ] && screenshot "$E2E_SCREENSHOTS/fullscreen.png"

xdotool key Escape
check "Escape leaves the page's full screen" wait_for 10 demo_requested "GET /event?state=windowed"
check "the window comes back to its size" wait_for 10 is_size "$before"
check "and to the design layout" wait_for 10 link_box_shown

# F11 makes the page as a whole fill the screen, and F11 again brings the window back.
xdotool key F11
check "F11 fills the screen" wait_for 10 is_full_screen
check "the group box is hidden then too" group_box_hidden
xdotool key F11
check "F11 again restores the window" wait_for 10 is_size "$before"
check "and its layout" wait_for 10 link_box_shown

finish
