# `cmake --install`: the module with the logging bridge and the GPU library in lib/muravel/, the
# muravel program in bin/ (it finds the module there), the public headers, the IDL, and a CMake
# package with the host-side activation library: find_package(Muravel) then link
# Muravel::muravel_host.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MURAVEL_INSTALL_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/muravel)
install(TARGETS Muravel OrvServiceBridge CudaTranscoder
        LIBRARY DESTINATION ${MURAVEL_INSTALL_MODULE_DIR})
install(TARGETS muravel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY include/muravel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES src/com/automation_api.h src/com/bstr.h src/com/types.h src/com/interfaces.h
        src/com/variant.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/com)
install(FILES src/host/activation.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/host)
install(FILES idl/Muravel.idl DESTINATION ${CMAKE_INSTALL_DATADIR}/muravel)

install(TARGETS muravel_host muravel_com muravel_platform muravel_warnings EXPORT MuravelTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT MuravelTargets NAMESPACE Muravel::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Muravel)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/MuravelConfig.cmake.in [=[
@PACKAGE_INIT@
include(CMakeFindDependencyMacro)
find_dependency(Threads)
include("${CMAKE_CURRENT_LIST_DIR}/MuravelTargets.cmake")
# Where the module is installed, for hosts that register it or load it by path.
set(Muravel_MODULE "@PACKAGE_MURAVEL_INSTALL_MODULE_DIR@/libMuravel.so")
]=])
configure_package_config_file(${CMAKE_CURRENT_BINARY_DIR}/MuravelConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/MuravelConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Muravel
  PATH_VARS MURAVEL_INSTALL_MODULE_DIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/MuravelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/MuravelConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/MuravelConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Muravel)
