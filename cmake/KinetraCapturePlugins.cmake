include_guard(GLOBAL)

# kinetra_use_capturer_plugins(<test target>)
#
# Lets a sending-side test or benchmark program load the capturer plug-ins of Extensions/Kinetra/Pipeline/testing
# through the component framework: links the capture testing library (SyntheticScreen,
# CapturerPlugins and the capturers' code, which the plug-ins take from the program), exports the
# program's symbols, builds the plug-ins first and hands their paths to the sources as
# SYNTHETIC_CAPTURER_PLUGIN and XSHM_CAPTURER_PLUGIN.
function(kinetra_use_capturer_plugins target)
  if(NOT (TELVANE_TESTS OR TELVANE_BENCH) OR NOT TARGET ${target})
    return()
  endif()
  target_link_libraries(${target} PRIVATE kinetraCaptureTesting)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(${target} kinetraSyntheticCapturerPlugin kinetraXShmCapturerPlugin)
  target_compile_definitions(${target} PRIVATE
    SYNTHETIC_CAPTURER_PLUGIN="$<TARGET_FILE:kinetraSyntheticCapturerPlugin>"
    XSHM_CAPTURER_PLUGIN="$<TARGET_FILE:kinetraXShmCapturerPlugin>")
endfunction()
