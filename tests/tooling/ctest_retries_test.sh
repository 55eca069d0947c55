#!/usr/bin/env bash
# The retry runner of the Windows suite on a project of tests that fail their first tries: what
# passes on a retry is listed with its try, and the run fails when a test fails every try or when
# more than two tests needed a retry.
#   ctest_retries_test.sh RUNNER FIXTURE_DIR WORK_DIR
set -euo pipefail
runner=$1 fixture=$2 work=$3
rm -rf "$work"
mkdir -p "$work/counters"
cmake -S "$fixture" -B "$work/build" -DCOUNTER_DIR="$work/counters" >/dev/null

failures=0
# expect STATUS SELECTION LINE...: the runner over the tests SELECTION names ends with STATUS and
# its summary (the lines after "needed a retry") are exactly the LINEs.
expect() {
    local want=$1 selection=$2 status=0 output summary
    shift 2
    rm -f "$work"/counters/*
    output=$("$runner" "$work/build" 4 -R "$selection" 2>&1) || status=$?
    summary=$(sed -n '/needed a retry/,$p' <<<"$output" | sed '1d')
    if [ "$status" -ne "$want" ] || [ "$summary" != "$(printf '%s\n' "$@")" ]; then
        echo "FAIL: -R '$selection' ended $status (expected $want) with"$'\n'"$summary" >&2
        failures=$((failures + 1))
    fi
}

expect 0 '^steady' ""
expect 0 '^(steady|fails1\.a)' "  fails1.a/0  # GetParam() = 1: passed on try 2"
expect 0 '^(steady|fails1\.a|fails2\.b)' \
    "  fails1.a/0  # GetParam() = 1: passed on try 2" \
    "  fails2.b/0  # GetParam() = 2: passed on try 3"
expect 1 '^(steady|fails3\.a)' \
    "  fails3.a/0  # GetParam() = 3: failed all 3 tries" "1 test(s) failed all 3 tries"
expect 1 '^(fails1|fails2\.a)' \
    "  fails1.a/0  # GetParam() = 1: passed on try 2" \
    "  fails1.b/0  # GetParam() = 1: passed on try 2" \
    "  fails2.a/0  # GetParam() = 2: passed on try 3" \
    "3 tests needed a retry, more than the 2 allowed"

[ "$failures" -eq 0 ] || exit 1
echo "retries: listed, and the rules hold"
