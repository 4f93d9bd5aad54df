#!/usr/bin/env bash
# The Debian package as a user gets it: apt-get installs it with its dependencies, its
# files land in the system's places, and the installed zefra, started by its desktop
# entry's command, fetches its configuration and shows the home page of the demo
# servers (the installed zefra-config serves; zefra-demo comes from the build in
# ZEFRA_BIN). The package is removed again at the end. Installs system-wide, so it
# needs root or sudo, and is run by CI (.ci/run), not by ctest.
#   installed_package_test.sh build/zefra_VERSION_ARCH.deb
set -u
deb=$(realpath "${1:?usage: installed_package_test.sh PACKAGE.deb}")
source "$(dirname "$0")/lib.sh"
demo_bin=$BIN
app_id=io.zefra.Zefra

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}
installed() { dpkg-query -W -f='${Status}' zefra 2>/dev/null | grep -q "install ok installed"; }
# The package comes off even when the test stops early.
trap 'cleanup; installed && as_root apt-get purge -y -q zefra >/dev/null 2>&1' EXIT

installs() {
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$WORK/apt.log" 2>&1 ||
        { cat "$WORK/apt.log" >&2; return 1; }
    installed && [ "$(dpkg-query -W -f='${Version}' zefra)" = "$(dpkg-deb -f "$deb" Version)" ]
}
check "apt-get installs the package" installs

holds_desktop_install() {
    local f
    for f in /usr/bin/zefra /usr/bin/zefra-config \
        /usr/share/applications/$app_id.desktop /usr/share/metainfo/$app_id.metainfo.xml \
        /usr/share/icons/hicolor/scalable/apps/$app_id.svg; do
        { dpkg -L zefra | grep -qx "$f" && [ -s "$f" ]; } || { echo "missing: $f" >&2; return 1; }
    done
    for size in 16 32 48 64 128 256; do
        f=/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png
        dpkg -L zefra | grep -qx "$f" || { echo "missing: $f" >&2; return 1; }
        [ "$(identify -format '%m %wx%h' "$f")" = "PNG ${size}x$size" ] || { echo "not a ${size}px PNG: $f" >&2; return 1; }
    done
}
check "the package holds the programs, the desktop entry, the icons and the metainfo" holds_desktop_install

# What a launcher runs: the entry's command looked up on PATH, and its icon by name.
entry=/usr/share/applications/$app_id.desktop
command=$(sed -n 's/^Exec=//p' "$entry")
check "the desktop entry's command is the installed zefra" test "$(command -v "$command")" = /usr/bin/zefra
check "the desktop entry names the installed icon" test "$(sed -n 's/^Icon=//p' "$entry")" = "$app_id"

# The helpers of lib.sh start "$BIN/zefra", "$BIN/zefra-config" and "$BIN/zefra-demo".
mkdir "$WORK/bin"
ln -s "$(command -v "$command")" "$WORK/bin/zefra"
ln -s /usr/bin/zefra-config "$WORK/bin/zefra-config"
ln -s "$demo_bin/zefra-demo" "$WORK/bin/zefra-demo"
BIN=$WORK/bin

start_display || exit 1
start_server "http://127.0.0.1:18080/server.html" "http://127.0.0.1:18080/home.html" "$SITE" || exit 1
start_demo || exit 1
start_zefra
runs_installed() { [ "$(readlink "/proc/$ZEFRA_PID/exe")" = /usr/bin/zefra ]; }
check "the program running is /usr/bin/zefra" wait_for 10 runs_installed

# The configuration, then the server page it names, then the home page inside it.
requested_in_order() {
    awk -v a="GET $1 " -v b="GET $2 " -v c="GET $3 " '
        index($0, a) && !x { x = NR } index($0, b) && !y { y = NR } index($0, c) && !z { z = NR }
        END { exit !(x && y && z && x < y && y < z) }' "$WORK/requests.log" 2>/dev/null
}
check "it fetches the configuration, then the server page, then the home page" \
    wait_for 30 requested_in_order /config.asp /server.html /home.html
has_main_window() { window_titled "Zefra1.0-免费无广告" >/dev/null; }
check "its window carries its title" wait_for 10 has_main_window
main=$(window_titled "Zefra1.0-免费无广告")
read -r X Y <<<"$(window_origin "$main")"
# The demo home page's own background, inside the browser area.
shows_home_page() { [ "$(pixel_at $((X + 600)) $((Y + 300)))" = "#F4F7FB" ]; }
check "the home page fills the browser" wait_for 10 shows_home_page

timeout 5 xdotool windowactivate --sync "$main" 2>/dev/null
xdotool key alt+F4
check "closing the window ends zefra with exit code 0" ended_with 15 0

removes() {
    as_root apt-get purge -y -q zefra >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log" >&2; return 1; }
    ! installed && [ ! -e /usr/bin/zefra ] && [ ! -e "$entry" ]
}
check "apt-get removes the package" removes
finish
