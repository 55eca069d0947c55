#!/usr/bin/env bash
# Builds FFmpeg 5.1 for 32-bit Windows from Debian's own source packages, with lame, x264, libogg,
# libvorbis and libvpx cross-built as static libraries, and installs it into a cache directory
# outside the checkout.
# Prints the installed prefix (bin/ include/ lib/) as the last line on stdout; all else goes to
# stderr. A warm run finds the tree by its key and returns at once.
#
# The key names everything the tree depends on: the source versions, the configure flags, the
# cross compiler's and nasm's versions and the recipe revision below (raise it when a step changes
# in a way the flags do not show). Change any of them and a new tree is built beside the old ones.
#
# Environment:
#   MURAVEL_WIN_CACHE  where the trees live (/var/cache/muravel-win)
#   MURAVEL_WIN_WORK   where the sources are unpacked and built (/var/tmp/muravel-win-build)
#   MURAVEL_WIN_JOBS   make -j (nproc, at most 8)
set -euo pipefail

RECIPE=2
TRIPLE=i686-w64-mingw32
CC=$TRIPLE-gcc-posix
CXX=$TRIPLE-g++-posix
CACHE=${MURAVEL_WIN_CACHE:-/var/cache/muravel-win}
WORK=${MURAVEL_WIN_WORK:-/var/tmp/muravel-win-build}
JOBS=${MURAVEL_WIN_JOBS:-$(n=$(nproc 2>/dev/null || echo 2); echo $((n > 8 ? 8 : n)))}
# SOURCES, install_licences, relocate_stage
source "$(dirname "${BASH_SOURCE[0]}")/ffmpeg-tree-steps.sh"

LAME_FLAGS=(--host=$TRIPLE --enable-static --disable-shared --disable-gtktest)
# -municode: the frontend's entry is wmain (see build_lame); given to make only, as configure's
# test programs have a plain main.
LAME_LDFLAGS=-municode
X264_FLAGS=(--host=$TRIPLE --cross-prefix=$TRIPLE- --enable-static --disable-cli --disable-opencl)
OGG_FLAGS=(--host=$TRIPLE --enable-static --disable-shared)
VORBIS_FLAGS=(--host=$TRIPLE --enable-static --disable-shared --disable-oggtest --disable-docs
              --disable-examples)
# VP8 encoding is all the catalogue asks of libvpx (FFmpeg decodes VP8 and VP9 itself): the rest
# would only lengthen a cold build.
VPX_FLAGS=(--target=x86-win32-gcc --as=nasm --enable-static --disable-shared --disable-vp9
           --disable-vp8-decoder --disable-examples --disable-tools --disable-docs
           --disable-unit-tests --enable-pic)
FFMPEG_FLAGS=(--enable-cross-compile --target-os=mingw32 --arch=x86 --cross-prefix=$TRIPLE-
              --enable-shared --disable-static --enable-gpl --enable-libx264 --enable-libmp3lame
              --enable-libvorbis --enable-libvpx --enable-zlib --enable-w32threads
              --disable-autodetect --disable-doc)
# libgcc and winpthread go into every DLL and program: nothing else has to sit beside them.
STATIC_LDFLAGS="-static-libgcc -static"

log() { echo "[ffmpeg-windows] $*" >&2; }
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# apt-get source needs deb-src entries; they mirror the deb ones this machine already uses.
ensure_deb_src() {
    apt-cache showsrc --only-source lame 2>/dev/null | grep -q '^Version:' && return 0
    local list=/etc/apt/sources.list.d/muravel-deb-src.sources
    log "adding deb-src entries ($list)"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | as_root tee "$list" >/dev/null
    else
        printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' \
            'Suites: bookworm bookworm-updates' 'Components: main' \
            'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' | as_root tee "$list" >/dev/null
    fi
    as_root apt-get update -q >&2
}

# The highest source version apt knows, the one apt-get source fetches.
source_version() {
    local best="" v
    for v in $(apt-cache showsrc --only-source "$1" | awk '/^Version:/ {print $2}'); do
        if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
    done
    echo "$best"
}

ensure_deb_src
declare -A VERSION
for s in "${SOURCES[@]}"; do
    VERSION[$s]=$(source_version "$s")
    [ -n "${VERSION[$s]}" ] || { log "no source package $s"; exit 1; }
done

key_text() {
    echo "recipe $RECIPE"
    for s in "${SOURCES[@]}"; do echo "$s ${VERSION[$s]}"; done
    echo "lame ${LAME_FLAGS[*]} $LAME_LDFLAGS"
    echo "ogg ${OGG_FLAGS[*]}"
    echo "vorbis ${VORBIS_FLAGS[*]}"
    echo "vpx ${VPX_FLAGS[*]}"
    echo "x264 ${X264_FLAGS[*]}"
    echo "ffmpeg ${FFMPEG_FLAGS[*]}"
    echo "ldflags $STATIC_LDFLAGS"
    $CC --version | head -n1
    $CC -dumpfullversion
    nasm -v
}
# A tree cached before the licences were installed gets them here, from the source tarballs alone;
# they are moved in whole, so a caller alongside finds them complete or not at all.
add_licences_to_cached() {
    [ -d "$PREFIX/share/licenses" ] && return 0
    local tmp
    tmp=$(mktemp -d)
    local sources=() s
    for s in "${SOURCES[@]}"; do sources+=("$s=${VERSION[$s]}"); done
    (cd "$tmp" && apt-get source -q --download-only "${sources[@]}") >"$tmp/apt-source.log" 2>&1 ||
        { cat "$tmp/apt-source.log" >&2; rm -rf "$tmp"; return 1; }
    log "adding the licences to $PREFIX"
    install_licences "$tmp" "$tmp/licenses"
    as_root mv -T "$tmp/licenses" "$PREFIX/share/licenses" 2>/dev/null || true
    rm -rf "$tmp"
}

ffver=${VERSION[ffmpeg]#*:}
KEY="ffmpeg-${ffver%%-*}-$(key_text | sha256sum | cut -c1-16)"
PREFIX=$CACHE/$KEY

if [ -f "$PREFIX/.complete" ]; then
    add_licences_to_cached
    log "cached: $PREFIX"
    echo "$PREFIX"
    exit 0
fi

as_root mkdir -p "$CACHE"
[ -w "$CACHE" ] || as_root chown "$(id -u):$(id -g)" "$CACHE"

# One build per key at a time; a second caller waits and then finds the finished tree.
exec 9>"$CACHE/.lock"
flock 9
if [ -f "$PREFIX/.complete" ]; then
    add_licences_to_cached
    log "cached: $PREFIX"
    echo "$PREFIX"
    exit 0
fi

started=$SECONDS
log "building $KEY with -j$JOBS"
build=$WORK/$KEY
rm -rf "$build" "$PREFIX.partial"
mkdir -p "$build"
stage=$PREFIX.partial
mkdir -p "$stage"
cd "$build"
sources=()
for s in "${SOURCES[@]}"; do sources+=("$s=${VERSION[$s]}"); done
apt-get source -q "${sources[@]}" >"$build/apt-source.log" 2>&1 ||
    { cat "$build/apt-source.log" >&2; exit 1; }
srcdir() { find "$build" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -n1; }

# One step in a subshell that stops at its first failing command (bash ignores -e inside an ||
# list, hence the detour through rc); its output goes to $build/NAME.log, the tail of which is
# shown when it fails.
step() {
    local name=$1 at=$SECONDS rc
    shift
    log "$name"
    set +e
    (set -e; "$@") >"$build/${name%% *}.log" 2>&1
    rc=$?
    set -e
    [ $rc -eq 0 ] || { tail -n 40 "$build/${name%% *}.log" >&2; exit 1; }
    log "$name: $((SECONDS - at)) s"
}

# lame's frontend has a Unicode entry for Windows (wmain, the arguments in UTF-8, files opened by
# their UTF-16 names, ID3v2 text converted through the code pages) that its sources keep from
# MinGW builds; without it the MinGW frontend reads its arguments in the ANSI code page and, with
# no iconv, knows no --id3v2-utf16. The step turns it on for MinGW.
build_lame() {
    cd "$(srcdir lame)"
    sed -i 's/^#if defined( _WIN32 ) && !defined(__MINGW32__)$/#if defined( _WIN32 )/' frontend/*.c
    grep -q '^int wmain' frontend/main.c
    CC=$CC LDFLAGS="$STATIC_LDFLAGS" ./configure --prefix="$stage" "${LAME_FLAGS[@]}"
    make -j"$JOBS" LDFLAGS="$STATIC_LDFLAGS $LAME_LDFLAGS"
    make install
    # The tag options exist only in the Unicode frontend, which takes its arguments wide. (grep
    # reads to the end: with -q the writer would die of SIGPIPE and pipefail fail the step.)
    strings "$stage/bin/lame.exe" | grep -- '--id3v2-utf16' >/dev/null
    $TRIPLE-objdump -p "$stage/bin/lame.exe" | grep __wgetmainargs >/dev/null
}
step "lame ${VERSION[lame]}" build_lame

build_x264() {
    cd "$(srcdir x264)"
    CC=$CC ./configure --prefix="$stage" "${X264_FLAGS[@]}"
    make -j"$JOBS"
    make install
}
step "x264 ${VERSION[x264]}" build_x264

build_ogg() {
    cd "$(srcdir libogg)"
    CC=$CC ./configure --prefix="$stage" "${OGG_FLAGS[@]}"
    make -j"$JOBS"
    make install
}
step "libogg ${VERSION[libogg]}" build_ogg

build_vorbis() {
    cd "$(srcdir libvorbis)"
    CC=$CC PKG_CONFIG_LIBDIR="$stage/lib/pkgconfig" PKG_CONFIG_PATH="" \
        ./configure --prefix="$stage" --with-ogg="$stage" "${VORBIS_FLAGS[@]}"
    make -j"$JOBS"
    make install
}
step "libvorbis ${VERSION[libvorbis]}" build_vorbis

build_vpx() {
    cd "$(srcdir libvpx)"
    CC=$CC CXX=$CXX AR=$TRIPLE-ar LD=$CC STRIP=$TRIPLE-strip AS=nasm CROSS=$TRIPLE- \
        ./configure --prefix="$stage" "${VPX_FLAGS[@]}"
    make -j"$JOBS"
    make install
}
step "libvpx ${VERSION[libvpx]}" build_vpx

build_ffmpeg() {
    cd "$(srcdir ffmpeg)"
    PKG_CONFIG_LIBDIR="$stage/lib/pkgconfig" PKG_CONFIG_PATH="" ./configure --prefix="$stage" \
        "${FFMPEG_FLAGS[@]}" --cc="$CC" --cxx="$CXX" --pkg-config=pkg-config \
        --pkg-config-flags=--static --extra-cflags="-I$stage/include" \
        --extra-ldflags="-L$stage/lib $STATIC_LDFLAGS"
    make -j"$JOBS"
    make install
}
step "ffmpeg ${VERSION[ffmpeg]}" build_ffmpeg

# Every program and DLL imports only what Windows itself has (what Wine ships as its own) and the
# tree's own DLLs: nothing has to be found elsewhere.
check_imports() {
    local system=/usr/lib/i386-linux-gnu/wine/i386-windows file dll bad=0
    for file in "$stage"/bin/*.dll "$stage"/bin/*.exe; do
        for dll in $($TRIPLE-objdump -p "$file" | awk '/DLL Name:/ {print $3}'); do
            [ -f "$stage/bin/$dll" ] && continue
            [ -f "$system/${dll,,}" ] && continue
            echo "${file##*/} imports $dll, which is neither the tree's nor the system's"
            bad=1
        done
    done
    return $bad
}
step imports check_imports

relocate_stage "$stage" "$PREFIX"
install_licences "$build" "$stage/share/licenses"
key_text >"$stage/.key"
touch "$stage/.complete"
rm -rf "$PREFIX"
mv "$stage" "$PREFIX"
rm -rf "$build"
log "built in $((SECONDS - started)) s: $PREFIX ($(du -sh "$PREFIX" | cut -f1))"
echo "$PREFIX"
