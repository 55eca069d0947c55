# Warning flags shared by every target of ours.
add_library(muravel_warnings INTERFACE)
target_compile_options(muravel_warnings INTERFACE -Wall -Wextra -Woverloaded-virtual)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(muravel_warnings INTERFACE -Wshadow=local)
endif()
if(MURAVEL_WERROR)
  target_compile_options(muravel_warnings INTERFACE -Werror)
endif()
if(MURAVEL_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC's flow analysis misreads sanitizer-instrumented code (in libstdc++'s own headers, too);
  # the plain build keeps this warning.
  target_compile_options(muravel_warnings INTERFACE -Wno-maybe-uninitialized)
endif()
