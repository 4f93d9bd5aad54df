#!/usr/bin/env bash
# What a user meets first on the command line: --help, --version, a wrong word, and a
# start where there is no display.
#   command_line_test.sh ZEFRA ZEFRA_CONFIG VERSION
set -u
zefra=$1
config=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../support/checks.sh"
# Runs a command and records its exit status, standard output and standard error.
run() { "$@" > "$work/out" 2> "$work/err"; status=$?; }
lines() { wc -l < "$1"; }

run "$zefra" --version
check "zefra --version prints the build's version" \
    test $status -eq 0 -a "$(cat "$work/out")" = "zefra $version" -a ! -s "$work/err"
run "$config" --version
check "zefra-config --version prints the same version" \
    test $status -eq 0 -a "$(cat "$work/out")" = "zefra-config $version"
for word in --help -h; do
    run "$zefra" $word
    check "zefra $word tells the usage and the options" \
        bash -c "test $status -eq 0 && grep -q '^Usage: zefra' '$work/out' && grep -q -- --version '$work/out'"
done
for word in --bogus http://a/; do
    run "$zefra" $word
    check "zefra $word fails with exit code 2 and one line" \
        test $status -eq 2 -a ! -s "$work/out" -a "$(lines "$work/err")" -eq 1
done
run env -u DISPLAY -u WAYLAND_DISPLAY "$zefra"
check "without a display zefra says so in one line, naming the variable, and fails" \
    bash -c "test $status -eq 1 && test $(lines "$work/err") -eq 1 && grep -q DISPLAY '$work/err'"

checks_done
