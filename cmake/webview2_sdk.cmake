# The WebView2 SDK for the Windows build, restored from NuGet with the .NET SDK's ordinary
# restore of shell/webview2/sdk/WebView2Sdk.csproj (the one place that pins its version) into
# the build tree; nothing of it is committed. Defines
#   WebView2::Headers        WebView2.h and WebView2EnvironmentOptions.h, a generated
#                            EventToken.h that includes mingw-w64's eventtoken.h, and a
#                            generated WebView2TargetVersion.h (WEBVIEW2_TARGET_VERSION)
#   WEBVIEW2_HEADER          the path of WebView2.h
#   WEBVIEW2_LOADER_DLL      build/native/x64/WebView2Loader.dll (loaded at run time, never linked)
#   WEBVIEW2_LICENSE         the package's licence
set(webview2_project ${PROJECT_SOURCE_DIR}/shell/webview2/sdk/WebView2Sdk.csproj)
file(READ ${webview2_project} webview2_project_text)
if(NOT webview2_project_text MATCHES "Include=\"Microsoft.Web.WebView2\" Version=\"([0-9.]+)\"")
  message(FATAL_ERROR "no pinned Microsoft.Web.WebView2 version in ${webview2_project}")
endif()
set(WEBVIEW2_VERSION ${CMAKE_MATCH_1})
set(webview2_packages ${CMAKE_BINARY_DIR}/webview2-sdk/packages)
set(webview2_package ${webview2_packages}/microsoft.web.webview2/${WEBVIEW2_VERSION})

if(NOT EXISTS ${webview2_package}/build/native/include/WebView2.h)
  find_program(DOTNET_EXECUTABLE dotnet REQUIRED)
  message(STATUS "Restoring Microsoft.Web.WebView2 ${WEBVIEW2_VERSION}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
      DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
      ${DOTNET_EXECUTABLE} restore ${webview2_project} --packages ${webview2_packages}
      -p:MSBuildProjectExtensionsPath=${CMAKE_BINARY_DIR}/webview2-sdk/obj/
    RESULT_VARIABLE restored
    OUTPUT_VARIABLE restore_output
    ERROR_VARIABLE restore_output)
  if(NOT restored EQUAL 0)
    message(FATAL_ERROR "dotnet restore of the WebView2 SDK failed:\n${restore_output}")
  endif()
endif()

set(webview2_native ${webview2_package}/build/native)
foreach(file include/WebView2.h include/WebView2EnvironmentOptions.h x64/WebView2Loader.dll
             x64/WebView2Loader.dll.lib)
  if(NOT EXISTS ${webview2_native}/${file})
    message(FATAL_ERROR "the WebView2 SDK package lacks build/native/${file}")
  endif()
endforeach()
set(WEBVIEW2_HEADER ${webview2_native}/include/WebView2.h)
set(WEBVIEW2_LOADER_DLL ${webview2_native}/x64/WebView2Loader.dll)
set(WEBVIEW2_LICENSE ${webview2_package}/LICENSE.txt)

# WebView2.h includes "EventToken.h"; mingw-w64 spells it eventtoken.h.
set(webview2_shim ${CMAKE_BINARY_DIR}/webview2-sdk/shim)
file(CONFIGURE OUTPUT ${webview2_shim}/EventToken.h CONTENT "#include <eventtoken.h>\n")
# The runtime version the SDK targets, which its own environment options hand the loader. Their
# header needs WRL, which mingw-w64 lacks, so the version is taken from it into a header of
# its own (WebView2TargetVersion.h: WEBVIEW2_TARGET_VERSION).
file(STRINGS ${webview2_native}/include/WebView2EnvironmentOptions.h webview2_target_line
     REGEX "#define CORE_WEBVIEW_TARGET_PRODUCT_VERSION ")
if(NOT webview2_target_line MATCHES "L\"([0-9.]+)\"")
  message(FATAL_ERROR "no target version in the WebView2 SDK's WebView2EnvironmentOptions.h")
endif()
file(CONFIGURE OUTPUT ${webview2_shim}/WebView2TargetVersion.h
     CONTENT "#pragma once\n#define WEBVIEW2_TARGET_VERSION L\"${CMAKE_MATCH_1}\"\n")

add_library(webview2_headers INTERFACE)
add_library(WebView2::Headers ALIAS webview2_headers)
# System includes: the SDK's header is not ours to keep free of warnings.
target_include_directories(webview2_headers SYSTEM INTERFACE ${webview2_native}/include ${webview2_shim})
target_compile_definitions(webview2_headers INTERFACE
  UNICODE _UNICODE WINVER=0x0A00 _WIN32_WINNT=0x0A00 NOMINMAX)
