#!/usr/bin/env bash
# zefra-config as an operator uses it: pipes, exit codes and messages.
set -u
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() { # description, then a command that must succeed
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

printf 'server={http://a/}\r\nzhuye={http://b/}\r\n' > "$work/expected"
"$tool" make --server http://a/ --home http://b/ | "$tool" decrypt > "$work/config"
check "make | decrypt prints the configuration text" cmp -s "$work/config" "$work/expected"

printf 'hello\n' | "$tool" encrypt > "$work/p.bin"
check "encrypt pads to a multiple of 8" test "$(stat -c %s "$work/p.bin")" -eq 16
check "decrypt gives the bytes back" test "$("$tool" decrypt < "$work/p.bin")" == "hello"

printf 'hello' | "$tool" encrypt --pass-phrase other > "$work/q.bin"
check "a pass phrase of one's own round-trips" \
    test "$("$tool" decrypt --pass-phrase other < "$work/q.bin")" == "hello"

"$tool" decrypt < "$work/q.bin" > "$work/out" 2> "$work/err"
status=$?
check "a wrong pass phrase fails" test $status -ne 0
check "a failed decrypt writes nothing to standard output" test ! -s "$work/out"
check "a failed decrypt says so in one line" test "$(wc -l < "$work/err")" -eq 1

head -c 255 /dev/zero | "$tool" decrypt > "$work/out" 2> "$work/err"
check "255 zero bytes are no payload" test $? -ne 0 -a ! -s "$work/out"

printf '' | "$tool" encrypt > "$work/out" 2> "$work/err"
check "empty input cannot be encrypted" test $? -ne 0 -a ! -s "$work/out"

"$tool" make --server 'http://a/}' --home http://b/ > "$work/out" 2> "$work/err"
check "an address holding } is refused" test $? -ne 0 -a ! -s "$work/out"

"$tool" make --server http://a/ --home http://b/ -o "$work/c.bin"
"$tool" decrypt < "$work/c.bin" > "$work/config"
check "make -o writes the payload file" cmp -s "$work/config" "$work/expected"

for command in encrypt decrypt make; do
    check "$command --help" bash -c "'$tool' $command --help | grep -q -- --pass-phrase"
done

"$tool" > /dev/null 2>&1
check "no command is an error" test $? -ne 0

echo "$failures failed"
test $failures -eq 0
