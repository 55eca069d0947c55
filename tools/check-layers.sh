#!/usr/bin/env bash
# tools/check-layers.sh [ROOT]: every include between the folders of src/ goes down the layers
# listed below, so that no folder reaches one above it and no two folders include each other.
# A folder's own files may include each other; a subfolder listed here is a layer of its own,
# one not listed belongs to its parent's. The programs in tools/ include their own files and
# what `programs` allows them. Fails with the offending includes.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# Lowest first. Folders on one line share a height and may not include each other.
layers=(
    "muravel"  # include/muravel: the public contract
    "platform"
    "platform/common"
    "platform/posix platform/win32"
    "com"
    "logging"
    "logging/bridge"
    "media"
    "process"
    "contract"
    "road_seam"
    "formats"
    "conversion"
    "audio/ape"  # the codec: below every road, and it includes nothing of ours
    "audio/wav_stage"
    "audio/mp3 audio/ape_road audio/ape_input"
    "gpu"
    "gpu/transcoder"
    "converter"
    "module"
    "host"
)
# Folders that include nothing of ours but themselves.
standalone=(audio/ape)
# What a program in tools/ may include besides its own files: the public contract and what the
# host library offers (src/host/program_support.h brings the platform services it needs).
programs=(muravel host)

declare -A height
for i in "${!layers[@]}"; do
    for folder in ${layers[$i]}; do height[$folder]=$i; done
done

# The layer of a folder path under src/ (or include/).
layer_of() {
    local folder=$1
    while [ -n "$folder" ] && [ -z "${height[$folder]+set}" ]; do
        [[ $folder == */* ]] && folder=${folder%/*} || folder=
    done
    echo "$folder"
}

failures=0
report() {
    echo "$1" >&2
    failures=$((failures + 1))
}

while IFS= read -r -d '' file; do
    relative=${file#"$root"/src/}
    from=$(layer_of "$(dirname "$relative")")
    if [ -z "$from" ]; then
        report "src/$relative: its folder is in no layer (tools/check-layers.sh lists them)"
        continue
    fi
    while IFS= read -r line; do
        included=${line#*\"}
        included=${included%%\"*}
        if [[ $included != */* || $included == *..* ]]; then
            report "src/$relative: \"$included\" is not named from src/ or include/"
            continue
        fi
        to=$(layer_of "$(dirname "$included")")
        [ -n "$to" ] || { report "src/$relative: \"$included\" is in no layer"; continue; }
        [ "$to" = "$from" ] && continue
        for alone in "${standalone[@]}"; do
            [ "$from" = "$alone" ] && report "src/$relative: $from stands alone, yet includes \"$included\""
        done
        if [ "${height[$to]}" -ge "${height[$from]}" ]; then
            report "src/$relative: $from includes \"$included\" of $to, which is not below it"
        fi
    done < <(grep -E '^\s*#\s*include\s+"' "$file" || true)
done < <(find "$root/src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

while IFS= read -r -d '' file; do
    relative=${file#"$root"/}
    while IFS= read -r line; do
        included=${line#*\"}
        included=${included%%\"*}
        [[ $included == */* ]] || continue  # the program's own file
        allowed=
        for prefix in "${programs[@]}"; do [[ $included == "$prefix"/* ]] && allowed=yes; done
        [ -n "$allowed" ] ||
            report "$relative: \"$included\" is neither the contract's nor the host library's"
    done < <(grep -E '^\s*#\s*include\s+"' "$file" || true)
done < <(find "$root/tools" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null | sort -z)

if [ "$failures" -gt 0 ]; then
    echo "check-layers: $failures include(s) against the layers (docs/architecture.md)" >&2
    exit 1
fi
echo "check-layers: every include between src/ folders goes down; the programs use the contract and the host library"
