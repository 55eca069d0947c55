# The Windows build deploys what the module runs beside it: FFmpeg's DLLs (the media tables load
# them by full path from the module's directory) and the tools the roads start, ffmpeg.exe,
# ffprobe.exe and lame.exe, copied at build time from the FFmpeg-for-Windows tree.
if(NOT (WIN32 AND MURAVEL_WIN_PREFIX))
  return()
endif()

file(GLOB MURAVEL_WINDOWS_RUNTIME_DLLS ${MURAVEL_WIN_PREFIX}/bin/*.dll)
set(MURAVEL_WINDOWS_RUNTIME_TOOLS)
foreach(_tool ffmpeg ffprobe lame)
  list(APPEND MURAVEL_WINDOWS_RUNTIME_TOOLS ${MURAVEL_WIN_PREFIX}/bin/${_tool}.exe)
endforeach()
foreach(_file IN LISTS MURAVEL_WINDOWS_RUNTIME_DLLS MURAVEL_WINDOWS_RUNTIME_TOOLS)
  if(NOT EXISTS ${_file})
    message(FATAL_ERROR "${_file} is missing: MURAVEL_WIN_PREFIX must name a tree made by "
                        "tools/windows/build-ffmpeg-windows.sh")
  endif()
endforeach()

# muravel_copy_windows_runtime(TARGET DIRECTORY FILE...): a target of the default build that
# keeps copies of FILEs in DIRECTORY.
function(muravel_copy_windows_runtime target directory)
  set(_copies)
  foreach(_file IN LISTS ARGN)
    get_filename_component(_name ${_file} NAME)
    list(APPEND _copies ${directory}/${_name})
  endforeach()
  add_custom_command(OUTPUT ${_copies}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
    COMMAND ${CMAKE_COMMAND} -E copy ${ARGN} ${directory}
    DEPENDS ${ARGN}
    COMMENT "Copying FFmpeg for Windows into ${directory}")
  add_custom_target(${target} ALL DEPENDS ${_copies})
endfunction()

muravel_copy_windows_runtime(muravel_windows_runtime ${MURAVEL_OUTPUT_DIR}
                             ${MURAVEL_WINDOWS_RUNTIME_DLLS} ${MURAVEL_WINDOWS_RUNTIME_TOOLS})

include(GNUInstallDirs)
install(PROGRAMS ${MURAVEL_WINDOWS_RUNTIME_DLLS} ${MURAVEL_WINDOWS_RUNTIME_TOOLS}
        DESTINATION ${CMAKE_INSTALL_BINDIR})
