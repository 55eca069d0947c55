# The Windows build deploys what the module runs beside it: FFmpeg's DLLs (the media tables load
# them by full path from the module's directory) and the tools the roads start, ffmpeg.exe,
# ffprobe.exe and lame.exe, copied at build time from the FFmpeg-for-Windows tree.
if(NOT (WIN32 AND MURAVEL_WIN_PREFIX))
  return()
endif()

file(GLOB _muravel_runtime_files ${MURAVEL_WIN_PREFIX}/bin/*.dll)
foreach(_tool ffmpeg ffprobe lame)
  list(APPEND _muravel_runtime_files ${MURAVEL_WIN_PREFIX}/bin/${_tool}.exe)
endforeach()
set(_muravel_runtime_copies)
foreach(_file IN LISTS _muravel_runtime_files)
  if(NOT EXISTS ${_file})
    message(FATAL_ERROR "${_file} is missing: MURAVEL_WIN_PREFIX must name a tree made by "
                        "tools/windows/build-ffmpeg-windows.sh")
  endif()
  get_filename_component(_name ${_file} NAME)
  list(APPEND _muravel_runtime_copies ${MURAVEL_OUTPUT_DIR}/${_name})
endforeach()

add_custom_command(OUTPUT ${_muravel_runtime_copies}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MURAVEL_OUTPUT_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${_muravel_runtime_files} ${MURAVEL_OUTPUT_DIR}
  DEPENDS ${_muravel_runtime_files}
  COMMENT "Copying FFmpeg's DLLs, ffmpeg.exe, ffprobe.exe and lame.exe into ${MURAVEL_OUTPUT_DIR}")
add_custom_target(muravel_windows_runtime ALL DEPENDS ${_muravel_runtime_copies})

include(GNUInstallDirs)
install(PROGRAMS ${_muravel_runtime_files} DESTINATION ${CMAKE_INSTALL_BINDIR})
