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
