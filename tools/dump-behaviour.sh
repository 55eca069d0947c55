#!/usr/bin/env bash
# Writes what a build does into OUT_DIR, in files two builds of the same behaviour write byte for
# byte alike (docs/architecture.md, "Checking a restructuring"):
#   dump-behaviour.sh BUILD_DIR OUT_DIR
#   OUT_DIR/roads.txt      road_dump: the catalogue as the module answers it, the format rules, and
#                          every road's command lines for a fixed table of inputs and settings
#   OUT_DIR/formats.txt    the catalogue listings of the muravel program (text and JSON), presets
#   OUT_DIR/probe-*.json   muravel probe --json of each file in OUT_DIR/media (and probe-*.txt,
#                          the text form)
#   OUT_DIR/status.txt     every command above with its exit status
# The media are made once, with deterministic commands, at a path relative to OUT_DIR, so that
# nothing of the checkout's or the build's place shows. Compare two dumps with diff -r; dumps made
# in different years differ in the probes' default year.
set -euo pipefail

fail() {
    echo "dump-behaviour: $*" >&2
    exit 2
}
[ $# -eq 2 ] || fail "usage: $0 BUILD_DIR OUT_DIR"
ROOT=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd -P)
BUILD=$(cd -- "$1" 2>/dev/null && pwd -P) || fail "no build directory '$1'"
DUMP=$BUILD/tests/road_dump/road_dump
MURAVEL=$BUILD/bin/muravel
[ -x "$DUMP" ] || fail "no $DUMP (build the road_dump target)"
[ -x "$MURAVEL" ] || fail "no $MURAVEL (build the muravel target)"
command -v ffmpeg >/dev/null || fail "ffmpeg not found"
mkdir -p -- "$2"
OUT=$(cd -- "$2" && pwd -P)
cd -- "$OUT"
rm -f -- roads.txt formats.txt status.txt probe-*.json probe-*.txt

# Neither the user's settings nor a GPU may change what the component answers.
unset MURAVEL_FFMPEG_DIALECT MURAVEL_CUDA_SOFTWARE MURAVEL_LOG_LEVEL MURAVEL_LOG_FILE \
    MURAVEL_DEFAULT_COMMENT
export MURAVEL_NO_CACHE=1 LC_ALL=C.UTF-8 TZ=UTC

# run FILE COMMAND...: the command's standard output into FILE, its status into status.txt.
run() {
    local file=$1 status=0
    shift
    "$@" >"$file" 2>/dev/null || status=$?
    echo "$status ${*/#$BUILD\//BUILD/}" >>status.txt
}
# section TITLE COMMAND...: the command's output under a title, appended to formats.txt.
section() {
    local title=$1 status=0
    shift
    echo "== $title" >>formats.txt
    "$@" >>formats.txt 2>/dev/null || status=$?
    echo "== exit status $status" >>formats.txt
}

run roads.txt "$DUMP"

section "muravel formats" "$MURAVEL" formats
section "muravel formats --json" "$MURAVEL" formats --json
section "muravel presets" "$MURAVEL" presets

# --- media ---------------------------------------------------------------------------------------
# Made only once per OUT_DIR: a later dump into the same directory probes the same files.
if [ ! -f media/.complete ]; then
    rm -rf -- media
    mkdir media
    exact=(-fflags +bitexact -flags:v +bitexact -flags:a +bitexact -map_metadata -1 -threads 1)
    make_media() {
        local name=$1
        shift
        ffmpeg -nostdin -hide_banner -loglevel error -y "$@" "${exact[@]}" "media/$name" ||
            fail "ffmpeg could not make media/$name"
    }
    picture() { echo "testsrc=size=$1:rate=$2:duration=$3"; }
    tone() { echo "sine=frequency=$1:sample_rate=$2:duration=$3"; }
    make_media h264-aac.mp4 -f lavfi -i "$(picture 320x240 25 1)" -f lavfi -i "$(tone 440 44100 1)" \
        -c:v libx264 -preset ultrafast -c:a aac -b:a 64k
    make_media mpeg2-anamorphic.mpg -f lavfi -i "$(picture 720x576 25 1)" -f lavfi -i "$(tone 330 48000 1)" \
        -vf setsar=64/45 -c:v mpeg2video -b:v 2M -c:a mp2 -f vob
    make_media msmpeg4-odd.avi -f lavfi -i "$(picture 322x242 29.97 1)" -f lavfi -i "$(tone 550 22050 1)" \
        -c:v msmpeg4v2 -c:a libmp3lame -b:a 64k -ac 1
    make_media h263-aac.3gp -f lavfi -i "$(picture 176x144 15 1)" -f lavfi -i "$(tone 660 8000 1)" \
        -c:v h263 -c:a aac -b:a 12k -ac 1
    make_media vp8-vorbis.webm -f lavfi -i "$(picture 640x360 30 1)" -f lavfi -i "$(tone 220 48000 1)" \
        -c:v libvpx -b:v 300k -c:a libvorbis -ac 2
    make_media two-audio.mkv -f lavfi -i "$(picture 160x120 25 1)" -f lavfi -i "$(tone 440 48000 1)" \
        -f lavfi -i "$(tone 880 44100 1)" -map 0 -map 1 -map 2 -c:v mpeg4 -c:a:0 ac3 -c:a:1 flac
    make_media video-only.mp4 -f lavfi -i "$(picture 720x1280 60 0.5)" -c:v libx264 -preset ultrafast
    make_media pcm-s24-96k.wav -f lavfi -i "$(tone 1000 96000 1)" -ac 2 -c:a pcm_s24le
    make_media pcm-s16-mono.wav -f lavfi -i "$(tone 500 44100 1)" -c:a pcm_s16le
    make_media tone.flac -f lavfi -i "$(tone 440 44100 1)" -c:a flac
    cp -- "$ROOT/samples/sample.mp4" media/sample.mp4
    # Made by other programs: the MP3 encoder, our own APE compressor, and sox and mkvmerge where
    # they are installed.
    lame --quiet -b 96 media/pcm-s16-mono.wav media/lame.mp3 || fail "lame could not make media/lame.mp3"
    "$MURAVEL" convert media/pcm-s16-mono.wav media/muravel.ape --progress none >/dev/null 2>&1 ||
        fail "muravel could not make media/muravel.ape"
    if command -v sox >/dev/null; then
        sox -R -n -r 22050 -c 2 -b 16 media/sox.wav synth 1 sine 440 || fail "sox could not make media/sox.wav"
    fi
    if command -v mkvmerge >/dev/null; then
        mkvmerge --quiet --deterministic 1 --no-date -o media/mkvmerge.mkv media/h264-aac.mp4 ||
            fail "mkvmerge could not make media/mkvmerge.mkv"
    fi
    touch media/.complete
fi

for file in media/*; do
    name=${file#media/}
    run "probe-$name.json" "$MURAVEL" probe --json "$file"
    run "probe-$name.txt" "$MURAVEL" probe "$file"
done

echo "dump-behaviour: $OUT: roads.txt $(wc -l <roads.txt) lines, formats.txt $(wc -l <formats.txt)," \
    "$(find . -maxdepth 1 -name 'probe-*.json' | wc -l) probes"
