#!/usr/bin/env bash
# zefra-config as an operator uses it: pipes, exit codes and messages.
#   zefra_config_test.sh COMMAND...    (the tool, or an emulator and the tool)
# With ZEFRA_CONFIG_CANNOT_SIGN=1 the build must refuse every signing command instead.
set -u
tool=("$@")
zc() { "${tool[@]}" "$@"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../support/checks.sh"

printf 'server={http://a/}\r\nzhuye={http://b/}\r\n' > "$work/expected"
zc make --server http://a/ --home http://b/ | zc decrypt > "$work/config"
check "make | decrypt prints the configuration text" cmp -s "$work/config" "$work/expected"

printf 'hello\n' | zc encrypt > "$work/p.bin"
check "encrypt pads to a multiple of 8" test "$(stat -c %s "$work/p.bin")" -eq 16
check "decrypt gives the bytes back" test "$(zc decrypt < "$work/p.bin")" == "hello"

# Every byte value, line ends and the DOS end-of-file mark included, passes unchanged.
printf "$(printf '\\%03o' $(seq 0 255))" > "$work/all-bytes"
zc encrypt < "$work/all-bytes" | zc decrypt > "$work/out"
check "every byte value round-trips through the standard streams" cmp -s "$work/out" "$work/all-bytes"

printf 'hello' | zc encrypt --pass-phrase other > "$work/q.bin"
check "a pass phrase of one's own round-trips" \
    test "$(zc decrypt --pass-phrase other < "$work/q.bin")" == "hello"

zc decrypt < "$work/q.bin" > "$work/out" 2> "$work/err"
status=$?
check "a wrong pass phrase fails" test $status -ne 0
check "a failed decrypt writes nothing to standard output" test ! -s "$work/out"
check "a failed decrypt says so in one line" test "$(wc -l < "$work/err")" -eq 1

head -c 255 /dev/zero | zc decrypt > "$work/out" 2> "$work/err"
check "255 zero bytes are no payload" test $? -ne 0 -a ! -s "$work/out"

printf '' | zc encrypt > "$work/out" 2> "$work/err"
check "empty input cannot be encrypted" test $? -ne 0 -a ! -s "$work/out"

zc make --server 'http://a/}' --home http://b/ > "$work/out" 2> "$work/err"
check "an address holding } is refused" test $? -ne 0 -a ! -s "$work/out"

zc make --server http://a/ --home http://b/ -o "$work/c.bin"
zc decrypt < "$work/c.bin" > "$work/config"
check "make -o writes the payload file" cmp -s "$work/config" "$work/expected"

if [ "${ZEFRA_CONFIG_CANNOT_SIGN:-0}" = 1 ]; then
    zc keygen -o "$work/key" > "$work/out" 2> "$work/err"
    check "keygen says in one line that this build cannot sign" \
        test $? -ne 0 -a ! -e "$work/key" -a "$(wc -l < "$work/err")" -eq 1
    printf '%064d\n' 0 > "$work/key"
    zc make --server http://a/ --home http://b/ --sign-key "$work/key" > "$work/out" 2> "$work/err"
    check "make --sign-key is refused, not left unsigned" test $? -ne 0 -a ! -s "$work/out"
else
    zc keygen -o "$work/key" > "$work/public"
    check "keygen prints the public key as 64 hex digits" grep -qxE '[0-9a-f]{64}' "$work/public"
    check "the key file holds 64 hex digits, for its owner alone" \
        test "$(grep -cxE '[0-9a-f]{64}' "$work/key")" -eq 1 -a "$(stat -c %a "$work/key")" = 600
    cp "$work/key" "$work/key.before"
    zc keygen -o "$work/key" > "$work/out" 2> "$work/err"
    check "keygen never replaces a file" test $? -ne 0 -a ! -s "$work/out"
    check "the key stays as it was" cmp -s "$work/key" "$work/key.before"
    zc keygen -o "$work/key2" > /dev/null
    check "every key is new" bash -c "! cmp -s '$work/key' '$work/key2'"

    zc make --server http://a/ --home http://b/ --sign-key "$work/key" | zc decrypt > "$work/signed"
    check "make --sign-key puts the signature entry, 128 hex digits, in front" \
        grep -qaxE $'sign=\\{[0-9a-f]{128}\\}\r' <(head -n 1 "$work/signed")
    check "the configuration text follows it unchanged" cmp -s <(tail -n +2 "$work/signed") "$work/expected"
    printf 'not a key\n' > "$work/bad-key"
    for key in "$work/bad-key" "$work/no-such-key"; do
        zc make --server http://a/ --home http://b/ --sign-key "$key" > "$work/out" 2> "$work/err"
        status=$?
        check "make refuses the key file ${key##*/} in one line" \
            test $status -ne 0 -a ! -s "$work/out" -a "$(wc -l < "$work/err")" -eq 1
    done
fi

for command in encrypt decrypt make; do
    zc $command --help > "$work/help"
    check "$command --help" grep -q -- --pass-phrase "$work/help"
done
for command in make serve; do
    zc $command --help > "$work/help"
    check "$command --help names --sign-key" grep -q -- --sign-key "$work/help"
done

zc > /dev/null 2>&1
check "no command is an error" test $? -ne 0

checks_done
