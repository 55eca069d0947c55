#!/usr/bin/env bash
# The recipe's licence and relocation steps, run as a cold build runs them: from the directory
# where every source package was just unpacked, against tarballs shaped like Debian's.
#   cold_build_steps_test.sh STEPS_SCRIPT WORK_DIR
set -euo pipefail
steps=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
log() { echo "[steps] $*" >&2; }

# shellcheck source=/dev/null
source "$steps"

# make_source NAME VERSION COMPRESSION FILE...: NAME-VERSION/ with each FILE (its text names it),
# a README and a licence-named file one level down that must not be taken, packed as Debian's
# NAME_VERSION.orig.tar.COMPRESSION beside a signature that must be ignored; the tree stays
# unpacked in the current directory, as apt-get source leaves it.
make_source() {
    local name=$1 version=$2 compression=$3 file
    shift 3
    local top=$name-$version
    mkdir -p "$top/doc"
    for file in "$@"; do echo "$name $file" >"$top/$file"; done
    echo "$name readme" >"$top/README"
    echo "$name nested" >"$top/doc/COPYING"
    tar -caf "${name}_$version.orig.tar.$compression" "$top"
    echo "signature" >"${name}_$version.orig.tar.$compression.asc"
}

sources=$work/sources
mkdir -p "$sources"
cd "$sources"
make_source ffmpeg 5.1.6 xz LICENSE.md COPYING.GPLv2 COPYING.LGPLv2.1 COPYING.GPLv3
make_source x264 0.164.3095+gitbaee400 gz COPYING
make_source lame 3.100 gz COPYING LICENSE
make_source libogg 1.3.5 gz COPYING
make_source libvorbis 1.3.7 xz COPYING
make_source libvpx 1.12.0 gz LICENSE PATENTS
echo "zlib licence" >"$work/zlib-copyright"

# expect_tree DIR LINE...: DIR holds exactly these files (path: text).
expect_tree() {
    local dir=$1 actual expected
    shift
    actual=$(cd "$dir" && find . -type f | sort | while read -r f; do echo "${f#./}: $(paste -sd' ' "$f")"; done)
    expected=$(printf '%s\n' "$@" | sort)
    [ "$actual" = "$expected" ] ||
        fail "$dir holds"$'\n'"$actual"$'\n'"expected"$'\n'"$expected"
}

# The licences, from the directory full of unpacked sources.
dest=$work/licenses
if ZLIB_COPYRIGHT=$work/zlib-copyright install_licences "$sources" "$dest"; then
    expect_tree "$dest" \
        "ffmpeg/LICENSE.md: ffmpeg LICENSE.md" "ffmpeg/COPYING.GPLv2: ffmpeg COPYING.GPLv2" \
        "ffmpeg/COPYING.GPLv3: ffmpeg COPYING.GPLv3" \
        "ffmpeg/COPYING.LGPLv2.1: ffmpeg COPYING.LGPLv2.1" "x264/COPYING: x264 COPYING" \
        "lame/COPYING: lame COPYING" "lame/LICENSE: lame LICENSE" \
        "libogg/COPYING: libogg COPYING" "libvorbis/COPYING: libvorbis COPYING" \
        "libvpx/LICENSE: libvpx LICENSE" "libvpx/PATENTS: libvpx PATENTS" \
        "zlib/copyright: zlib licence"
else
    fail "install_licences failed among unpacked sources"
fi

# A source whose licence is gone fails the step rather than shipping the package without it.
broken=$work/broken
mkdir -p "$broken"
cp "$sources"/*.orig.tar.* "$broken/"
(cd "$work" && mkdir -p vpx && cd vpx && make_source libvpx 1.12.0 gz LICENSE &&
    cp libvpx_1.12.0.orig.tar.gz "$broken/")
if ZLIB_COPYRIGHT=$work/zlib-copyright install_licences "$broken" "$work/broken-licenses" 2>/dev/null; then
    fail "install_licences succeeded without libvpx's PATENTS"
fi
# So does a missing tarball.
rm "$broken"/x264_*
if ZLIB_COPYRIGHT=$work/zlib-copyright install_licences "$broken" "$work/broken-licenses" 2>/dev/null; then
    fail "install_licences succeeded without x264's tarball"
fi

# The staged tree's .pc files name the final prefix; libtool archives are gone, the rest stays.
stage=$work/tree.partial
mkdir -p "$stage/lib/pkgconfig"
printf 'prefix=%s\nlibdir=%s/lib\n' "$stage" "$stage" >"$stage/lib/pkgconfig/libavcodec.pc"
echo "libdir='$stage/lib'" >"$stage/lib/libmp3lame.la"
echo "archive" >"$stage/lib/libmp3lame.a"
relocate_stage "$stage" "$work/tree"
expect_tree "$stage" "lib/libmp3lame.a: archive" \
    "lib/pkgconfig/libavcodec.pc: prefix=$work/tree libdir=$work/tree/lib"

[ "$failures" -eq 0 ] || exit 1
echo "cold build steps: licences and relocation as expected"
