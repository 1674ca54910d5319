# tallowin_add_suite(<target> [TEST_PREFIX <prefix>])
#
# Registers a GoogleTest executable with CTest. On Linux each of its cases is a CTest test of
# its own (gtest_discover_tests). In the Windows build the executable is one CTest test,
# windows.<target>, run under Wine (the toolchain's CMAKE_CROSSCOMPILING_EMULATOR): every Wine
# start costs a few tenths of a second, which over hundreds of cases would outweigh the cases
# themselves. The Windows suites share the prefix's one wineserver, which windows.wine_start
# starts before the first of them and windows.wine_stop stops after the last.
if(WIN32)
  add_test(NAME windows.wine_start COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --start)
  add_test(NAME windows.wine_stop COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --stop)
  set_tests_properties(windows.wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  set_tests_properties(windows.wine_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
endif()

function(tallowin_add_suite target)
  cmake_parse_arguments(PARSE_ARGV 1 suite "" "TEST_PREFIX" "")
  if(WIN32)
    add_test(NAME windows.${target} COMMAND ${target})
    set_tests_properties(windows.${target} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600)
  else()
    gtest_discover_tests(${target} TEST_PREFIX "${suite_TEST_PREFIX}")
  endif()
endfunction()
