#!/usr/bin/env bash
# The package's own example, convert.vbs, run as its README says on the generated clip: the file
# it makes must be H.264 640x360 with AAC, the whole 3 s.
. "$(dirname "$0")/scenario_lib.sh"
pkg=$(package_dir)
out=$WORK/from-example.mp4
rm -f "$out"
log=$(cd "$pkg" && wine_in cscript //nologo convert.vbs "$(winpath "$WORK/clip.mp4")" \
    "$(winpath "$out")" 2>&1 | tr -d '\r') && status=0 || status=$?
echo "$log"
[ "$status" -eq 0 ] || fail "convert.vbs exited with $status"
grep -q '^done: ' <<<"$log" || fail "convert.vbs did not reach its end"
[ "$(ffprobe_value "$out" stream=codec_name v:0)" = h264 ] || fail "$out: the video is not H.264"
[ "$(ffprobe_value "$out" stream=width v:0)x$(ffprobe_value "$out" stream=height v:0)" = 640x360 ] ||
    fail "$out: the picture is not 640x360"
[ "$(ffprobe_value "$out" stream=codec_name a:0)" = aac ] || fail "$out: the audio is not AAC"
duration=$(ffprobe_value "$out" format=duration a:0)
awk -v d="$duration" 'BEGIN { exit !(d > 2.8 && d < 3.3) }' || fail "$out lasts $duration s, not 3"
echo "convert.vbs: $out h264 640x360, aac, $duration s"
