#!/usr/bin/env bash
# zefra.exe's command line under Wine, as a script and as a console meet it: --help and
# --version answer without opening the window, a wrong word fails with one line on
# standard error, and the words arrive whole from the wide command line. Needs a display
# (Wine's consoles have a screen only there).
#   command_line_test.sh VERSION ZEFRA_EXE CONSOLE_PARENT_EXE EMULATOR...
set -u
version=$1
zefra=$2
parent=$3
shift 3
emulator=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../../support/checks.sh"
# Runs zefra.exe with its output to pipes and records its exit status, standard output
# and standard error, with the carriage returns of Windows' text mode taken out.
run() {
    "${emulator[@]}" "$zefra" "$@" > "$work/raw-out" 2> "$work/raw-err"
    status=$?
    tr -d '\r' < "$work/raw-out" > "$work/out"
    tr -d '\r' < "$work/raw-err" > "$work/err"
}
# Runs zefra.exe as a console's child with no standard handles (see console_parent.cpp):
# the exit status, then the console's lines, in $work/console.
run_on_console() {
    "${emulator[@]}" "$parent" "$@" "Z:${zefra//\//\\}" "${words[@]}" > "$work/console"
}
lines() { wc -l < "$1"; }
# The words go through Wine's conversion of the Unix command line, which reads UTF-8
# only in a UTF-8 locale.
export LC_ALL=C.UTF-8
# The first program may make the Wine prefix, which wine-run.sh tells on standard error.
"${emulator[@]}" "$zefra" --version > /dev/null 2>&1

run --version
check "--version prints the build's version alone" \
    test $status -eq 0 -a "$(cat "$work/out")" = "zefra $version" -a ! -s "$work/err"
for word in --help -h; do
    run $word
    check "$word tells the usage and the options" \
        bash -c "test $status -eq 0 && grep -q '^Usage: zefra' '$work/out' &&
                 grep -q -- '--version' '$work/out' && test ! -s '$work/err'"
done
for word in --bogus http://a/ 播放; do
    run "$word"
    check "$word fails with exit code 2 and one line naming it" \
        bash -c "test $status -eq 2 && test ! -s '$work/out' && test $(lines "$work/err") -eq 1 &&
                 grep -qF -- ' $word ' '$work/err'"
done

# From a console, standard output and error go to the parent's console.
for start in "" --null-handles; do
    how=${start:-"the system's handles"}
    words=(--version)
    run_on_console $start
    check "on a console ($how) --version prints there" \
        bash -c "test \"\$(head -1 '$work/console')\" = 'exit 0' && grep -qx 'zefra $version' '$work/console'"
    words=(--bogus)
    run_on_console $start
    check "on a console ($how) a wrong word fails there" \
        bash -c "test \"\$(head -1 '$work/console')\" = 'exit 2' &&
                 grep -q '^zefra: unknown option --bogus' '$work/console'"
    words=(播放)
    run_on_console $start
    check "on a console ($how) Chinese words show as written" \
        bash -c "test \"\$(head -1 '$work/console')\" = 'exit 2' &&
                 grep -q '^zefra: unexpected argument 播放 ' '$work/console'"
done

checks_done
