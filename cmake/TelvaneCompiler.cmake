# Warnings and sanitizers for the project's own targets. Dependencies' headers are system
# headers, so their warnings do not count against us.
add_compile_options(-Wall -Wextra)

if(TELVANE_SANITIZE)
  # Stack-use-after-return checks are off at run time by default; their instrumentation alone costs
  # about 8% of the compile time, which a two-core CI run cannot spare.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
    -fsanitize-address-use-after-return=never)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TELVANE_TSAN)
  if(TELVANE_SANITIZE)
    message(FATAL_ERROR "TELVANE_TSAN and TELVANE_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(TELVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TELVANE_FUZZ needs clang (libFuzzer)")
  endif()
  # The fuzzers' coverage goes into the code they reach only (TelvaneFinalize.cmake); only the fuzz
  # executables link the fuzzer's main.
endif()

# The system linker takes most of a sanitizer build's link time; lld does the same links in a
# fraction of it.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TELVANE_HAVE_LLD)
if(TELVANE_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# The thread and lock checks (utilities/ThreadChecker.h) are compiled in wherever assert is or a
# sanitizer is (so in every build scripts/test.sh makes) and left out of Release; AUTO leaves that
# to the header, ON or OFF forces either way.
set(TELVANE_THREAD_CHECKS AUTO CACHE STRING "Thread and lock checks: AUTO (with assert or a sanitizer), ON or OFF")
if(NOT TELVANE_THREAD_CHECKS STREQUAL "AUTO")
  if(TELVANE_THREAD_CHECKS)
    add_compile_definitions(TELVANE_THREAD_CHECKS=1)
  else()
    add_compile_definitions(TELVANE_THREAD_CHECKS=0)
  endif()
endif()
