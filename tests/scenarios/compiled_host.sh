#!/usr/bin/env bash
# A compiled host, run from the unpacked package's folder as an application beside it would be:
# early_bound (CoCreateInstance and the vtables) or late_bound (LoadRegTypeLib, GetIDsOfNames,
# Invoke). It converts the clip, tags it and captures a frame; the files are checked here with
# ffprobe.
#   compiled_hosts.sh early_bound|late_bound
. "$(dirname "$0")/scenario_lib.sh"
: "${SCENARIO_HOSTS:?SCENARIO_HOSTS must name the directory of the host programs}"
pkg=$(package_dir)
host=$1
out=$WORK/from-$host.mp4 frame=$WORK/frame-$host.jpg
rm -f "$out" "$frame"
cp "$SCENARIO_HOSTS/scenario_${host}_host.exe" "$pkg/"
log=$(cd "$pkg" && wine_in "$pkg/scenario_${host}_host.exe" "$(winpath "$WORK/clip.mp4")" \
    "$(winpath "$out")" "$(winpath "$frame")" 2>&1 | tr -d '\r') && status=0 || status=$?
rm -f "$pkg/scenario_${host}_host.exe"
echo "$log"
[ "$status" -eq 0 ] || fail "${host}_host exited with $status"
grep -qx OK <<<"$log" || fail "${host}_host did not reach its end"
[ "$(ffprobe_value "$out" stream=codec_name v:0)" = h264 ] || fail "$out: the video is not H.264"
[ "$(ffprobe_value "$out" stream=codec_name a:0)" = aac ] || fail "$out: the audio is not AAC"
duration=$(ffprobe_value "$out" format=duration a:0)
awk -v d="$duration" 'BEGIN { exit !(d > 2.8 && d < 3.3) }' || fail "$out lasts $duration s, not 3"
title=$(ffprobe_value "$out" format_tags=title a:0)
expected=$([ $host = early_bound ] && echo "Early bound title" || echo "Late bound title")
[ "$title" = "$expected" ] || fail "$out: title '$title', the host set '$expected'"
[ "$(ffprobe_value "$frame" stream=width v:0)x$(ffprobe_value "$frame" stream=height v:0)" = 320x240 ] ||
    fail "$frame is no 320x240 picture"
if [ $host = early_bound ]; then
    artist=$(ffprobe_value "$out" format_tags=artist a:0)
    [ "$artist" = "Early bound artist" ] || fail "$out: artist '$artist'"
fi
echo "$host: $out h264/aac $duration s, title '$title'; $frame 320x240"
