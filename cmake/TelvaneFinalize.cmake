include_guard(GLOBAL)

# Build settings that depend on what a target links, applied once every folder has been added
# (a library may be defined after the test or fuzzer that links it).

# telvane_link_closure(<target> <out-var> [USAGE]): the project's targets that <target> links,
# directly or through other targets, and the imported ones they bring (Qt, Ice, ...). With USAGE,
# the targets whose headers <target> sees: what it links itself and, below that, only what is
# passed on as a usage requirement (a library's private dependencies, $<LINK_ONLY:...>, are
# linked but their headers are not on the path).
function(telvane_link_closure target out)
  cmake_parse_arguments(ARG "USAGE" "" "" ${ARGN})
  set(seen)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      set(current ${aliased})
    endif()
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(imported ${current} IMPORTED)
    set(links)
    if(NOT imported AND (NOT ARG_USAGE OR current STREQUAL target))
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      if(ARG_USAGE AND link MATCHES "^\\$<LINK_ONLY:")
        continue()
      endif()
      # $<LINK_ONLY:x> and similar wrappers name a target all the same.
      string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" link "${link}")
      if(TARGET ${link})
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The fuzzers' coverage is wanted in the code they reach, not everywhere: the project's libraries in
# a fuzzer's link closure (and the fuzzer's own sources) are built with it; the rest of the tree,
# the tests above all, is spared its compile time and run time.
function(telvane_instrument_fuzzed_code)
  get_property(fuzzers GLOBAL PROPERTY TELVANE_FUZZERS)
  set(instrumented)
  foreach(fuzzer IN LISTS fuzzers)
    telvane_link_closure(${fuzzer} closure)
    foreach(target IN LISTS closure)
      if(target IN_LIST instrumented)
        continue()
      endif()
      get_target_property(imported ${target} IMPORTED)
      get_target_property(type ${target} TYPE)
      if(imported OR type STREQUAL "INTERFACE_LIBRARY")
        continue()
      endif()
      set_property(TARGET ${target} APPEND PROPERTY COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
      list(APPEND instrumented ${target})
    endforeach()
  endforeach()
endfunction()

# The targets' sources share the headers of the outside libraries they see (GoogleTest for the
# test programs, Ice, Qt, the standard library): targets that see the same ones and compile with
# the same options share one precompiled header, built once by a target of its own
# (telvaneSharedHeaders<n>, with an empty unit). The compiler takes a header only with the
# language options it was built with and reads the definitions a target adds after it, so
# options are part of what makes two targets share one and definitions are not (none of these
# headers reads a project definition). Targets with C sources go without (the header list is C++).
function(telvane_share_precompiled_headers)
  cmake_parse_arguments(ARG "TESTS" "" "TARGETS" ${ARGN})
  get_property(keys GLOBAL PROPERTY TELVANE_SHARED_HEADER_KEYS)
  foreach(consumer IN LISTS ARG_TARGETS)
    get_target_property(sources ${consumer} SOURCES)
    set(c_sources ${sources})
    list(FILTER c_sources INCLUDE REGEX "\\.c$")
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    get_target_property(options ${consumer} COMPILE_OPTIONS)
    if(NOT options)
      set(options)
    endif()
    get_target_property(own ${consumer} PRECOMPILE_HEADERS)
    get_target_property(reused ${consumer} PRECOMPILE_HEADERS_REUSE_FROM)
    if(c_sources OR NOT sources OR own OR reused)
      continue()
    endif()
    # Sources that are only checked read the header that the built ones with their options read.
    list(REMOVE_ITEM options -fsyntax-only)
    telvane_link_closure(${consumer} closure USAGE)
    set(headers
      <algorithm> <atomic> <chrono> <cstdint> <cstring> <functional> <map> <memory> <mutex>
      <string> <thread> <vector>)
    set(libraries)
    if(ARG_TESTS)
      list(PREPEND headers <gtest/gtest.h> <gmock/gmock.h>)
      list(APPEND libraries GTest::gtest GTest::gmock)
    endif()
    if("Ice::Ice" IN_LIST closure)
      list(APPEND headers <Ice/Ice.h>)
      list(APPEND libraries Ice::Ice)
    endif()
    if("Qt5::Core" IN_LIST closure)
      list(APPEND headers <QByteArray> <QCoreApplication> <QObject> <QString> <QStringList> <QTimer>)
      list(APPEND libraries Qt5::Core)
    endif()
    if("Qt5::Widgets" IN_LIST closure)
      list(APPEND headers <QApplication> <QWidget>)
      list(APPEND libraries Qt5::Widgets)
    endif()
    # The options the target compiles with: its own, those its libraries pass on (Qt's -fPIC),
    # and whether its code is position-independent for an executable or for a library.
    set(passed_on)
    foreach(target IN LISTS closure)
      get_target_property(interface ${target} INTERFACE_COMPILE_OPTIONS)
      if(interface)
        list(APPEND passed_on ${interface})
      endif()
    endforeach()
    get_target_property(type ${consumer} TYPE)
    get_target_property(pic ${consumer} POSITION_INDEPENDENT_CODE)
    set(position)
    if(pic AND type STREQUAL "EXECUTABLE")
      set(position ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    elseif(pic OR type MATCHES "^(SHARED|MODULE)_LIBRARY$")
      set(position ${CMAKE_CXX_COMPILE_OPTIONS_PIC})
    endif()
    string(REPLACE ";" " " key "${libraries}|${headers}|${position}|${options}|${passed_on}")
    list(FIND keys "${key}" index)
    set(donor telvaneSharedHeaders${index})
    if(index EQUAL -1)
      list(LENGTH keys index)
      list(APPEND keys "${key}")
      set(donor telvaneSharedHeaders${index})
      set(source ${CMAKE_BINARY_DIR}/sharedHeaders/${donor}.cpp)
      file(CONFIGURE OUTPUT ${source} CONTENT "// The shared precompiled header's own unit.\n")
      add_library(${donor} OBJECT ${source})
      target_link_libraries(${donor} PRIVATE ${libraries})
      set_target_properties(${donor} PROPERTIES POSITION_INDEPENDENT_CODE OFF UNITY_BUILD OFF
        COMPILE_OPTIONS "${position};${options};${passed_on}")
      target_precompile_headers(${donor} PRIVATE ${headers})
      if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # Without the time stamp the header's build is the same bytes every time, which the
        # compiler cache needs to reuse it and the units that read it.
        target_compile_options(${donor} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
      endif()
    endif()
    target_precompile_headers(${consumer} REUSE_FROM ${donor})
  endforeach()
  set_property(GLOBAL PROPERTY TELVANE_SHARED_HEADER_KEYS "${keys}")
endfunction()

# Every library target the project defines below <dir>; with EXECUTABLES, its programs too.
function(telvane_project_libraries dir out)
  cmake_parse_arguments(ARG "EXECUTABLES" "" "" ${ARGN})
  set(types "^(STATIC|OBJECT|SHARED|MODULE)_LIBRARY$")
  if(ARG_EXECUTABLES)
    set(types "${types}|^EXECUTABLE$")
  endif()
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "${types}")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    telvane_project_libraries(${child} below ${ARGN})
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# C sources gain little (no heavy headers) and the transport's features each define the same
# static hooks; Qt's resource sources each define the same static tables.
function(telvane_unity_exclusions target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(alone)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.c$" OR source MATCHES "(^|/)qrc_[^/]*\\.cpp$")
      # Relative names are read from the directory that calls this, not the target's.
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
      list(APPEND alone ${source})
    endif()
  endforeach()
  if(alone)
    set_source_files_properties(${alone} TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# The libraries' and test programs' sources share most of their headers (Qt, Ice, GoogleTest, the
# standard library), and each source compiled alone parses them and emits their inline code
# again: compiled a few at a time as one unit, a sanitizer build of the tree takes a fraction of
# the time. A target opts out with TELVANE_NO_UNITY; a source whose file-local names clash with
# another's in the same target is marked SKIP_UNITY_BUILD_INCLUSION.
function(telvane_unity_build)
  telvane_project_libraries(${PROJECT_SOURCE_DIR} targets)
  if(TELVANE_TESTS)
    get_property(tests GLOBAL PROPERTY TELVANE_TESTS_TARGETS)
    list(APPEND targets ${tests})
  endif()
  foreach(target IN LISTS targets)
    get_target_property(opted_out ${target} TELVANE_NO_UNITY)
    if(NOT opted_out)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TELVANE_UNITY_BATCH})
      telvane_unity_exclusions(${target})
    endif()
  endforeach()
endfunction()

# The code that a sanitizer build's tests spend their time in is the codecs', the image and
# decode paths' and the transport's (video, the video extension's encoders, decoders, H.264 and
# image processors, transport, utilities and platform keep their optimisation). The rest (the
# program's windows and sessions, the Ice glue of the protocols and streams, the media graph, the
# capture pipeline's control, the settings, the tests' senders) runs a few times a frame at most,
# and compiles in less than half the time without the optimiser, every sanitizer check kept.
set(TELVANE_UNOPTIMISED_FOLDERS receiver core/LegacyProtocol Properties tests vessasocket/src crestal
  mediaStream Extensions/Kinetra/VideoStream Extensions/Kinetra/MediaStream
  Extensions/Kinetra/DisplayStream Extensions/Kinetra/VideoProtocol Extensions/Kinetra/Pipeline)
function(telvane_unoptimised_debug_code)
  foreach(folder IN LISTS TELVANE_UNOPTIMISED_FOLDERS)
    if(EXISTS ${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      telvane_project_libraries(${PROJECT_SOURCE_DIR}/${folder} targets EXECUTABLES)
      foreach(target IN LISTS targets)
        target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
      endforeach()
    endif()
  endforeach()
endfunction()

function(telvane_finalize_targets)
  if(TELVANE_SANITIZE)
    telvane_unoptimised_debug_code()
  endif()
  if(TELVANE_UNITY)
    telvane_unity_build()
    # The test programs, whose own sources only this build compiles (scripts/check-sources-alone.py
    # checks the sources that the run, demo and bench builds compile one by one).
    get_property(tests GLOBAL PROPERTY TELVANE_TESTS_TARGETS)
    string(REPLACE ";" "\n" listed "${tests}")
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/test-programs.txt CONTENT "${listed}\n")
  endif()
  if(TELVANE_FUZZ)
    telvane_instrument_fuzzed_code()
  endif()
  if(TELVANE_PCH)
    # Every build reads the same shared headers as each source's prelude, so that a source that
    # compiles alone with them in the sanitizer build's check (scripts/check-sources-alone.py)
    # compiles in the others too.
    telvane_project_libraries(${PROJECT_SOURCE_DIR} libraries)
    get_property(benchmarks GLOBAL PROPERTY TELVANE_BENCH_TARGETS)
    # Only-checked benchmarks are object libraries, and already among the libraries.
    list(REMOVE_ITEM benchmarks ${libraries})
    telvane_share_precompiled_headers(TARGETS ${libraries} ${benchmarks})
    if(TELVANE_TESTS)
      get_property(tests GLOBAL PROPERTY TELVANE_TESTS_TARGETS)
      telvane_share_precompiled_headers(TESTS TARGETS ${tests})
    endif()
  endif()
endfunction()
