# The Windows build's libraries, built from Debian's sources (nothing of them is committed):
#   SQLite and SQLiteCpp   Debian's source package sqlitecpp (SQLiteCpp with SQLite's
#                          amalgamation beside it), fetched by apt-get source through a
#                          private apt folder in the build tree, both built static
#   libical                Debian's source package libical3, fetched the same way, its C
#                          library built static by its own CMake files with this toolchain
#   nlohmann-json          an include folder holding it alone, copied from the machine's
#                          /usr/include, which a cross build must not see as a whole
#   GoogleTest             /usr/src/googletest, built with the cross compiler
# They give the same target names as the Linux build's find_package calls.

set(deps ${CMAKE_BINARY_DIR}/_deps)

# Unpacks Debian's source package `package` into `folder` unless `probe` is there already.
function(tallowin_fetch_debian_source package folder probe)
  if(EXISTS ${folder}/${probe})
    return()
  endif()
  message(STATUS "Fetching Debian's source package ${package}")
  execute_process(
    COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/fetch-debian-source.sh ${package} ${deps}/apt ${folder}
    RESULT_VARIABLE fetched)
  if(NOT fetched EQUAL 0 OR NOT EXISTS ${folder}/${probe})
    message(FATAL_ERROR "Could not fetch the source package ${package} (apt-get source)")
  endif()
endfunction()

set(sqlitecpp_source ${deps}/sqlitecpp)
tallowin_fetch_debian_source(sqlitecpp ${sqlitecpp_source} sqlite3/sqlite3.c)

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

# libical: the C library alone (its target `ical`; not icalss or icalvcal), no bindings,
# documents, tests or optional dependencies. Its one header, ical.h, is generated into the
# build folder and includes only its export header from the source.
include(ExternalProject)
set(libical_source ${deps}/libical)
set(libical_build ${deps}/libical-build)
set(libical_install ${deps}/libical-install)
tallowin_fetch_debian_source(libical3 ${libical_source} src/libical/icalcomponent.c)
ExternalProject_Add(libical_build
  SOURCE_DIR ${libical_source}
  BINARY_DIR ${libical_build}
  INSTALL_DIR ${libical_install}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_C_FLAGS_RELEASE=${CMAKE_C_FLAGS_RELEASE}
    -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
    -DSTATIC_ONLY=ON
    -DWITH_CXX_BINDINGS=OFF
    -DICAL_GLIB=OFF
    -DICAL_BUILD_DOCS=OFF
    -DGOBJECT_INTROSPECTION=OFF
    -DLIBICAL_BUILD_TESTING=OFF
    -DCMAKE_DISABLE_FIND_PACKAGE_ICU=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_BerkeleyDB=ON
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ical
  INSTALL_COMMAND ${CMAKE_COMMAND} -E copy_if_different <BINARY_DIR>/src/libical/ical.h
      <SOURCE_DIR>/src/libical/libical_ical_export.h <INSTALL_DIR>/include/libical
    COMMAND ${CMAKE_COMMAND} -E copy_if_different <BINARY_DIR>/bin/libical.a <INSTALL_DIR>/lib
  BUILD_BYPRODUCTS ${libical_install}/lib/libical.a
  EXCLUDE_FROM_ALL ON)
file(MAKE_DIRECTORY ${libical_install}/include/libical ${libical_install}/lib)
add_library(PkgConfig::LIBICAL STATIC IMPORTED GLOBAL)
set_target_properties(PkgConfig::LIBICAL PROPERTIES
  IMPORTED_LOCATION ${libical_install}/lib/libical.a
  INTERFACE_INCLUDE_DIRECTORIES ${libical_install}/include
  INTERFACE_COMPILE_DEFINITIONS LIBICAL_ICAL_STATIC_DEFINE)
add_dependencies(PkgConfig::LIBICAL libical_build)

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
