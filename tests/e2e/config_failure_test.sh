#!/usr/bin/env bash
# With no configuration server the user is told so in a message box, and once it is
# dismissed zefra ends with exit code 1.
source "$(dirname "$0")/lib.sh"
start_display || exit 1
start_zefra
check "the message box says so, and Enter dismisses it" expect_message "连接服务器失败！请稍后在试！"
check "then zefra ends with exit code 1" ended_with 15 1
check "the shutdown routine ran once" test "$(grep -c 'zefra: shutting down' "$WORK/zefra.log")" -eq 1
finish
