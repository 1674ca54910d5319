# tallowin_add_library(<name> <sources...> [PUBLIC <libraries...>] [PRIVATE <libraries...>])
#
# The static library tallowin_<name> and its alias tallowin::<name>. Its headers, like all
# of the project's, are named from the source root ("base/log.hpp"); it links PUBLIC what
# its headers include and PRIVATE what only its sources include.
function(tallowin_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 library "" "" "PUBLIC;PRIVATE")
  add_library(tallowin_${name} STATIC ${library_UNPARSED_ARGUMENTS})
  add_library(tallowin::${name} ALIAS tallowin_${name})
  target_include_directories(tallowin_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(tallowin_${name} PUBLIC ${library_PUBLIC} PRIVATE ${library_PRIVATE})
endfunction()

# tallowin_add_subdirectories(<folder>...)
#
# add_subdirectory for each folder but those the build leaves out (TALLOWIN_LINUX_ONLY in the
# Windows build, TALLOWIN_WINDOWS_ONLY in the Linux build; both in the top-level CMakeLists.txt).
function(tallowin_add_subdirectories)
  foreach(folder IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE
               OUTPUT_VARIABLE absolute)
    cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
    string(REGEX REPLACE "/$" "" relative "${relative}")
    if(WIN32)
      set(left_out ${TALLOWIN_LINUX_ONLY})
    else()
      set(left_out ${TALLOWIN_WINDOWS_ONLY})
    endif()
    if(NOT relative IN_LIST left_out)
      add_subdirectory(${folder})
    endif()
  endforeach()
endfunction()
