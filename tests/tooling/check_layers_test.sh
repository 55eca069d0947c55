#!/usr/bin/env bash
# The include-layer check on small trees: a tree whose includes all go down passes, and each
# kind of wrong include fails it with the file's name.
set -euo pipefail
check=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
failed=0

# make_tree DIR: a tree of three layers whose includes all go down.
make_tree() {
    mkdir -p "$1/src/platform/posix" "$1/src/conversion" "$1/src/converter" "$1/src/audio/ape"
    echo '#include "platform/files.h"' >"$1/src/platform/posix/files.cpp"
    printf '#include "conversion/tool_run.h"\n#include "platform/files.h"\n' \
        >"$1/src/conversion/tool_run.cpp"
    echo '#include "conversion/tool_run.h"' >"$1/src/converter/save.cpp"
    echo '#include "audio/ape/decoder.h"' >"$1/src/audio/ape/decoder.cpp"
    mkdir -p "$1/tools/muravel"
    printf '#include "host/activation.h"\n#include "muravel/enums.h"\n#include "names.h"\n' \
        >"$1/tools/muravel/main.cpp"
}

# expect CASE STATUS PATTERN: the check over $work/CASE ends with STATUS and says PATTERN.
expect() {
    local status=0 output
    output=$("$check" "$work/$1" 2>&1) || status=$?
    if [ "$status" -ne "$2" ] || ! grep -q -- "$3" <<<"$output"; then
        echo "FAIL $1: status $status, expected $2 and \"$3\"; said:"
        echo "$output"
        failed=1
    fi
}

make_tree "$work/down"
expect down 0 "goes down"

make_tree "$work/up"
echo '#include "converter/video_converter.h"' >>"$work/up/src/conversion/tool_run.cpp"
expect up 1 'src/conversion/tool_run.cpp: conversion includes "converter/video_converter.h"'

make_tree "$work/sideways"
echo '#include "platform/win32/handles.h"' >>"$work/sideways/src/platform/posix/files.cpp"
expect sideways 1 "platform/posix includes \"platform/win32/handles.h\" of platform/win32"

make_tree "$work/alone"
echo '#include "platform/files.h"' >>"$work/alone/src/audio/ape/decoder.cpp"
expect alone 1 "audio/ape stands alone"

make_tree "$work/relative"
echo '#include "../platform/files.h"' >>"$work/relative/src/converter/save.cpp"
expect relative 1 '"../platform/files.h" is not named from src/'

make_tree "$work/unlisted"
mkdir -p "$work/unlisted/src/newfolder"
echo '#include "platform/files.h"' >"$work/unlisted/src/newfolder/x.cpp"
expect unlisted 1 "src/newfolder/x.cpp: its folder is in no layer"

make_tree "$work/program"
echo '#include "platform/files.h"' >>"$work/program/tools/muravel/main.cpp"
expect program 1 'tools/muravel/main.cpp: "platform/files.h" is neither'

exit $failed
