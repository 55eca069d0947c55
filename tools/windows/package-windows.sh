#!/usr/bin/env bash
# Makes the Windows package of a built build-win tree: one zip with the module, the logging
# bridge, the GPU transcoding library, muravel.exe, FFmpeg's DLLs and tools, lame.exe, their
# licences and README-windows.txt, all in one folder, as a user unpacks and registers it.
#   package-windows.sh BUILD_DIR FFMPEG_PREFIX
# Prints the zip's path as the last line.
set -euo pipefail
build=$(cd "$1" && pwd)
prefix=$2
here=$(cd "$(dirname "$0")" && pwd)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package-windows: $build is not a configured build" >&2; exit 1; }
name=Muravel-$version-win32
stage=$build/package/$name
zipfile=$build/$name.zip

binaries=(Muravel.dll OrvServiceBridge.dll CudaTranscoder.dll muravel.exe ffmpeg.exe ffprobe.exe
          lame.exe)
for f in "$prefix"/bin/*.dll; do binaries+=("$(basename "$f")"); done

rm -rf "$stage" "$zipfile"
mkdir -p "$stage/licenses"
for f in "${binaries[@]}"; do
    [ -f "$build/bin/$f" ] || { echo "package-windows: $build/bin/$f is missing" >&2; exit 1; }
    cp "$build/bin/$f" "$stage/"
done
# Our own binaries leave their debug information in the build tree.
i686-w64-mingw32-strip --strip-debug "$stage"/{Muravel.dll,OrvServiceBridge.dll,CudaTranscoder.dll,muravel.exe}
[ -d "$prefix/share/licenses" ] ||
    { echo "package-windows: no licences in $prefix (rerun build-ffmpeg-windows.sh)" >&2; exit 1; }
cp -r "$prefix/share/licenses/." "$stage/licenses/"
# Text files in Windows' line ends, for Notepad.
sed 's/$/\r/' "$here/README-windows.txt" >"$stage/README-windows.txt"
sed "s/\$/\r/" "$here/../../examples/windows/convert.vbs" >"$stage/convert.vbs"

(cd "$build/package" && zip -q -r -X "$zipfile" "$name")
echo "$zipfile"
