#!/usr/bin/env bash
# tools/check-sources.sh BUILD_DIR: the sources' formatting and static checks.
#   clang-format 14 (the root's .clang-format) over every tracked *.h and *.cpp, --dry-run --Werror;
#   clang-tidy 14 (the root's .clang-tidy) over the translation units of src/ and tools/ that
#   BUILD_DIR/compile_commands.json lists (a CMake build, built: some headers are generated).
# Fails when either finds anything; ends with a one-line summary.
#
# MURAVEL_JOBS: clang-tidy runs at once (nproc). MURAVEL_TIDY_CACHE: where clean clang-tidy results
# are kept, so that a run checks again only what changed (default
# ${XDG_CACHE_HOME:-$HOME/.cache}/muravel/clang-tidy). A result's key: clang-tidy's version and
# arguments, the .clang-tidy files, the unit's compile command, and the path and contents of the
# unit and of every file it included, as clang's dependency list from the run that checked it names
# them. Paths inside the checkout and the build directory count relative to them, so that another
# clone of the same sources finds the same results. Only clean results are kept: a unit with a
# finding, or whose check failed, is checked afresh every time.
set -euo pipefail
set -f  # no globbing anywhere: every name here comes from git, the build or the user

fail() {
    echo "check-sources: $*" >&2
    exit 2
}
[ $# -eq 1 ] || fail "usage: $0 BUILD_DIR"
start=$SECONDS

ROOT=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd -P)
BUILD=$(cd -- "$1" 2>/dev/null && pwd -P) || fail "no build directory '$1'"
DB="$BUILD/compile_commands.json"
[ -f "$DB" ] || fail "no $DB (configure and build with CMake first)"
[ -f "$ROOT/.clang-tidy" ] || fail "no $ROOT/.clang-tidy"
jobs=${MURAVEL_JOBS:-$(nproc 2>/dev/null || echo 2)}
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || fail "MURAVEL_JOBS must be a positive number, not '$jobs'"
cache=${MURAVEL_TIDY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/muravel/clang-tidy}

# The tool of version 14, under its versioned name or its plain one.
tool14() {
    local name
    for name in "$1-14" "$1"; do
        if command -v "$name" >/dev/null && "$name" --version | grep -q 'version 14\.'; then
            echo "$name"
            return 0
        fi
    done
    fail "$1 14 not found (Debian: apt-get install $1-14)"
}
FORMAT=$(tool14 clang-format)
TIDY=$(tool14 clang-tidy)

tmp=$(mktemp -d)
trap 'rm -rf -- "$tmp"' EXIT
# The dependency file's name goes through -Wp, which splits at commas.
[[ "$tmp" != *,* ]] || fail "the temporary directory's name has a comma: $tmp"

# --- clang-format -------------------------------------------------------------------------------
mapfile -d '' -t sources < <(git -C "$ROOT" ls-files -z -- '*.h' '*.cpp')
[ ${#sources[@]} -gt 0 ] || fail "git lists no *.h or *.cpp in $ROOT"
format_status=0
(cd -- "$ROOT" && printf '%s\0' "${sources[@]}" |
    xargs -0 -n 32 -P "$jobs" "$FORMAT" --dry-run --Werror --) 2>"$tmp/format.txt" ||
    format_status=$?
mapfile -t unformatted < <(sed -nE \
    's/^(.*):[0-9]+:[0-9]+: (error|warning): .*\[-Wclang-format-violations\]$/\1/p' \
    "$tmp/format.txt" | sort -u)
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "== clang-format: ${#unformatted[@]} file(s) not formatted (./run format fixes them):"
    printf '  %s\n' "${unformatted[@]}"
elif [ "$format_status" -ne 0 ]; then
    echo "== clang-format failed:"
    cat -- "$tmp/format.txt"
    unformatted=("(clang-format failed)")
fi

# --- clang-tidy: the units ----------------------------------------------------------------------
# The compile database as CMake writes it: one object per entry, one "key": value a line. A unit
# is one entry whose file is in src/ or tools/ (a file built twice, with different definitions, is
# two units); each gets a database of its own entry, so that each has its own dependency list.
mkdir -p -- "$tmp/db" "$tmp/out" "$tmp/state" "$tmp/key"
units=()
while IFS=$'\t' read -r -a lines; do
    file=${lines[0]}
    case "$file" in
        "$ROOT"/src/* | "$ROOT"/tools/*) ;;
        *) continue ;;
    esac
    [[ "$file" != *\\* ]] || fail "a source path with a JSON escape is not handled: $file"
    i=${#units[@]}
    units+=("$file")
    mkdir -- "$tmp/db/$i"
    printf '[\n{\n%s}\n]\n' "$(printf '%s\n' "${lines[@]:1}")" >"$tmp/db/$i/compile_commands.json"
done < <(awk '
    /^[ \t]*\{[ \t]*$/ { entry = ""; file = ""; next }
    /^[ \t]*\},?[ \t]*$/ { if (file != "") print file entry; next }
    {
        entry = entry "\t" $0
        line = $0
        sub(/^[ \t]+/, "", line)
        if (line ~ /^"file": "/) { file = line; sub(/^"file": "/, "", file); sub(/",?$/, "", file) }
    }' "$DB")
[ ${#units[@]} -gt 0 ] || fail "$DB lists no unit under $ROOT/src or $ROOT/tools"

tidy_args=(--quiet
    # The build's compiler is GCC: its warning flags are not all clang's, and compiler warnings are
    # the build's business (it has -Werror). Only the checks' findings and real errors count here.
    --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-error)

# Paths as keys: those in the build directory or the checkout relative to it (the build directory
# first, as it may be inside the checkout). ENVIRON, as awk -v would undo backslashes.
export CHECK_ROOT="$ROOT" CHECK_BUILD="$BUILD" CHECK_TMP="$tmp"
relative_paths='
    function replace(s, from, to,    out, at) {
        out = ""
        while ((at = index(s, from)) > 0) { out = out substr(s, 1, at - 1) to; s = substr(s, at + length(from)) }
        return out s
    }
    function relative(p) {
        if (index(p, ENVIRON["CHECK_BUILD"] "/") == 1) return "@BUILD@" substr(p, length(ENVIRON["CHECK_BUILD"]) + 1)
        if (index(p, ENVIRON["CHECK_ROOT"] "/") == 1) return "@ROOT@" substr(p, length(ENVIRON["CHECK_ROOT"]) + 1)
        return p
    }
    function real(p) {
        if (index(p, "@BUILD@/") == 1) return ENVIRON["CHECK_BUILD"] substr(p, 8)
        if (index(p, "@ROOT@/") == 1) return ENVIRON["CHECK_ROOT"] substr(p, 7)
        return p
    }'

global_key=$({
    "$TIDY" --version
    printf '%s\n' "${tidy_args[@]}"
    # Every configuration that clang-tidy can reach from a unit.
    (cd -- "$ROOT" && find .clang-tidy src tools -name .clang-tidy -type f -print0 | sort -z |
        xargs -0 sha256sum --)
} | sha256sum)
global_key=${global_key%% *}

# A unit's key: the global key, its database entry (which names its file) with the checkout's and
# the build directory's paths made relative, and its file's contents; one awk makes every unit's
# text, tmp/key/I (I is the name of the unit's database directory).
printf '%s\0' "${units[@]}" | xargs -0 sha256sum -- | cut -c1-64 >"$tmp/contents"
# shellcheck disable=SC2016 # an awk program: its $ are awk's
for i in "${!units[@]}"; do printf '%s\0' "$tmp/db/$i/compile_commands.json"; done |
    xargs -0 awk -v global="$global_key" "$relative_paths"'
        function finish() { if (out != "") { print contents[unit] >out; close(out) } }
        BEGIN { while ((getline line <(ENVIRON["CHECK_TMP"] "/contents")) > 0) contents[n++] = line }
        FNR == 1 {
            finish()
            k = split(FILENAME, segment, "/"); unit = segment[k - 1]
            out = ENVIRON["CHECK_TMP"] "/key/" unit
            print global >out
        }
        { print replace(replace($0, ENVIRON["CHECK_BUILD"], "@BUILD@"), ENVIRON["CHECK_ROOT"], "@ROOT@") >out }
        END { finish() }'
mapfile -t unit_keys < <(for i in "${!units[@]}"; do printf '%s\0' "$tmp/key/$i"; done |
    xargs -0 sha256sum -- | cut -c1-64)
[ ${#unit_keys[@]} -eq ${#units[@]} ] || fail "the units' keys could not be made"
printf '%s\n' "${unit_keys[@]}" >"$tmp/unit-keys"

# --- clang-tidy: the cache ----------------------------------------------------------------------
mkdir -p -- "$cache/deps" "$cache/results"

# A result's key text. Given sha256sum's output over some files' real paths and then lists of
# dependencies tmp/state/I.deps (relative paths), it writes for each list tmp/state/I.material:
# unit I's key, then each dependency's relative path with its hash ("-" for a file that is gone).
# shellcheck disable=SC2016 # an awk program: its $ are awk's
material="$relative_paths"'
    BEGIN { while ((getline line <(ENVIRON["CHECK_TMP"] "/unit-keys")) > 0) key[n++] = line }
    FILENAME == ARGV[1] { hash[substr($0, 67)] = substr($0, 1, 64); next }
    FNR == 1 {
        if (out != "") close(out)
        k = split(FILENAME, segment, "/"); unit = segment[k]; sub(/\.deps$/, "", unit)
        out = ENVIRON["CHECK_TMP"] "/state/" unit ".material"
        print key[unit] >out
    }
    { p = real($0); print $0 "\t" (p in hash ? hash[p] : "-") >out }'

# The units whose dependencies are known from a run before: each file among them hashed once,
# their results' keys made, and those found in the cache taken as clean.
known=()
for i in "${!units[@]}"; do
    if [ -s "$cache/deps/${unit_keys[$i]}" ]; then
        known+=("$i")
        cp -- "$cache/deps/${unit_keys[$i]}" "$tmp/state/$i.deps"
    fi
done
declare -A cached=()
if [ ${#known[@]} -gt 0 ]; then
    for i in "${known[@]}"; do cat -- "$tmp/state/$i.deps"; done | sort -u |
        awk "$relative_paths"'{ printf "%s%c", real($0), 0 }' |
        (xargs -0 sha256sum -- 2>/dev/null || true) >"$tmp/hashes"
    for i in "${known[@]}"; do printf '%s\0' "$tmp/state/$i.deps"; done |
        xargs -0 awk "$material" "$tmp/hashes"
    while read -r result material_file; do
        i=${material_file##*/}
        i=${i%.material}
        [ ! -f "$cache/results/$result" ] || cached[$i]=1
    done < <(for i in "${known[@]}"; do printf '%s\0' "$tmp/state/$i.material"; done |
        xargs -0 sha256sum --)
fi

# --- clang-tidy: the checks ---------------------------------------------------------------------
# check_unit I: units[I] by clang-tidy; leaves its status in tmp/state/I and its findings in
# tmp/out/I, and a clean result in the cache.
check_unit() {
    local i=$1 key=${unit_keys[$1]} status=0 result
    "$TIDY" "${tidy_args[@]}" -p "$tmp/db/$i" "--extra-arg=-Wp,-MD,$tmp/state/$i.d" \
        "${units[$i]}" >"$tmp/out/$i.raw" 2>&1 || status=$?
    grep -Ev '^[0-9]+ warnings?( and [0-9]+ errors?)? generated\.$' "$tmp/out/$i.raw" \
        >"$tmp/out/$i" || true
    if [ "$status" -eq 0 ] && [ ! -s "$tmp/out/$i" ] && [ -s "$tmp/state/$i.d" ]; then
        # The paths of the dependency file (make's escapes undone), relative where they can be.
        awk "$relative_paths"'{ text = text $0 "\n" }
            END {
                gsub(/\\\n/, " ", text)
                sub(/^[^:]*:[ \t]*/, "", text)
                gsub(/\\ /, "\001", text); gsub(/\\#/, "#", text); gsub(/\$\$/, "$", text)
                n = split(text, words, /[ \t\n]+/)
                for (k = 1; k <= n; k++)
                    if (words[k] != "") { gsub(/\001/, " ", words[k]); print relative(words[k]) }
            }' "$tmp/state/$i.d" >"$tmp/state/$i.deps"
        [ -s "$tmp/state/$i.deps" ] || return 0
        awk "$relative_paths"'{ printf "%s%c", real($0), 0 }' "$tmp/state/$i.deps" |
            (xargs -0 sha256sum -- 2>/dev/null || true) >"$tmp/state/$i.hashes"
        awk "$material" "$tmp/state/$i.hashes" "$tmp/state/$i.deps"
        result=$(sha256sum <"$tmp/state/$i.material" | cut -c1-64)
        # Renamed into place: a run beside this one sees a whole file or none. A cache that cannot
        # be written only costs the next run its time.
        (cp -- "$tmp/state/$i.deps" "$cache/deps/$key.$$.$i" &&
            mv -f -- "$cache/deps/$key.$$.$i" "$cache/deps/$key" &&
            cp -- "$tmp/state/$i.material" "$cache/results/$result.$$.$i" &&
            mv -f -- "$cache/results/$result.$$.$i" "$cache/results/$result") 2>/dev/null || true
    fi
    echo "$status" >"$tmp/state/$i"
}

running=0
for i in "${!units[@]}"; do
    if [ -n "${cached[$i]+set}" ]; then
        : >"$tmp/out/$i"
        echo 0 >"$tmp/state/$i"
        continue
    fi
    check_unit "$i" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait || true

# --- the verdict --------------------------------------------------------------------------------
failed=()
: >"$tmp/findings"
for i in "${!units[@]}"; do
    if [ ! -f "$tmp/state/$i" ]; then
        echo "check-sources: the check of ${units[$i]} did not finish" >"$tmp/out/$i"
        echo 1 >"$tmp/state/$i"
    fi
    read -r status <"$tmp/state/$i"
    if [ "$status" -ne 0 ] || [ -s "$tmp/out/$i" ]; then
        failed+=("$i")
        # A finding in a header shows in every unit that includes it: it is counted once.
        grep -E '(^|: )(warning|error): ' -- "$tmp/out/$i" >>"$tmp/findings" ||
            echo "${units[$i]}: clang-tidy ended with status $status" >>"$tmp/findings"
    fi
done
findings=$(sort -u -- "$tmp/findings" | wc -l)
if [ ${#failed[@]} -gt 0 ]; then
    echo "== clang-tidy: findings in ${#failed[@]} unit(s), each shown once:"
    # Each unit's output after a line "\001 UNIT"; a finding already shown, with the lines of
    # source and notes that follow it, is left out, and so is a unit with nothing new.
    for i in "${failed[@]}"; do
        printf '\001 %s\n' "${units[$i]#"$ROOT"/}"
        head -n 200 -- "$tmp/out/$i"
    done | awk '
        /^\001 / { unit = substr($0, 3); shown = 0; show = 1; next }
        /(^|: )(warning|error): / { show = !($0 in seen); seen[$0] = 1 }
        show { if (!shown) { print "-- " unit; shown = 1 } print }'
fi

echo "check-sources: clang-format ${#sources[@]} files (${#unformatted[@]} unformatted)," \
    "clang-tidy ${#units[@]} units (${#cached[@]} from cache), $findings findings," \
    "$((SECONDS - start)) s"
[ ${#unformatted[@]} -eq 0 ] && [ ${#failed[@]} -eq 0 ]
