# The steps of build-ffmpeg-windows.sh that only a cold build reaches, sourced by it and by the
# suite's test of them (tests/tooling), which runs them on small made-up source packages.
#   SOURCES          the source packages the tree is built from
#   install_licences DIR DEST
#   relocate_stage   STAGE PREFIX
# The caller defines log(); ZLIB_COPYRIGHT names zlib's licence (the mingw package's by default).

SOURCES=(ffmpeg x264 lame libogg libvorbis libvpx)
ZLIB_COPYRIGHT=${ZLIB_COPYRIGHT:-/usr/share/doc/libz-mingw-w64-dev/copyright}

# The licences of what the tree carries, for the Windows package to ship beside the binaries:
# FFmpeg's (configured with --enable-gpl, so GPL), x264's GPL, lame's LGPL, the BSD-style ones of
# libogg, libvorbis and libvpx (with libvpx's patent grant), from the source tarballs in DIR;
# zlib's from the mingw package the build links. The entries are tar's patterns, matched inside
# the tarball: they must never reach the shell's own globbing, which would match whatever the
# current directory holds (on a cold build, every unpacked source tree).
declare -A LICENCE_FILES=([ffmpeg]="*/LICENSE.md */COPYING.*" [x264]="*/COPYING"
                          [lame]="*/COPYING */LICENSE" [libogg]="*/COPYING"
                          [libvorbis]="*/COPYING" [libvpx]="*/LICENSE */PATENTS")
install_licences() {
    local dir=$1 dest=$2 s tarball patterns
    mkdir -p "$dest"
    for s in "${SOURCES[@]}"; do
        tarball=$(find "$dir" -maxdepth 1 -name "${s}_*.orig.tar.*" ! -name '*.asc' | head -n1)
        [ -n "$tarball" ] || { log "no source tarball of $s in $dir"; return 1; }
        # read -a splits on blanks and never expands a pattern.
        read -r -a patterns <<<"${LICENCE_FILES[$s]}"
        mkdir -p "$dest/$s"
        tar -xaf "$tarball" -C "$dest/$s" --strip-components=1 --wildcards \
            --no-wildcards-match-slash -- "${patterns[@]}" ||
            { log "the licences of $s are not all in $tarball (${patterns[*]})"; return 1; }
    done
    mkdir -p "$dest/zlib"
    cp "$ZLIB_COPYRIGHT" "$dest/zlib/copyright"
}

# The staged tree is used from its final place: the .pc files named the staging directory, and
# libtool's archives would point the linker back at it.
relocate_stage() {
    local stage=$1 prefix=$2 pc
    for pc in "$stage"/lib/pkgconfig/*.pc; do
        [ -e "$pc" ] || continue
        sed -i "s|$stage|$prefix|g" "$pc"
    done
    rm -f "$stage"/lib/*.la
}
