# The Windows package: build-win/Muravel-<version>-win32.zip, made by
# tools/windows/package-windows.sh whenever a binary it carries changes. The scenario tests
# (tests/scenarios) unpack it and use it as a user would.
if(NOT (WIN32 AND MURAVEL_WIN_PREFIX))
  return()
endif()

set(MURAVEL_WINDOWS_PACKAGE ${CMAKE_BINARY_DIR}/Muravel-${PROJECT_VERSION}-win32.zip)
set(_package_script ${PROJECT_SOURCE_DIR}/tools/windows/package-windows.sh)
add_custom_command(OUTPUT ${MURAVEL_WINDOWS_PACKAGE}
  COMMAND ${_package_script} ${CMAKE_BINARY_DIR} ${MURAVEL_WIN_PREFIX}
  DEPENDS Muravel OrvServiceBridge CudaTranscoder muravel ${_package_script}
          ${PROJECT_SOURCE_DIR}/tools/windows/README-windows.txt
          ${PROJECT_SOURCE_DIR}/examples/windows/convert.vbs
          ${MURAVEL_WINDOWS_RUNTIME_DLLS} ${MURAVEL_WINDOWS_RUNTIME_TOOLS}
  COMMENT "Packing ${MURAVEL_WINDOWS_PACKAGE}")
add_custom_target(muravel_windows_package ALL DEPENDS ${MURAVEL_WINDOWS_PACKAGE})
add_dependencies(muravel_windows_package muravel_windows_runtime)
