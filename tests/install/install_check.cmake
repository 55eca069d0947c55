# Installs the build into a fresh prefix, builds a separate project against it with
# find_package(Muravel), and runs the installed muravel program on a sample.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DSOURCE_DIR=... -P install_check.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}")
  endif()
endfunction()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file bin/muravel lib/muravel/libMuravel.so lib/muravel/libOrvServiceBridge.so
             lib/muravel/libCudaTranscoder.so
             include/muravel/muravel.h include/host/activation.h share/muravel/Muravel.idl
             lib/cmake/Muravel/MuravelConfig.cmake)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
if(MAN_PAGE AND NOT EXISTS ${prefix}/${MAN_PAGE})
  message(FATAL_ERROR "not installed: ${MAN_PAGE}")
endif()
# The consumer's cache is new (WORK_DIR was removed); nor may a toolchain file or CXXFLAGS from
# the environment give it a standard the package should have brought.
run(${CMAKE_COMMAND} -E env --unset=CMAKE_TOOLCHAIN_FILE --unset=CXXFLAGS
    ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/consumer -B ${WORK_DIR}/consumer
    -DCMAKE_PREFIX_PATH=${prefix}
    -DMINIMAL_HOST_SOURCE=${SOURCE_DIR}/examples/minimal_host/main.cpp)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
run(${prefix}/bin/muravel probe ${SOURCE_DIR}/samples/sample.mp4)
message(STATUS "installed, found and used")
