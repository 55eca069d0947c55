#!/usr/bin/env bash
# Runs a build's CTest suite and gives each failed test more tries; a retry is still a finding.
# Every test that needed one is listed at the end, with the try it passed on; the run fails when a
# test fails every try or when more tests needed a retry than are allowed.
#   ctest-with-retries.sh BUILD_DIR JOBS [ctest selection...]
#   CTEST_TRIES        tries of a test in all (3)
#   CTEST_MAX_RETRIED  tests allowed to need a retry (2)
set -euo pipefail
build=$1 jobs=$2
shift 2
tries=${CTEST_TRIES:-3}
max_retried=${CTEST_MAX_RETRIED:-2}
failed_log=$build/Testing/Temporary/LastTestsFailed.log

# The names in ctest's list of the last run's failures ("NUMBER:NAME" lines).
failed_tests() { sed 's/^[0-9]*://' "$failed_log"; }
# contains WORD ITEM...: whether WORD is one of the ITEMs.
contains() {
    local word=$1 item
    shift
    for item in "$@"; do [ "$item" = "$word" ] && return 0; done
    return 1
}

run_ctest() { ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 "$@"; }

status=0
rm -f "$failed_log"
run_ctest "$@" || status=$?
if [ $status -eq 0 ]; then
    echo "== no test needed a retry =="
    exit 0
fi
[ -f "$failed_log" ] || { echo "ctest failed without failing a test (status $status)" >&2; exit 1; }

mapfile -t retried < <(failed_tests)
failing=("${retried[@]}")
declare -A passed_on=()
try=1
while [ ${#failing[@]} -gt 0 ] && [ "$try" -lt "$tries" ]; do
    try=$((try + 1))
    echo "== try $try of the ${#failing[@]} failed test(s) =="
    status=0
    run_ctest --rerun-failed || status=$?
    before=("${failing[@]}")
    failing=()
    [ $status -eq 0 ] || mapfile -t failing < <(failed_tests)
    for name in "${before[@]}"; do
        contains "$name" "${failing[@]}" || passed_on[$name]=$try
    done
done

echo "== ${#retried[@]} test(s) needed a retry =="
for name in "${retried[@]}"; do
    if [ -n "${passed_on[$name]:-}" ]; then
        echo "  $name: passed on try ${passed_on[$name]}"
    else
        echo "  $name: failed all $tries tries"
    fi
done
if [ ${#failing[@]} -gt 0 ]; then
    echo "${#failing[@]} test(s) failed all $tries tries" >&2
    exit 1
fi
if [ ${#retried[@]} -gt "$max_retried" ]; then
    echo "${#retried[@]} tests needed a retry, more than the $max_retried allowed" >&2
    exit 1
fi
