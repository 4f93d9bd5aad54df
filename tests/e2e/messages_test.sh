#!/usr/bin/env bash
# What the user is told: the service's error texts (as sent in mode 1, decoded from
# UTF-8 in mode 2), an empty link, the upload notice and the default browser, and a
# download button that does nothing.
source "$(dirname "$0")/lib.sh"
# The desktop's default browser, for this test: a handler that records the address.
use_test_browser
start_demo_zefra || { echo "FAILED: start"; exit 1; }
error_text="解析失败：这不是视频链接，请输入以 http:// 或 https:// 开头的视频地址"

type_link "not a link"
click_play
check "mode 1 shows the service's text" expect_message "$error_text"

click_mode 2
type_link "still not a link"
click_play
check "mode 2 shows it decoded from UTF-8" expect_message "$error_text"
check "mode 2 asked the endpoint of modes 2 and 3" demo_requested "18082 GET /?u=still%20not%20a%20link"

before=$(wc -l <"$WORK/demo.log")
type_link ""
click_play
check "an empty link is refused" expect_message "对不起，请输入内容"
check "and nothing is sent" test "$(wc -l <"$WORK/demo.log")" -eq "$before"

click_upload
check "BT上传 shows its notice" expect_message "打开网站后.尽量使用360或者谷歌浏览器！点BT上传后 得到BT加密字符，然后使用软件播放"
check "then opens the upload website in the default browser" wait_for 10 grep -qx "http://127.0.0.1:18080" "$WORK/opened.txt"

messages=$(grep -c "zefra: message:" "$WORK/zefra.log")
click_download
sleep 1
check "下载 cannot be clicked" test "$(grep -c "zefra: message:" "$WORK/zefra.log")" -eq "$messages"
check "and sends nothing" test "$(wc -l <"$WORK/demo.log")" -eq "$before"
finish
