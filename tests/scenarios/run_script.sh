# Sourced by vbscript.sh and jscript.sh: run_script SCRIPT OUTPUT-NAME runs the script under
# cscript on the generated clip and checks the file it made as a user would, with ffprobe:
# H.264 320x240 and AAC, the 2 s the script asked for.
run_script() {
    local script=$1 out=$WORK/$2 log status
    rm -f "$out"
    log=$(wine_in cscript //nologo "$(winpath "$SCENARIO_SOURCE/$script")" \
        "$(winpath "$WORK/clip.mp4")" "$(winpath "$out")" 2>&1 | tr -d '\r') && status=0 || status=$?
    echo "$log"
    [ "$status" -eq 0 ] || fail "$script exited with $status"
    grep -qx OK <<<"$log" || fail "$script did not reach its end"
    [ -s "$out" ] || fail "$script made no output file"
    [ "$(ffprobe_value "$out" stream=codec_name v:0)" = h264 ] || fail "$out: the video is not H.264"
    [ "$(ffprobe_value "$out" stream=width v:0)x$(ffprobe_value "$out" stream=height v:0)" = 320x240 ] ||
        fail "$out: the picture is not 320x240"
    [ "$(ffprobe_value "$out" stream=codec_name a:0)" = aac ] || fail "$out: the audio is not AAC"
    local duration
    duration=$(ffprobe_value "$out" format=duration a:0)
    awk -v d="$duration" 'BEGIN { exit !(d > 1.8 && d < 2.3) }' ||
        fail "$out lasts $duration s, the script asked for 2 s"
    echo "$out: h264 320x240, aac, $duration s"
}
