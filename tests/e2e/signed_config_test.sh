#!/usr/bin/env bash
# A build that trusts the key of fixtures/config_signing.pub: an unsigned configuration
# is refused with a message and exit code 1, one signed with that key starts as usual.
source "$(dirname "$0")/lib.sh"
FIXTURES=$(cd "$(dirname "$0")/fixtures" && pwd)
cp "$FIXTURES"/*.html "$WORK/"
start_display || exit 1

start_server "http://127.0.0.1:18080/server.html" "http://127.0.0.1:18080/home.html" || exit 1
start_zefra
check "an unsigned configuration is refused in a message box" expect_message "配置签名无效！"
check "then zefra ends with exit code 1" ended_with 15 1
check "having gone nowhere" bash -c "! grep -qF 'GET /server.html' '$WORK/requests.log'"
stop_server

start_server "http://127.0.0.1:18080/server.html" "http://127.0.0.1:18080/home.html" "$WORK" \
    --sign-key "$FIXTURES/config_signing.key" || exit 1
start_zefra
check "a signed configuration takes the browser to the server page" \
    wait_for 20 requested "GET /server.html"
check "and shows the home page" wait_for 30 requested "GET /home.html"
check "without a message" bash -c "! grep -qF 'zefra: message:' '$WORK/zefra.log'"
check "zefra is still running" kill -0 "$ZEFRA_PID"
finish
