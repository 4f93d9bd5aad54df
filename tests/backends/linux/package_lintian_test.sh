#!/usr/bin/env bash
# The Debian package, made afresh by CPack from the build, as Debian's package checker
# sees it: lintian fails on any error or warning. A tag that the package overrides on
# purpose is overridden in the package itself (/usr/share/lintian/overrides/zefra),
# with its reason, so that this test and CI's run over build/zefra_*.deb agree.
#   package_lintian_test.sh CPACK CPACK_CONFIG
set -u
CPACK=$1
CONFIG=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

command -v lintian >/dev/null || { echo "no lintian: run scripts/install-deps.sh"; exit 1; }
if ! "$CPACK" --config "$CONFIG" -B "$WORK" >"$WORK/cpack.log" 2>&1; then
    cat "$WORK/cpack.log"
    exit 1
fi
deb=$(ls "$WORK"/zefra_*.deb 2>/dev/null)
[ -f "$deb" ] || { echo "no zefra_<version>_<arch>.deb"; cat "$WORK/cpack.log"; exit 1; }
lintian --fail-on error,warning --info "$deb"
