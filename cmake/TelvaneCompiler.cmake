# Warnings and sanitizers for the project's own targets. Dependencies' headers are system
# headers, so their warnings do not count against us.
add_compile_options(-Wall -Wextra)

if(TELVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TELVANE_TSAN)
  if(TELVANE_SANITIZE)
    message(FATAL_ERROR "TELVANE_TSAN and TELVANE_SANITIZE cannot be combined; use a build folder for each")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(TELVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TELVANE_FUZZ needs clang (libFuzzer)")
  endif()
  # Coverage for the code under test; only the fuzz executables link the fuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
