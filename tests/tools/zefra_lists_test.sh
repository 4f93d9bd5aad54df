#!/usr/bin/env bash
# zefra-lists as the build uses it: the rules that both engines apply, in the list's
# order under its header lines, a report of what was dropped and why, and a refusal of a
# list beyond the limits.
#   zefra_lists_test.sh ZEFRA_LISTS FIXTURE
set -u
tool=$1
fixture=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() { # description, command...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

"$tool" "$fixture" -o "$work/out.txt" --report "$work/report.txt" --source "the fixture" >"$work/stdout"
check "a list converts" test $? -eq 0
expected='! Title: Sample list
! Version: 7
! Licence: https://list.example/licence
! Source: the fixture
! Converted for Zefra: 3 of 8 rules kept
||ads.example^
@@||ads.example/ok^$script
##.ad-banner'
check "the kept rules under the list's header" test "$(cat "$work/out.txt")" = "$expected"
check "the report counts each reason" grep -q "8 rules, 3 kept (2 for requests, 1 for hiding), 1 dropped: regular expression, 2 dropped: script or procedural rule, 1 dropped: option no engine applies alike, 1 dropped: malformed" "$work/report.txt"
check "and names what it dropped" grep -qF "dropped (script or procedural rule): example.org##+js(nowebrtc)" "$work/report.txt"

seq 1 150001 | sed 's/.*/||a&.test^/' >"$work/large.txt"
"$tool" "$work/large.txt" -o "$work/large-out.txt" 2>"$work/stderr"
check "a list of too many rules is refused" test $? -eq 1
check "with a word" grep -q "holds more than 150000 rules" "$work/stderr"
check "and nothing written" test ! -e "$work/large-out.txt"
"$tool" "$work/missing.txt" -o "$work/x.txt" 2>/dev/null
check "an unreadable list is refused" test $? -eq 1
[ "$failures" -eq 0 ]
