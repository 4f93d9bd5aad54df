#!/usr/bin/env bash
# A home address holding an apostrophe is shown as that address and runs nothing: put
# into the script unescaped, this one would fetch /injected.
source "$(dirname "$0")/lib.sh"
cp "$(dirname "$0")"/fixtures/*.html "$WORK/"
start_display || exit 1
start_server "http://127.0.0.1:18080/server.html" \
    "http://127.0.0.1:18080/home.html?q=it'+fetch('/injected')+'" || exit 1
start_zefra
check "the home page is requested with its apostrophe" wait_for 30 requested "GET /home.html?q=it%27+fetch(%27/injected%27)+%27"
sleep 2
check "the address ran no script" bash -c "! grep -q '^GET /injected' '$WORK/requests.log'"

# SIGTERM ends the program as closing the window does.
kill -TERM "$ZEFRA_PID"
check "SIGTERM ends zefra" wait_for 15 bash -c "! kill -0 $ZEFRA_PID 2>/dev/null"
wait "$ZEFRA_PID"
check "with exit code 0" test $? -eq 0
check "the shutdown routine ran once" test "$(grep -c 'zefra: shutting down' "$WORK/zefra.log")" -eq 1
finish
