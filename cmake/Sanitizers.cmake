if(MURAVEL_SANITIZE)
  set(_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_compile_options(${_sanitize_flags})
  add_link_options(${_sanitize_flags})
endif()

if(MURAVEL_TSAN)
  if(MURAVEL_SANITIZE OR MURAVEL_BUILD_FUZZ)
    message(FATAL_ERROR "MURAVEL_TSAN cannot be combined with AddressSanitizer builds")
  endif()
  set(_tsan_flags -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${_tsan_flags})
  add_link_options(${_tsan_flags})
endif()

if(MURAVEL_BUILD_FUZZ)
  # Coverage for libFuzzer in all of our code; the fuzzer's own link adds its driver.
  set(_fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                  -fno-omit-frame-pointer)
  add_compile_options(${_fuzz_flags})
  add_link_options(-fsanitize=address,undefined)
endif()
