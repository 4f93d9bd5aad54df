# The frame of a command-line test: `check` for each expectation, `checks_done` as the
# script's last command (it prints the count and gives the script's exit status).
failures=0
check() { # description, then a command that must succeed
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
checks_done() {
    echo "$failures failed"
    test "$failures" -eq 0
}
