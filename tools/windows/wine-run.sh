#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of the build's own; the Windows build uses it as
# its cross-compiling emulator, so test discovery and ctest come through here.
#   wine-run.sh PREFIX [PROGRAM [ARGUMENTS...]]
# The prefix (32-bit) is made on first use; without a program that is all it does. Wine's own diagnostics stay off unless WINEDEBUG is
# set; non-ASCII arguments need a UTF-8 locale.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko: nothing here needs them, and their installers would ask on a display.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
case "${LC_ALL:-${LANG:-C}}" in
    *UTF-8* | *utf8*) ;;
    *) export LANG=C.UTF-8 LC_ALL=C.UTF-8 ;;
esac

if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$(dirname "$prefix")"
    # Test programs started side by side make the prefix once.
    exec 9>"$prefix.lock"
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
        wineboot -i >/dev/null 2>&1 || true
        wineserver -w
        [ -f "$prefix/system.reg" ] || { echo "wine-run: could not make $prefix" >&2; exit 1; }
    fi
    exec 9>&-
fi

[ $# -gt 0 ] || exit 0

# GoogleTest's list of tests comes with the CRLF line ends of Windows' text mode, which test
# discovery would keep in the names.
for arg in "$@"; do
    if [ "$arg" = --gtest_list_tests ]; then
        set -o pipefail
        wine "$@" | tr -d '\r'
        exit "${PIPESTATUS[0]}"
    fi
done
exec wine "$@"
