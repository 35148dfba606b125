# Runs at CTest time, before the tests: lists the cases of one GoogleTest executable and writes a
# CTest file with one entry per test suite, so that a suite's cases share one process (and one
# sanitizer start-up, one X server for the GL cases) while CTest still names the suite that failed
# and the output names the case. Executables whose cases each need a fresh process are listed case
# by case by CMake's own discovery instead.
#
# Called from the include file that telvane_add_test writes:
#   telvane_gtest_groups(EXECUTABLE exe EXECUTOR cmd... WORKING_DIR dir NAME target
#                        TIMEOUT seconds LABELS label ON_DEMAND_SUITES suites CTEST_FILE file)
# The ON_DEMAND_SUITES (a ;-list) get no entry: their cases run only when asked for (in a child that
# another case starts, or by hand).

function(telvane_gtest_groups)
  cmake_parse_arguments(ARG "" "EXECUTABLE;WORKING_DIR;NAME;TIMEOUT;LABELS;CTEST_FILE" "EXECUTOR;ON_DEMAND_SUITES" ${ARGN})
  execute_process(
    COMMAND ${ARG_EXECUTOR} "${ARG_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${ARG_WORKING_DIR}"
    TIMEOUT 120
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    # An entry that fails with the listing's output says more than a missing one.
    file(WRITE "${ARG_CTEST_FILE}"
      "add_test([==[${ARG_NAME}.Listing]==] ${CMAKE_COMMAND} -E echo [==[${ARG_NAME}: listing the cases failed (${result})]==])\n"
      "set_tests_properties([==[${ARG_NAME}.Listing]==] PROPERTIES FAIL_REGULAR_EXPRESSION listing)\n")
    return()
  endif()

  # The listing's lines are either "Suite." (with a type comment for typed suites) or two spaces
  # and a case name (with a parameter comment for value-parameterised cases).
  string(REPLACE ";" "\\;" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites)
  set(suite)
  foreach(line IN LISTS lines)
    if(line STREQUAL "" OR line MATCHES "^Running main|^Note: ")
      continue()
    endif()
    if(NOT line MATCHES "^  ")
      string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
      if(suite MATCHES "^DISABLED_")
        set(suite)
        continue()
      endif()
      list(APPEND suites "${suite}")
      set(count_${suite} 0)
    elseif(suite)
      string(STRIP "${line}" case)
      if(NOT case MATCHES "^DISABLED_")
        math(EXPR count_${suite} "${count_${suite}} + 1")
      endif()
    endif()
  endforeach()

  set(script "")
  foreach(suite IN LISTS suites)
    # CTest reads this file under its old policies: no IN_LIST.
    list(FIND ARG_ON_DEMAND_SUITES "${suite}" on_demand)
    if(count_${suite} EQUAL 0 OR NOT on_demand EQUAL -1)
      continue()
    endif()
    # Each case keeps the time it had alone; a hung suite still ends.
    math(EXPR timeout "${ARG_TIMEOUT} * ${count_${suite}}")
    if(timeout GREATER 1500)
      set(timeout 1500)
    endif()
    set(command "")
    foreach(word IN LISTS ARG_EXECUTOR)
      string(APPEND command " [==[${word}]==]")
    endforeach()
    string(APPEND script
      "add_test([==[${ARG_NAME}.${suite}]==]${command} [==[${ARG_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${ARG_NAME}.${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${ARG_WORKING_DIR}]==] TIMEOUT ${timeout}")
    if(ARG_LABELS)
      string(APPEND script " LABELS [==[${ARG_LABELS}]==]")
    endif()
    string(APPEND script ")\n")
  endforeach()
  file(WRITE "${ARG_CTEST_FILE}" "${script}")
endfunction()
