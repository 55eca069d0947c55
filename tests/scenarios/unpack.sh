#!/usr/bin/env bash
# Scenario setup: the package unpacked into a fresh directory, a fresh Wine prefix, and the clip
# the scripts convert, made with the Linux ffmpeg: 3 s of 320x240 H.264 at 25 frames/s with AAC.
#   unpack.sh ZIP
. "$(dirname "$0")/scenario_lib.sh"
zip=$1
[ -f "$zip" ] || fail "no package $zip (the build makes it; ./run package windows)"
# The prefix's wineserver would hold files of the old one open.
[ -d "$PREFIX_DIR" ] && WINEPREFIX=$PREFIX_DIR wineserver -k 2>/dev/null || true
rm -rf "$SCENARIO_ROOT"
mkdir -p "$SCENARIO_ROOT/package" "$WORK"
unzip -q "$zip" -d "$SCENARIO_ROOT/package"
pkg=$(package_dir)
for f in Muravel.dll OrvServiceBridge.dll muravel.exe ffmpeg.exe ffprobe.exe lame.exe \
         README-windows.txt licenses/ffmpeg/COPYING.GPLv2 licenses/x264/COPYING \
         licenses/lame/COPYING licenses/zlib/copyright; do
    [ -s "$pkg/$f" ] || fail "the package lacks $f"
done
ls "$pkg"/avcodec-*.dll >/dev/null || fail "the package lacks FFmpeg's DLLs"
wine_in || fail "could not make the Wine prefix $PREFIX_DIR"
ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25:duration=3 \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=3 \
    -c:v libx264 -pix_fmt yuv420p -c:a aac -b:a 96k -shortest "$WORK/clip.mp4" ||
    fail "could not make the clip"
echo "unpacked $(basename "$pkg") into $SCENARIO_ROOT/package"
