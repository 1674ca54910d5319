# The Windows build's libraries, built from Debian's sources (nothing of them is committed):
#   SQLite and SQLiteCpp   Debian's source package sqlitecpp (SQLiteCpp with SQLite's
#                          amalgamation beside it), fetched by apt-get source through a
#                          private apt folder in the build tree, both built static
#   nlohmann-json          an include folder holding it alone, copied from the machine's
#                          /usr/include, which a cross build must not see as a whole
#   GoogleTest             /usr/src/googletest, built with the cross compiler
# They give the same target names as the Linux build's find_package calls.

set(deps ${CMAKE_BINARY_DIR}/_deps)
set(sqlitecpp_source ${deps}/sqlitecpp)
if(NOT EXISTS ${sqlitecpp_source}/sqlite3/sqlite3.c)
  message(STATUS "Fetching Debian's source package sqlitecpp")
  execute_process(
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/fetch-debian-source.sh sqlitecpp ${deps}/apt ${sqlitecpp_source}
    RESULT_VARIABLE fetched)
  if(NOT fetched EQUAL 0 OR NOT EXISTS ${sqlitecpp_source}/sqlite3/sqlite3.c)
    message(FATAL_ERROR "Could not fetch the source package sqlitecpp (apt-get source)")
  endif()
endif()

# SQLite and SQLiteCpp share their options: SQLiteCpp calls what SQLite compiles in.
set(sqlite_options SQLITE_OMIT_LOAD_EXTENSION SQLITE_ENABLE_COLUMN_METADATA)
add_library(sqlite3 STATIC ${sqlitecpp_source}/sqlite3/sqlite3.c)
add_library(SQLite::SQLite3 ALIAS sqlite3)
target_include_directories(sqlite3 SYSTEM PUBLIC ${sqlitecpp_source}/sqlite3)
target_compile_definitions(sqlite3 PUBLIC ${sqlite_options})
target_compile_options(sqlite3 PRIVATE -w)

file(GLOB sqlitecpp_sources ${sqlitecpp_source}/src/*.cpp)
add_library(SQLiteCpp STATIC ${sqlitecpp_sources})
target_include_directories(SQLiteCpp SYSTEM PUBLIC ${sqlitecpp_source}/include)
target_link_libraries(SQLiteCpp PUBLIC sqlite3)

set(json_include ${deps}/nlohmann-json/include)
file(COPY /usr/include/nlohmann DESTINATION ${json_include})
add_library(nlohmann_json INTERFACE)
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${json_include})

if(TALLOWIN_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  # Its own CMake files give the GTest:: names.
  add_subdirectory(/usr/src/googletest ${deps}/googletest EXCLUDE_FROM_ALL)
endif()
