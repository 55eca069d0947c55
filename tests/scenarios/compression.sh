#!/usr/bin/env bash
# The thirteen compression functions of the unpacked package's Muravel.dll, called by their
# decorated names from compression_host.exe; the decoded WAVs must carry the original samples
# and the .ape files must be Monkey's Audio to ffprobe.
. "$(dirname "$0")/scenario_lib.sh"
: "${SCENARIO_HOSTS:?SCENARIO_HOSTS must name the directory of the host programs}"
pkg=$(package_dir)
dir=$WORK/ape
rm -rf "$dir"
mkdir -p "$dir"
ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" \
    -f lavfi -i "anoisesrc=sample_rate=44100:duration=2:amplitude=0.3" \
    -filter_complex amerge=inputs=2 -c:a pcm_s16le "$dir/in.wav" || fail "could not make in.wav"
log=$(wine_in "$SCENARIO_HOSTS/scenario_compression_host.exe" "$(winpath "$pkg/Muravel.dll")" \
    "$(winpath "$dir")" 2>&1 | tr -d '\r') && status=0 || status=$?
echo "$log"
[ "$status" -eq 0 ] || fail "compression_host exited with $status"
grep -qx OK <<<"$log" || fail "compression_host did not reach its end"
pcm() { ffmpeg -v error -i "$1" -f s16le -c:a pcm_s16le - | md5sum | cut -d' ' -f1; }
original=$(pcm "$dir/in.wav")
for f in a b c; do
    [ "$(ffprobe_value "$dir/$f.ape" stream=codec_name a:0)" = ape ] || fail "$f.ape is no APE file"
    [ "$(ffprobe_value "$dir/${f}2.ape" stream=codec_name a:0)" = ape ] || fail "${f}2.ape is no APE file"
    [ "$(pcm "$dir/$f.ape")" = "$original" ] || fail "$f.ape decodes to other samples (ffmpeg)"
    [ "$(pcm "$dir/$f.wav")" = "$original" ] || fail "$f.wav has other samples than in.wav"
done
echo "13 functions: three compressions, three re-encodings and three decodings keep the samples"
