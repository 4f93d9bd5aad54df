#!/usr/bin/env bash
# Runs a test program on a display of its own (Xvfb with openbox).
ZEFRA_BIN=${ZEFRA_BIN:-unused}
source "$(dirname "$0")/lib.sh"
start_display || exit 1
mkdir -p "$WORK/home"
HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/data" XDG_CACHE_HOME="$WORK/home/cache" "$@"
