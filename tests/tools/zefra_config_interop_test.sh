#!/usr/bin/env bash
# The Windows build of zefra-config against the Linux one: a payload made by either
# decrypts with the other, and `serve` under Wine answers a Linux client.
#   zefra_config_interop_test.sh LINUX_TOOL WINDOWS_COMMAND...
# (WINDOWS_COMMAND: an emulator and zefra-config.exe)
set -u
linux=$1
shift
windows=("$@")
win() { "${windows[@]}" "$@"; }
work=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../support/checks.sh"

printf 'server={http://a/}\r\nzhuye={http://b/}\r\n' > "$work/expected"
"$linux" make --server http://a/ --home http://b/ | win decrypt > "$work/out"
check "a payload made on Linux decrypts on Windows" cmp -s "$work/out" "$work/expected"
win make --server http://a/ --home http://b/ | "$linux" decrypt > "$work/out"
check "a payload made on Windows decrypts on Linux" cmp -s "$work/out" "$work/expected"
# Both make the same bytes: the cipher has no randomness, so any difference is a fault.
check "both make the same payload" \
    cmp -s <("$linux" make --server http://a/ --home http://b/) <(win make --server http://a/ --home http://b/)

# GBK text from UTF-8 arguments, and a pass phrase of one's own, agree across the two.
"$linux" make --server 'http://a/中文' --home http://b/ --pass-phrase 口令 > "$work/linux.bin"
win make --server 'http://a/中文' --home http://b/ --pass-phrase 口令 > "$work/windows.bin"
check "Chinese addresses and pass phrases give the same payload" cmp -s "$work/linux.bin" "$work/windows.bin"
win decrypt --pass-phrase 口令 < "$work/linux.bin" > "$work/out"
check "and decrypt to the GBK text" \
    grep -qa $'server={http://a/\xd6\xd0\xce\xc4}' "$work/out"

# serve under Wine, asked by the Linux side over loopback.
mkdir "$work/root"
printf '<p>home</p>\n' > "$work/root/home.html"
# Started directly, not through win(): $! must be the emulator's own process (wine-run.sh
# execs into Wine), which ends the Windows program when it is stopped; a function's
# subshell would be stopped alone and leave the server running.
"${windows[@]}" serve --port 0 --root "$work/root" --server http://a/ --home http://b/ \
    > "$work/serve.out" 2>&1 &
server=$!
deadline=$((SECONDS + 60))
until grep -q '^listening on http://' "$work/serve.out" || [ $SECONDS -ge $deadline ]; do
    sleep 0.2
done
url=$(grep -o 'http://[0-9.:]*' "$work/serve.out" | head -n 1)
check "serve says where it listens" test -n "$url"
curl -sf "$url/config.asp" -o "$work/served.bin"
check "serve on Windows hands out the payload the Linux tool decrypts" \
    cmp -s <("$linux" decrypt < "$work/served.bin") "$work/expected"
check "serve gives files from --root" cmp -s <(curl -sf "$url/home.html") "$work/root/home.html"
check "serve answers a missing file with 404" \
    test "$(curl -s -o /dev/null -w '%{http_code}' "$url/none.html")" = 404

checks_done
