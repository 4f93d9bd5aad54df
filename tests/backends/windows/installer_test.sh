#!/usr/bin/env bash
# The Windows installer, made afresh by CPack from the build and run under Wine in the
# prefix that WINEPREFIX names: a 64-bit program that, silently, puts zefra.exe and
# zefra-config.exe in Program Files\Zefra and the Start-menu entry under the window's
# title, and whose uninstaller takes them away again.
#   installer_test.sh CPACK CPACK_CONFIG WINE_RUN
set -u
CPACK=$1
CONFIG=$2
WINE_RUN=$3
: "${WINEPREFIX:?set WINEPREFIX to a Wine prefix for this test}"
export WINEDEBUG=-all
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
check() { # description, command...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        FAILURES=$((FAILURES + 1))
    fi
}
wait_for() { # seconds, command...
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.2
    done
}
gone() { [ ! -e "$1" ]; }
runs() { sh "$WINE_RUN" "$@" >"$WORK/run.log" 2>&1 || { cat "$WORK/run.log"; return 1; }; }

command -v makensis >/dev/null || { echo "no makensis (nsis): run scripts/install-deps.sh"; exit 1; }
if ! "$CPACK" --config "$CONFIG" -B "$WORK/out" >"$WORK/cpack.log" 2>&1; then
    cat "$WORK/cpack.log"
    exit 1
fi
SETUP=$(ls "$WORK"/out/zefra-setup-*.exe 2>/dev/null)
[ -f "$SETUP" ] || { echo "no zefra-setup-<version>.exe"; cat "$WORK/cpack.log"; exit 1; }

# The PE header: where it starts (at 0x3C), its machine and its optional header's magic.
pe=$(od -An -tu4 -j 60 -N4 "$SETUP" | tr -d ' ')
machine=$(od -An -tx2 -j $((pe + 4)) -N2 "$SETUP" | tr -d ' ')
magic=$(od -An -tx2 -j $((pe + 24)) -N2 "$SETUP" | tr -d ' ')
check "the installer is a PE32+ program for x86-64" test "$machine/$magic" = "8664/020b"

DIR="$WINEPREFIX/drive_c/Program Files/Zefra"
MENU="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Zefra"
sh "$WINE_RUN" "$SETUP" /S
check "it installs zefra.exe in Program Files\\Zefra" test -f "$DIR/zefra.exe"
check "and zefra-config.exe, which runs" runs "$DIR/zefra-config.exe" --help
check "the Start menu names it as the window is titled" test -f "$MENU/Zefra1.0-免费无广告.lnk"
check "with the uninstaller" test -f "$DIR/Uninstall.exe"

# The uninstaller runs from a copy of itself, and Wine returns when the first one ends.
sh "$WINE_RUN" "$DIR/Uninstall.exe" /S
check "the uninstaller takes the programs away" wait_for 30 gone "$DIR/zefra.exe"
check "and the Start-menu entry" wait_for 30 gone "$MENU/Zefra1.0-免费无广告.lnk"
[ "$FAILURES" -eq 0 ]
