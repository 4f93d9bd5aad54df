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

"$tool" keygen -o "$work/key" > "$work/public"
check "keygen prints the public key as 64 hex digits" grep -qxE '[0-9a-f]{64}' "$work/public"
check "the key file holds 64 hex digits, for its owner alone" \
    test "$(grep -cxE '[0-9a-f]{64}' "$work/key")" -eq 1 -a "$(stat -c %a "$work/key")" = 600
cp "$work/key" "$work/key.before"
"$tool" keygen -o "$work/key" > "$work/out" 2> "$work/err"
check "keygen never replaces a file" test $? -ne 0 -a ! -s "$work/out"
check "the key stays as it was" cmp -s "$work/key" "$work/key.before"
"$tool" keygen -o "$work/key2" > /dev/null
check "every key is new" bash -c "! cmp -s '$work/key' '$work/key2'"

"$tool" make --server http://a/ --home http://b/ --sign-key "$work/key" | "$tool" decrypt > "$work/signed"
check "make --sign-key puts the signature entry, 128 hex digits, in front" \
    grep -qaxE $'sign=\\{[0-9a-f]{128}\\}\r' <(head -n 1 "$work/signed")
check "the configuration text follows it unchanged" cmp -s <(tail -n +2 "$work/signed") "$work/expected"
printf 'not a key\n' > "$work/bad-key"
for key in "$work/bad-key" "$work/no-such-key"; do
    "$tool" make --server http://a/ --home http://b/ --sign-key "$key" > "$work/out" 2> "$work/err"
    status=$?
    check "make refuses the key file ${key##*/} in one line" \
        test $status -ne 0 -a ! -s "$work/out" -a "$(wc -l < "$work/err")" -eq 1
done

for command in encrypt decrypt make; do
    check "$command --help" bash -c "'$tool' $command --help | grep -q -- --pass-phrase"
done
for command in make serve; do
    check "$command --help names --sign-key" bash -c "'$tool' $command --help | grep -q -- --sign-key"
done

"$tool" > /dev/null 2>&1
check "no command is an error" test $? -ne 0

echo "$failures failed"
test $failures -eq 0
