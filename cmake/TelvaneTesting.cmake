include_guard(GLOBAL)
if(TELVANE_TESTS)
  include(GoogleTest)
endif()

# telvane_add_test(<target> SOURCES ... [LINK ...] [TIMEOUT seconds] [LABELS label] [QT] [GL] [ISOLATED]
#                  [ON_DEMAND_SUITES suite...])
#
# One GoogleTest executable, with the CTest label given. CTest runs each test suite as one entry
# (named <target>.<Suite>), so the suite's cases share a process; ISOLATED executables, whose cases
# each need a process of their own (process-wide state that a case cannot undo, such as a library
# that starts once per process), are listed case by case instead. TIMEOUT is each case's time.
# QT cases run on the offscreen platform. GL cases (OpenGL, windows on a real X display) run,
# listing included, under an Xvfb of their own on Mesa's software OpenGL (run-with-xvfb.sh); their
# main is platform/GLContext/testing/GLTestMain.cpp. ON_DEMAND_SUITES are suites whose cases run only
# when asked for: in a child process that a case of another suite starts (on a window manager's
# display, in a fresh environment), or when a person names a folder for them in the environment;
# they skip everywhere else, so they get no entry of their own, since such an entry would pass with
# every case skipped (scripts/check-test-run.py fails CI on one).
function(telvane_add_test target)
  if(NOT TELVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "QT;GL;ISOLATED" "TIMEOUT" "SOURCES;LINK;LABELS;ON_DEMAND_SUITES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  # A test program's own code runs once per case, so in the sanitizer build it is not worth the
  # optimiser's time; the libraries it tests keep their optimisation.
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
  if(TELVANE_SANITIZE)
    # Without the optimiser these three checks guard nearly every load, store and pointer step of
    # the test's own code, a quarter of its compile time. A null or wild access there is reported
    # by AddressSanitizer all the same, and the libraries under test keep every check.
    target_compile_options(${target} PRIVATE -fno-sanitize=alignment,null,pointer-overflow)
  endif()
  set_property(GLOBAL APPEND PROPERTY TELVANE_TESTS_TARGETS ${target})
  set(asan_options "detect_leaks=1:abort_on_error=0")
  if(ARG_GL)
    # The sanitizer runtime of this compiler (clang 14) takes a dynamic TLS block whose start lies
    # 16 bytes past a page for a header of old C libraries and reads the words before it as the
    # block's range; the leak check's tracer then scans that range and dies (signal 11) after every
    # case has passed. GL programs load the driver and the window-system plug-ins with their TLS
    # at run time, so they run with the interceptor off: their dynamic TLS is not scanned.
    string(APPEND asan_options ":intercept_tls_get_addr=0")
  endif()
  set(env "ASAN_OPTIONS=${asan_options}" "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(ARG_GL)
    list(APPEND env "TELVANE_GL_DRIVER_KEEPER=$<TARGET_FILE:telvaneKeepGlDriver>")
  endif()
  if(TELVANE_TSAN)
    # A case with a report exits with the tool's status and fails; scripts/tsan.sh sets this cache
    # variable to turn lock-order reports on.
    set(TELVANE_TSAN_OPTIONS
      "halt_on_error=0:second_deadlock_stack=1:detect_deadlocks=0:suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan-suppressions.txt"
      CACHE STRING "TSAN_OPTIONS of the test cases")
    list(APPEND env "TSAN_OPTIONS=${TELVANE_TSAN_OPTIONS}")
  endif()
  set(labels "")
  if(ARG_LABELS)
    # Discovery would flatten a list of labels as it does any property's list.
    list(LENGTH ARG_LABELS count)
    if(count GREATER 1)
      message(FATAL_ERROR "telvane_add_test(${target}): one label only")
    endif()
    set(labels LABELS "${ARG_LABELS}")
  endif()
  if(ARG_QT AND NOT ARG_GL)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  # The environment goes through the emulator, not the ENVIRONMENT property: test discovery
  # flattens a property's list, so only its first variable would reach the cases. The emulator also
  # runs the listing, which for Qt cases needs the offscreen platform as well.
  set(emulator "${CMAKE_COMMAND};-E;env;${env}")
  if(ARG_GL)
    list(APPEND emulator "${PROJECT_SOURCE_DIR}/cmake/run-with-xvfb.sh")
  endif()
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${emulator}")
  if(ARG_ISOLATED)
    set(filter)
    if(ARG_ON_DEMAND_SUITES)
      list(TRANSFORM ARG_ON_DEMAND_SUITES APPEND ".*" OUTPUT_VARIABLE patterns)
      list(JOIN patterns ":" filter)
      set(filter TEST_FILTER "-${filter}")
    endif()
    gtest_discover_tests(${target}
      ${filter}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${ARG_TIMEOUT} ${labels})
    return()
  endif()
  # Listed when CTest starts, as CMake's own discovery does in its pre-test mode, so that a build
  # never waits on running its test programs.
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups_include.cmake")
  string(CONCAT content
    "if(EXISTS [==[$<TARGET_FILE:${target}>]==])\n"
    "  if(NOT EXISTS [==[${tests_file}]==] OR\n"
    "     NOT [==[${tests_file}]==] IS_NEWER_THAN [==[$<TARGET_FILE:${target}>]==] OR\n"
    "     NOT [==[${tests_file}]==] IS_NEWER_THAN \${CMAKE_CURRENT_LIST_FILE})\n"
    "    include([==[${PROJECT_SOURCE_DIR}/cmake/TelvaneGTestGroups.cmake]==])\n"
    "    telvane_gtest_groups(EXECUTABLE [==[$<TARGET_FILE:${target}>]==]\n"
    "      EXECUTOR [==[${emulator}]==]\n"
    "      WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==]\n"
    "      NAME [==[${target}]==] TIMEOUT ${ARG_TIMEOUT} LABELS [==[${ARG_LABELS}]==]\n"
    "      ON_DEMAND_SUITES [==[${ARG_ON_DEMAND_SUITES}]==]\n"
    "      CTEST_FILE [==[${tests_file}]==])\n"
    "  endif()\n"
    "  include([==[${tests_file}]==])\n"
    "else()\n"
    "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  file(GENERATE OUTPUT "${include_file}" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# telvane_add_fuzzer(<target> SOURCES ... [LINK ...] [CORPUS dir] [SEEDER target args...] [SECONDS n])
#
# A libFuzzer target, built only with TELVANE_FUZZ. CTest runs it for a short fixed time from the
# seed corpus; new inputs go to a scratch folder in the build tree, crashes fail the test and leave
# their input there to be copied into the corpus. A SEEDER is a program of the tests that writes
# seeds into the folder it is given (inputs made by the real code, such as certificates or saved
# stores); it runs with its arguments and the folder as a CTest fixture before the fuzzer, which
# reads that folder as well.
function(telvane_add_fuzzer target)
  if(NOT TELVANE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "CORPUS;SECONDS" "SOURCES;LINK;SEEDER" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 10)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LINK})
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY TELVANE_FUZZERS ${target})
  set(scratch ${CMAKE_CURRENT_BINARY_DIR}/${target}-scratch)
  set(corpus_args)
  if(ARG_CORPUS)
    set(corpus_args ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS})
  endif()
  if(ARG_SEEDER)
    set(seeds ${CMAKE_CURRENT_BINARY_DIR}/${target}-seeds)
    list(POP_FRONT ARG_SEEDER seeder)
    add_test(NAME ${target}Seeds COMMAND $<TARGET_FILE:${seeder}> ${ARG_SEEDER} ${seeds})
    set_tests_properties(${target}Seeds PROPERTIES TIMEOUT 120 FIXTURES_SETUP ${target}Seeds LABELS fuzz)
    list(APPEND corpus_args ${seeds})
  endif()
  add_test(NAME ${target}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
      $<TARGET_FILE:${target}> -max_total_time=${ARG_SECONDS} -seed=1 -rss_limit_mb=2048
      -artifact_prefix=${scratch}/ ${scratch} ${corpus_args})
  set_tests_properties(${target} PROPERTIES TIMEOUT ${ARG_SECONDS}0 LABELS fuzz)
  if(ARG_SEEDER)
    set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED ${target}Seeds)
  endif()
  file(MAKE_DIRECTORY ${scratch})
endfunction()

# telvane_add_benchmark(<target> SOURCES ... [LINK ...] [OWN_MAIN])
#
# OWN_MAIN: the program brings its own main (one that prints more than the table), so Google
# Benchmark's is not linked.
#
# With TELVANE_BENCH_LINK off (the sanitizer build of the test command) a benchmark's sources are
# checked by the compiler's front end but neither built nor linked: that keeps them compiling
# against the code they measure, while the programs themselves are built in Release by
# scripts/bench.sh.
function(telvane_add_benchmark target)
  if(NOT TELVANE_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LINK" ${ARGN})
  if(TELVANE_BENCH_LINK)
    add_executable(${target} ${ARG_SOURCES})
  else()
    # Checked, not built: the front end alone finds what no longer compiles against the code it
    # measures, at less than half the cost of code generation under the sanitizers.
    add_library(${target} OBJECT ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE -fsyntax-only)
    set(launcher "${PROJECT_SOURCE_DIR}/cmake/syntax-check.sh")
    if(TELVANE_CCACHE)
      list(APPEND launcher ${TELVANE_CCACHE})
    endif()
    set_target_properties(${target} PROPERTIES
      C_COMPILER_LAUNCHER "${launcher}" CXX_COMPILER_LAUNCHER "${launcher}")
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LINK} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY TELVANE_BENCH_TARGETS ${target})
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${target} PRIVATE benchmark::benchmark_main)
  endif()
endfunction()

# telvane_add_program_test(<name> SCRIPT script [ARGS ...] [TIMEOUT seconds] [WITHOUT_WINDOW_MANAGER]
#                          [SENDER_HOST] [NO_LEAK_CHECK] [LEAK_SUPPRESSIONS file] [ENVIRONMENT var=value ...])
#
# A program test: a bash script that drives the real telvane from outside, on an Xvfb of its own
# (run-with-xvfb.sh) under the openbox window manager (with-window-manager.sh) unless
# WITHOUT_WINDOW_MANAGER, with the kit of tests/Program/testing (the script sources
# $TELVANE_PROGRAM_KIT/Kit.sh). The kit finds the programs in the environment: TELVANE_PROGRAM,
# TELVANE_WINDOW_CLOSER, TELVANE_SENDER_SIMULATOR, with SENDER_HOST TELVANE_SENDER_HOST (the
# whole-road sender host), and TELVANE_ARTEFACTS, the build tree's artefacts folder. A script whose
# tool is missing ends with 77, which CTest reports as not run (the X server's and the window
# manager's wrappers fail instead, with 125). The leak check runs with the window manager's
# suppressions unless other suppressions are given or NO_LEAK_CHECK. Label "program"; the
# time-out is 600 s unless given.
function(telvane_add_program_test name)
  if(NOT TELVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "WITHOUT_WINDOW_MANAGER;SENDER_HOST;NO_LEAK_CHECK" "SCRIPT;TIMEOUT;LEAK_SUPPRESSIONS"
    "ARGS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_SCRIPT)
    message(FATAL_ERROR "telvane_add_program_test(${name}): no SCRIPT")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  if(NOT ARG_LEAK_SUPPRESSIONS)
    set(ARG_LEAK_SUPPRESSIONS ${PROJECT_SOURCE_DIR}/receiver/ui/kit/testing/window-manager-leaks.supp)
  endif()
  set(command ${PROJECT_SOURCE_DIR}/cmake/run-with-xvfb.sh)
  if(NOT ARG_WITHOUT_WINDOW_MANAGER)
    list(APPEND command bash ${PROJECT_SOURCE_DIR}/receiver/ui/kit/testing/with-window-manager.sh)
  endif()
  add_test(NAME ${name} COMMAND ${command} bash ${ARG_SCRIPT} ${ARG_ARGS})
  set(leaks 1)
  if(ARG_NO_LEAK_CHECK)
    set(leaks 0)
  endif()
  # The X libraries load with TLS blocks the sanitizer's interceptor misreads (as for the GL tests).
  set(env
    TELVANE_PROGRAM_KIT=${PROJECT_SOURCE_DIR}/tests/Program/testing
    TELVANE_PROGRAM=$<TARGET_FILE:telvane>
    TELVANE_WINDOW_CLOSER=$<TARGET_FILE:windowCloser>
    TELVANE_SENDER_SIMULATOR=$<TARGET_FILE:senderSimulatorProcess>
    TELVANE_ARTEFACTS=${CMAKE_BINARY_DIR}/artefacts
    ASAN_OPTIONS=detect_leaks=${leaks}:abort_on_error=0:intercept_tls_get_addr=0
    LSAN_OPTIONS=suppressions=${ARG_LEAK_SUPPRESSIONS}:print_suppressions=0
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    TELVANE_GL_DRIVER_KEEPER=$<TARGET_FILE:telvaneKeepGlDriver>
    ${ARG_ENVIRONMENT})
  if(ARG_SENDER_HOST)
    list(APPEND env TELVANE_SENDER_HOST=$<TARGET_FILE:wholeRoadSenderHost>)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS program SKIP_RETURN_CODE 77
    ENVIRONMENT "${env}")
endfunction()
