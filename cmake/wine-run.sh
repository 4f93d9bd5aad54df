#!/bin/sh
# Runs one Windows program under Wine, for ctest, try_run and test discovery:
#   wine-run.sh PROGRAM.exe [ARGS...]
# Contract:
#  - The exit status is the program's own (Wine passes its low 8 bits through, and
#    a nonzero status never comes out as 0). A crash gives the low byte of the
#    exception code (5 for an access violation), with Wine's backtrace on stdout.
#  - The program's stdin, stdout and stderr are its caller's; Wine's own messages
#    are silenced (WINEDEBUG=-all unless the caller set WINEDEBUG).
#  - WINEPREFIX is honoured when set; otherwise a per-user prefix under
#    ${TMPDIR:-/tmp} is used, shared by every build tree (it takes about 700 MB
#    and 10 s to create). A missing prefix is created once, under a lock, with
#    Wine's chatter going to zefra-init.log inside it.
#  - Console programs need no X display.
#  - ZEFRA_WINE and ZEFRA_WINESERVER name the Wine commands (default: wine,
#    wineserver); ZEFRA_WINE_PERSIST is how many seconds a Wine session started
#    here outlives its last program (default: 5), so that a run of tests shares one.
set -eu

if [ "$#" -lt 1 ]; then
    echo "usage: $0 PROGRAM.exe [ARGS...]" >&2
    exit 2
fi

wine_cmd=${ZEFRA_WINE:-wine}
wineserver_cmd=${ZEFRA_WINESERVER:-wineserver}
# Debian's launcher also prints a hint about the 32-bit loader unless WINEDEBUG is -all.
: "${WINEDEBUG:=-all}"
: "${WINEPREFIX:=${TMPDIR:-/tmp}/zefra-wine-$(id -u)}"
export WINEDEBUG WINEPREFIX

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    # The lock and the log live inside the prefix, and the prefix must be ours, so
    # that nothing another user placed in a shared /tmp is written through.
    (umask 077 && mkdir -p "$WINEPREFIX")
    if [ ! -O "$WINEPREFIX" ]; then
        echo "wine-run.sh: $WINEPREFIX belongs to another user; set WINEPREFIX" >&2
        exit 1
    fi
    log="$WINEPREFIX/zefra-init.log"
    # ctest -jN may start several programs at once on a fresh prefix: one of them
    # builds it, the others wait for it.
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            echo "wine-run.sh: creating Wine prefix $WINEPREFIX (log: $log)" >&2
            # The registry files are written when the session ends, so wait for that:
            # it is what tells later callers that the prefix is complete.
            if ! { "$wine_cmd" wineboot -i && "$wineserver_cmd" -w; } >"$log" 2>&1 </dev/null; then
                echo "wine-run.sh: creating $WINEPREFIX failed; see $log" >&2
                exit 1
            fi
        fi
    ) 9>"$WINEPREFIX/zefra-init.lock"
fi

# The first program of a Wine session starts the wineserver and Wine's background
# services, and they keep that program's stdout and stderr open until the session
# ends. ctest, ninja and execute_process read a test's output to end-of-file, so
# each test would also wait out the session. Start the session here, detached from
# our output; wineserver fails harmlessly when one is already running.
if "$wineserver_cmd" -p"${ZEFRA_WINE_PERSIST:-5}" </dev/null >/dev/null 2>&1; then
    "$wine_cmd" cmd /c exit </dev/null >/dev/null 2>&1 || true
fi

exec "$wine_cmd" "$@"
