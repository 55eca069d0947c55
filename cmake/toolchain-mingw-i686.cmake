# Cross-building the component for 32-bit Windows with Debian's mingw-w64 (posix thread variant:
# the win32 variant of GCC 12 has no std::mutex). Programs the build runs, ctest included, go
# through Wine.
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
#         -DMURAVEL_WIN_PREFIX=/path/to/ffmpeg-for-windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(MURAVEL_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${MURAVEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MURAVEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MURAVEL_MINGW_TRIPLE}-windres)

# The installed FFmpeg-for-Windows tree (headers, import libraries, DLLs, ffmpeg.exe).
set(MURAVEL_WIN_PREFIX "" CACHE PATH "The FFmpeg tree built for Windows")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MURAVEL_WIN_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${MURAVEL_MINGW_TRIPLE} ${MURAVEL_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see only the Windows tree, never the host's FFmpeg.
if(MURAVEL_WIN_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${MURAVEL_WIN_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# No runtime DLLs beside ours: libgcc, libstdc++ and winpthread go into each binary.
# Floating point in SSE2 registers as on x86-64: x87's extended precision rounds products such as
# 1000000 * 1.2 to 1199999 when truncated. Every processor Windows still runs on has SSE2.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -Wl,-Bstatic,--whole-archive -lwinpthread -Wl,--no-whole-archive")
# Libraries loaded by path alone (add_library MODULE) too.
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${CMAKE_SHARED_LINKER_FLAGS_INIT}")

# Programs run under Wine in the build's own 32-bit prefix, made on first use.
get_filename_component(_muravel_wine_run "${CMAKE_CURRENT_LIST_DIR}/../tools/windows/wine-run.sh" ABSOLUTE)
set(MURAVEL_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "The Wine prefix tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR "${_muravel_wine_run};${MURAVEL_WINEPREFIX}")
