#!/usr/bin/env bash
# The Windows installer, made afresh by CPack from the build and run under Wine in the
# prefix that WINEPREFIX names: a 64-bit program with a licence page (Zefra's GPL)
# that, silently, puts zefra.exe and zefra-config.exe in Program Files\Zefra with the
# licence and the third-party notices beside them, the Start-menu entry under the
# window's title, and an entry among the installed programs with its publisher,
# version and size, and whose uninstaller takes them away again.
#   installer_test.sh CPACK CPACK_CONFIG WINE_RUN
set -u
CPACK=$1
CONFIG=$2
WINE_RUN=$3
LICENSE=$(dirname "$0")/../../../LICENSE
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
gone_all() { for f in "$@"; do gone "$f" || return 1; done; }
runs() { sh "$WINE_RUN" "$@" >"$WORK/run.log" 2>&1 || { cat "$WORK/run.log"; return 1; }; }
# Windows' line ends aside, the file is Zefra's LICENSE.
is_licence() { tr -d '\r' <"$1" | cmp -s - "$LICENSE"; }
# A value of the installed program's uninstall entry, as Windows' list shows it.
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zefra'
entry() { # name
    sh "$WINE_RUN" reg query "$UNINSTALL_KEY" /v "$1" 2>/dev/null | tr -d '\r' |
        awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
names_runtimes() {
    grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$1" && grep -q "winpthreads" "$1"
}
entry_gone() { ! sh "$WINE_RUN" reg query "$UNINSTALL_KEY" >/dev/null 2>&1; }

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
# A silent install shows no page, so the script that makensis built from is read.
page=$(sed -n 's/^ *!insertmacro MUI_PAGE_LICENSE "\(.*\)"\r*$/\1/p' "$WORK"/out/_CPack_Packages/*/NSIS/project.nsi)
check "it has a licence page, which shows Zefra's licence" is_licence "$page"
VERSION=$(basename "$SETUP" .exe)
VERSION=${VERSION#zefra-setup-}

DIR="$WINEPREFIX/drive_c/Program Files/Zefra"
MENU="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Zefra"
sh "$WINE_RUN" "$SETUP" /S
check "it installs zefra.exe in Program Files\\Zefra" test -f "$DIR/zefra.exe"
check "and zefra-config.exe, which runs" runs "$DIR/zefra-config.exe" --help
check "the Start menu names it as the window is titled" test -f "$MENU/Zefra1.0-免费无广告.lnk"
check "with the uninstaller" test -f "$DIR/Uninstall.exe"
check "Zefra's licence beside the programs" is_licence "$DIR/LICENSE.txt"
check "and the third-party notices, the GCC runtime's and winpthreads' among them" \
    names_runtimes "$DIR/THIRD-PARTY-NOTICES.txt"
check "the installed programs' list names the publisher" \
    test "$(entry Publisher)" = "The Zefra developers"
check "and the version" test "$(entry DisplayVersion)" = "$VERSION"
# In whole KiB: the installed files' bytes, divided and rounded down.
size=$(entry EstimatedSize)
bytes=$(find "$DIR" -type f -printf '%s\n' | awk '{ n += $1 } END { print n }')
check "and the installed folder's size ($((size)) KiB)" test $((size)) -eq $((bytes / 1024))

# The uninstaller runs from a copy of itself, and Wine returns when the first one ends.
sh "$WINE_RUN" "$DIR/Uninstall.exe" /S
check "the uninstaller takes the programs away" wait_for 30 gone "$DIR/zefra.exe"
check "and the Start-menu entry" wait_for 30 gone "$MENU/Zefra1.0-免费无广告.lnk"
check "the licence and the notices" wait_for 30 gone_all "$DIR/LICENSE.txt" "$DIR/THIRD-PARTY-NOTICES.txt"
check "and the entry among the installed programs" wait_for 30 entry_gone
[ "$FAILURES" -eq 0 ]
