# telvane_slice_library(<target> SOURCES a.ice ... [INCLUDE_DIRS dir ...] [LINK lib ...])
#
# Runs slice2cpp (C++98 mapping) on each .ice file into the build tree and builds the generated
# code as a static library. The generated headers are included as "<Name>.h" from the target's
# binary directory; Slice files of other Slice libraries are found through INCLUDE_DIRS.
function(telvane_slice_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;INCLUDE_DIRS;LINK" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/slice)
  file(MAKE_DIRECTORY ${out_dir})
  set(include_flags -I${TELVANE_ICE_SLICE_DIR} -I${CMAKE_CURRENT_SOURCE_DIR})
  foreach(dir IN LISTS ARG_INCLUDE_DIRS)
    list(APPEND include_flags -I${dir})
  endforeach()
  set(generated)
  foreach(ice IN LISTS ARG_SOURCES)
    get_filename_component(abs ${ice} ABSOLUTE)
    get_filename_component(name ${ice} NAME_WE)
    set(cpp ${out_dir}/${name}.cpp)
    set(h ${out_dir}/${name}.h)
    add_custom_command(
      OUTPUT ${cpp} ${h}
      COMMAND ${TELVANE_SLICE2CPP} ${include_flags} --output-dir ${out_dir} ${abs}
      DEPENDS ${abs} ${TELVANE_SLICE2CPP}
      COMMENT "slice2cpp ${name}.ice"
      VERBATIM)
    list(APPEND generated ${cpp} ${h})
  endforeach()
  add_library(${target} STATIC ${generated})
  target_include_directories(${target} SYSTEM PUBLIC ${out_dir})
  target_link_libraries(${target} PUBLIC Ice::Ice ${ARG_LINK})
  # Generated code is not ours to keep warning-free.
  target_compile_options(${target} PRIVATE -w)
endfunction()
