if(MURAVEL_SANITIZE)
  set(_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_compile_options(${_sanitize_flags})
  add_link_options(${_sanitize_flags})
endif()
