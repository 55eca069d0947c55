#!/usr/bin/env bash
# Figures of the Windows package under Wine (not a test; nothing here is asserted):
#  1. late-bound Invoke against early-bound vtable calls (invoke_cost.exe, 100k calls of the
#     Duration property), nanoseconds per call and their ratio;
#  2. a conversion through the package's VBScript client (convert.vbs under cscript) against the
#     same ffmpeg.exe run directly with the command line the component gave it (read from the
#     running child), the median of 5 runs each, interleaved.
#   windows_bench.sh [BUILD_DIR]     (build-win by default; ./run build windows first)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build-win}" && pwd)
zip=$(ls "$build"/Muravel-*-win32.zip | head -n1)
work=$build/bench-windows
prefix=$work/wineprefix
wine_in() { "$root/tools/windows/wine-run.sh" "$prefix" "$@"; }
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
now() { date +%s.%N; }

[ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
rm -rf "$work"
mkdir -p "$work"
unzip -q "$zip" -d "$work"
pkg=$(ls -d "$work"/Muravel-*-win32)
wine_in regsvr32 /s "$(winpath "$pkg/Muravel.dll")"

i686-w64-mingw32-g++-posix -std=c++20 -O2 -static -I"$root/include" -I"$root/src" \
    "$root/bench/windows/invoke_cost.cpp" "$root/bench/windows/invoke_cost_early.cpp" \
    -lole32 -loleaut32 -luuid -o "$work/invoke_cost.exe"

clip=$work/clip.mp4
ffmpeg -v error -f lavfi -i testsrc=size=1280x720:rate=25:duration=20 \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=20 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$clip"

echo "== 1. late-bound Invoke against early-bound calls"
wine_in "$work/invoke_cost.exe" "$(winpath "$clip")" 100000 | tr -d '\r'

echo "== 2. convert.vbs against ffmpeg.exe directly (20 s of 1280x720, H.264 640x360 + AAC)"
# The first run through the script also reads the command line the component gave ffmpeg.exe
# for the conversion (after its -version probe).
vbs_run() {
    rm -f "$work/out-vbs.mp4"
    (cd "$pkg" && wine_in cscript //nologo convert.vbs "$(winpath "$clip")" \
        "$(winpath "$work/out-vbs.mp4")" >"$work/vbs.log" 2>&1) &
    local runner=$! pid
    if [ ! -s "$work/ffmpeg-args" ]; then
        while kill -0 $runner 2>/dev/null; do
            pid=$(pgrep -f 'ffmpeg\.exe .*-i' | head -n1 || true)
            if [ -n "$pid" ] && tr '\0' '\n' <"/proc/$pid/cmdline" >"$work/ffmpeg-args.tmp" 2>/dev/null &&
                grep -qx -- -i "$work/ffmpeg-args.tmp"; then
                mv "$work/ffmpeg-args.tmp" "$work/ffmpeg-args"
                break
            fi
            sleep 0.05
        done
    fi
    wait $runner
    grep -q '^done: ' "$work/vbs.log" || { cat "$work/vbs.log"; echo "convert.vbs failed" >&2; exit 1; }
}
direct_run() {
    local args=()
    mapfile -t args < <(tail -n +2 "$work/ffmpeg-args" | sed 's/\r$//' | grep -v '^$')
    # The same command, writing its own output file.
    args[-1]=$(winpath "$work/out-direct.mp4")
    rm -f "$work/out-direct.mp4"
    wine_in "$pkg/ffmpeg.exe" "${args[@]}" >"$work/direct.log" 2>&1 ||
        { tail -n 5 "$work/direct.log"; echo "ffmpeg.exe failed" >&2; exit 1; }
}
vbs_times=() direct_times=()
for round in 1 2 3 4 5; do
    t0=$(now); vbs_run; t1=$(now)
    [ -s "$work/ffmpeg-args" ] || { echo "could not read the component's ffmpeg.exe command line" >&2; exit 1; }
    direct_run; t2=$(now)
    vbs_times+=("$(echo "$t1 - $t0" | bc)")
    direct_times+=("$(echo "$t2 - $t1" | bc)")
    echo "  round $round: convert.vbs ${vbs_times[-1]} s, ffmpeg.exe ${direct_times[-1]} s"
done
median() { printf '%s\n' "$@" | sort -g | sed -n 3p; }
mv_=$(median "${vbs_times[@]}") md=$(median "${direct_times[@]}")
echo "  ffmpeg.exe arguments: $(tail -n +2 "$work/ffmpeg-args" | tr '\n' ' ')"
printf '  median of 5: convert.vbs %.2f s, ffmpeg.exe directly %.2f s, ratio %.3f\n' \
    "$mv_" "$md" "$(echo "$mv_ / $md" | bc -l)"
wine_in regsvr32 /u /s "$(winpath "$pkg/Muravel.dll")"
