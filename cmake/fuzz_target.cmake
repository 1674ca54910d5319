# tallowin_add_fuzz_target(<name> SOURCES <files...> LIBRARIES <targets...> [LINK <flags...>]
#                          [SECONDS <n> [SEEDS <folder>]])
#
# A libFuzzer target built with clang++ (AddressSanitizer and UBSan) apart from the main
# build, whose compiler may differ: the fuzz entry point and its helpers in SOURCES, plus
# the sources of the LIBRARIES and of every tallowin library they link. The custom target
# fuzz_<name> writes <current binary dir>/fuzz/<name>. With SECONDS it is built with the
# rest and CTest runs it for that long (the test fuzz.<name>), starting from the files in
# SEEDS (relative to the current source folder) and keeping what it learns in
# <current binary dir>/fuzz/<name>-corpus. LINK adds the system libraries the sources need.
# Without clang++, or in a build that leaves fuzzers out (TALLOWIN_FUZZ_TARGETS), it is left out.
find_program(TALLOWIN_CLANGXX clang++)

# Appends to `out` the sources of `target` and of the tallowin libraries it links, each
# library once.
function(_tallowin_library_sources target out)
  get_target_property(real ${target} ALIASED_TARGET)
  if(NOT real)
    set(real ${target})
  endif()
  get_property(seen GLOBAL PROPERTY _tallowin_fuzz_seen)
  if(real IN_LIST seen OR NOT real MATCHES "^tallowin_")
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _tallowin_fuzz_seen ${real})
  set(sources ${${out}})
  get_target_property(directory ${real} SOURCE_DIR)
  get_target_property(own ${real} SOURCES)
  list(FILTER own INCLUDE REGEX "\\.cpp$")
  foreach(source IN LISTS own)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${directory})
    list(APPEND sources ${source})
  endforeach()
  get_target_property(linked ${real} LINK_LIBRARIES)
  foreach(library IN LISTS linked)
    if(TARGET ${library})
      _tallowin_library_sources(${library} sources)
    endif()
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

function(tallowin_add_fuzz_target name)
  if(NOT TALLOWIN_CLANGXX OR NOT TALLOWIN_FUZZ_TARGETS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 fuzz "" "SECONDS;SEEDS" "SOURCES;LIBRARIES;LINK")
  set(sources)
  foreach(source IN LISTS fuzz_SOURCES)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${source})
  endforeach()
  set_property(GLOBAL PROPERTY _tallowin_fuzz_seen "")
  foreach(library IN LISTS fuzz_LIBRARIES)
    _tallowin_library_sources(${library} sources)
  endforeach()
  set(binary ${CMAKE_CURRENT_BINARY_DIR}/fuzz/${name})
  add_custom_command(
    OUTPUT ${binary}
    COMMAND ${TALLOWIN_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Wno-unknown-warning-option
      -I${CMAKE_SOURCE_DIR} ${sources} -o ${binary} ${fuzz_LINK}
    DEPENDS ${sources}
    COMMENT "Building the ${name} fuzz target with clang++"
    VERBATIM)
  if(NOT fuzz_SECONDS)
    add_custom_target(fuzz_${name} DEPENDS ${binary})
    return()
  endif()
  add_custom_target(fuzz_${name} ALL DEPENDS ${binary})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/fuzz/${name}-corpus)
  file(MAKE_DIRECTORY ${corpus})
  set(seeds)
  if(fuzz_SEEDS)
    cmake_path(ABSOLUTE_PATH fuzz_SEEDS BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE seeds)
  endif()
  # New inputs go to the corpus folder, the seeds are only read; a crash's input is written
  # beside the binary.
  add_test(NAME fuzz.${name}
    COMMAND ${binary} -max_total_time=${fuzz_SECONDS} -timeout=10 -rss_limit_mb=2048 ${corpus} ${seeds}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
  math(EXPR timeout "${fuzz_SECONDS} * 3 + 60")
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT ${timeout})
endfunction()
