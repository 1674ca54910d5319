# The program's native components for its notices: what each build compiles into the program,
# links or ships beside it, each with its licence text read at build time (Debian's copyright
# file of the package it comes from, or the licence the NuGet package carries). The page's
# own components come from the page build (frontend/tools/notices.mjs); packaging/notices.mjs
# joins both into the build's THIRD-PARTY-NOTICES, the third-party-notices.json the page
# files serve to the About dialog, and (Linux) the Debian package's copyright file.
#
#   TALLOWIN_NOTICE_COMPONENTS   the list, written to this JSON file at configure time
#   TALLOWIN_NOTICE_FILES        the licence files it names (build dependencies)
#   TALLOWIN_NOTICES_DIR         where the build writes the joined notices

set(TALLOWIN_NOTICE_COMPONENTS ${CMAKE_BINARY_DIR}/notices/native-components.json)
set(TALLOWIN_NOTICES_DIR ${CMAKE_BINARY_DIR}/notices)
set(TALLOWIN_NOTICE_FILES)
set(notice_entries "")

# tallowin_notice(NAME <name> PART program|linked|shipped
#                 (DEBIAN_PACKAGE <package> | FILE <licence file> LICENSE <SPDX name>)
#                 [VERSION <version>])
# PART: compiled into the program, a shared library it links from the system, or a file
# shipped beside it. A Debian package gives the licence text (its copyright file), the
# licence's name (from that file's `Files: *` paragraph) and the version, unless given (a
# copyright file not in the machine-readable format needs LICENSE).
function(tallowin_notice)
  cmake_parse_arguments(arg "" "NAME;PART;DEBIAN_PACKAGE;FILE;LICENSE;VERSION" "" ${ARGN})
  set(version "${arg_VERSION}")
  if(arg_DEBIAN_PACKAGE)
    set(file /usr/share/doc/${arg_DEBIAN_PACKAGE}/copyright)
    if(NOT version)
      execute_process(COMMAND dpkg-query -W -f=\${Version} ${arg_DEBIAN_PACKAGE}
        OUTPUT_VARIABLE version RESULT_VARIABLE queried ERROR_QUIET)
      if(NOT queried EQUAL 0)
        message(FATAL_ERROR "notices: the Debian package ${arg_DEBIAN_PACKAGE} is not installed")
      endif()
    endif()
  else()
    set(file ${arg_FILE})
  endif()
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "notices: no licence text for ${arg_NAME} (${file})")
  endif()
  set(entry "{}")
  string(JSON entry SET ${entry} name "\"${arg_NAME}\"")
  string(JSON entry SET ${entry} version "\"${version}\"")
  string(JSON entry SET ${entry} part "\"${arg_PART}\"")
  string(JSON entry SET ${entry} file "\"${file}\"")
  if(arg_LICENSE)
    string(JSON entry SET ${entry} license "\"${arg_LICENSE}\"")
  endif()
  if(arg_DEBIAN_PACKAGE)
    string(JSON entry SET ${entry} debianPackage "\"${arg_DEBIAN_PACKAGE}\"")
  endif()
  if(notice_entries)
    set(notice_entries "${notice_entries},\n ${entry}" PARENT_SCOPE)
  else()
    set(notice_entries " ${entry}" PARENT_SCOPE)
  endif()
  set(TALLOWIN_NOTICE_FILES ${TALLOWIN_NOTICE_FILES} ${file} PARENT_SCOPE)
endfunction()

if(WIN32)
  # Everything is linked statically (cmake/toolchains/mingw-w64.cmake); only the WebView2
  # loader is shipped beside the program.
  file(STRINGS ${CMAKE_BINARY_DIR}/_deps/sqlitecpp/sqlite3/sqlite3.h sqlite_version_line
    REGEX "^#define SQLITE_VERSION +\"")
  string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" sqlite_version "${sqlite_version_line}")
  tallowin_notice(NAME SQLite PART program DEBIAN_PACKAGE libsqlite3-0 VERSION ${sqlite_version})
  tallowin_notice(NAME SQLiteCpp PART program DEBIAN_PACKAGE libsqlitecpp-dev)
  tallowin_notice(NAME libical PART program DEBIAN_PACKAGE libical3)
  tallowin_notice(NAME "JSON for Modern C++" PART program DEBIAN_PACKAGE nlohmann-json3-dev)
  tallowin_notice(NAME "mingw-w64 runtime" PART program DEBIAN_PACKAGE mingw-w64-x86-64-dev)
  # Its copyright file is not in the machine-readable format: the licence is named here.
  tallowin_notice(NAME "GCC runtime libraries" PART program DEBIAN_PACKAGE gcc-mingw-w64-base
    LICENSE "GPL-3.0-or-later WITH GCC-exception-3.1")
  tallowin_notice(NAME "WebView2 SDK (WebView2Loader.dll)" PART shipped
    FILE ${WEBVIEW2_LICENSE} LICENSE LicenseRef-Microsoft-WebView2-SDK VERSION ${WEBVIEW2_VERSION})
else()
  # Compiled in: SQLiteCpp (Debian ships it as a static library) and JSON for Modern C++
  # (headers). Linked: the shared libraries the program loads from the system.
  tallowin_notice(NAME SQLiteCpp PART program DEBIAN_PACKAGE libsqlitecpp-dev)
  tallowin_notice(NAME "JSON for Modern C++" PART program DEBIAN_PACKAGE nlohmann-json3-dev)
  tallowin_notice(NAME SQLite PART linked DEBIAN_PACKAGE libsqlite3-0)
  tallowin_notice(NAME libical PART linked DEBIAN_PACKAGE libical3)
  tallowin_notice(NAME GLib PART linked DEBIAN_PACKAGE libglib2.0-0)
  tallowin_notice(NAME "GTK 3" PART linked DEBIAN_PACKAGE libgtk-3-0)
  tallowin_notice(NAME libsoup PART linked DEBIAN_PACKAGE libsoup-3.0-0)
  tallowin_notice(NAME WebKitGTK PART linked DEBIAN_PACKAGE libwebkit2gtk-4.1-0)
endif()

file(CONFIGURE OUTPUT ${TALLOWIN_NOTICE_COMPONENTS} CONTENT "[\n${notice_entries}\n]\n")
