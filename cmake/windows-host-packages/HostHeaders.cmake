# muravel_host_headers(TARGET DIRECTORY): an imported target for a header-only library of the host
# (/usr/include/DIRECTORY) in the Windows build. The headers are seen through a directory that
# holds only such links, so that no other host header shadows the cross compiler's own.
function(muravel_host_headers target directory)
  if(TARGET ${target})
    return()
  endif()
  set(_root ${CMAKE_BINARY_DIR}/host-headers)
  if(NOT EXISTS ${_root}/${directory})
    file(MAKE_DIRECTORY ${_root})
    file(CREATE_LINK /usr/include/${directory} ${_root}/${directory} SYMBOLIC)
  endif()
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_root})
endfunction()
