# Header-only libraries of the build machine, for a cross build. Their package files name the
# host's /usr/include, which must never reach the target's include path (the host's C headers
# would shadow the target's own); so each library's folder is linked into a directory of its own
# in the build tree, and an interface target names only that directory.
#   muravel_host_header_library(<target> <folder under /usr/include>...)
function(muravel_host_header_library target)
  string(MAKE_C_IDENTIFIER ${target} _name)
  set(_dir ${CMAKE_BINARY_DIR}/host-headers/${_name})
  foreach(_folder IN LISTS ARGN)
    if(NOT EXISTS /usr/include/${_folder})
      message(FATAL_ERROR "${target}: /usr/include/${_folder} is missing")
    endif()
    file(MAKE_DIRECTORY ${_dir})
    file(CREATE_LINK /usr/include/${_folder} ${_dir}/${_folder} SYMBOLIC)
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_dir})
endfunction()
