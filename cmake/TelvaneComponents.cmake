include_guard(GLOBAL)

# telvane_add_subfolders()
#
# Adds every direct subfolder of the current source folder that has a CMakeLists.txt, so a
# component arrives by bringing its own folder and nothing above it has to change.
function(telvane_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
