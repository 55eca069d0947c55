# Sourced by every scenario driver. The scenarios share one directory, SCENARIO_ROOT (set by
# CTest): the unpacked package in package/, a Wine prefix of their own in wineprefix/ (the
# registrations there touch no other test's prefix), the generated clip and the outputs in work/.
set -euo pipefail
: "${SCENARIO_ROOT:?SCENARIO_ROOT must name the directory of the scenarios}"
: "${SCENARIO_SOURCE:?SCENARIO_SOURCE must name tests/scenarios}"
: "${SCENARIO_WINE_RUN:?SCENARIO_WINE_RUN must name tools/windows/wine-run.sh}"
PREFIX_DIR=$SCENARIO_ROOT/wineprefix
WORK=$SCENARIO_ROOT/work
CLSID='{2CB8D922-FCB6-4C3D-BF17-EA2FBD98C7D2}'
LIBID='{41CF46F3-3AF0-4566-B53A-C293E121D380}'

fail() { echo "SCENARIO FAILED: $*" >&2; exit 1; }

# The one folder of the unpacked zip (Muravel-<version>-win32).
package_dir() {
    local d
    d=$(find "$SCENARIO_ROOT/package" -mindepth 1 -maxdepth 1 -type d -name 'Muravel-*-win32' | head -n1)
    [ -n "$d" ] || fail "no unpacked package in $SCENARIO_ROOT/package (the unpack scenario runs first)"
    echo "$d"
}

# A Unix path as Windows programs under Wine see it (drive Z: is /), backslashes and all.
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

# wine_in [PROGRAM ARGS...]: runs under the scenarios' prefix.
wine_in() { "$SCENARIO_WINE_RUN" "$PREFIX_DIR" "$@"; }

# reg_query KEY [reg options...]: wine reg query, CR stripped; its status is reg's.
reg_query() {
    local key=$1; shift
    set -o pipefail
    wine_in reg query "$key" "$@" 2>/dev/null | tr -d '\r'
}

# ffprobe_value FILE ENTRIES STREAM: one value from the Linux ffprobe (the file as a user checks it).
ffprobe_value() {
    ffprobe -v error -select_streams "$3" -show_entries "$2" -of default=nw=1:nk=1 "$1" | head -n1
}
