# The installer, tallowin-<version>-setup.exe in the build folder, made by Debian's makensis
# from installer.nsi; target tallowin_installer (scripts/build-windows.sh tallowin_installer).
find_program(MAKENSIS makensis REQUIRED)
set(TALLOWIN_INSTALLER ${CMAKE_BINARY_DIR}/tallowin-${PROJECT_VERSION}-setup.exe)
set(installer_script ${CMAKE_CURRENT_LIST_DIR}/installer.nsi)

# The licence and this build's notices beside tallowin.exe, with Windows line ends.
set(windows_license ${CMAKE_BINARY_DIR}/LICENSE.txt)
set(windows_notices ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
set(crlf_script ${CMAKE_CURRENT_LIST_DIR}/crlf.cmake)
add_custom_command(
  OUTPUT ${windows_license} ${windows_notices}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/LICENSE -DOUTPUT=${windows_license} -P ${crlf_script}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${TALLOWIN_NOTICES_TEXT} -DOUTPUT=${windows_notices} -P ${crlf_script}
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${TALLOWIN_NOTICES_TEXT} ${crlf_script} tallowin_notices
  COMMENT "Writing LICENSE.txt and THIRD-PARTY-NOTICES.txt"
  VERBATIM)

add_custom_command(
  OUTPUT ${TALLOWIN_INSTALLER}
  COMMAND ${MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DPUBLISHER=${TALLOWIN_PUBLISHER}
    -DCOPYRIGHT=${TALLOWIN_COPYRIGHT}
    -DPROGRAM=$<TARGET_FILE:tallowin> -DLOADER=${WEBVIEW2_LOADER_DLL} -DLOADER_LICENSE=${WEBVIEW2_LICENSE}
    -DLICENSE=${windows_license} -DNOTICES=${windows_notices}
    -DOUTFILE=${TALLOWIN_INSTALLER} ${installer_script}
  DEPENDS tallowin ${installer_script} ${CMAKE_CURRENT_LIST_DIR}/tallowin.ico
    ${windows_license} ${windows_notices}
  COMMENT "Making the installer with NSIS"
  VERBATIM)
add_custom_target(tallowin_installer ALL DEPENDS ${TALLOWIN_INSTALLER})

if(TALLOWIN_BUILD_TESTS)
  # Under Wine, on the Windows window's prefix (tests/webview2/gui-run.sh).
  add_test(NAME windows.installer_installs_and_uninstalls
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_installer.sh ${CMAKE_BINARY_DIR}/wine-gui
      ${TALLOWIN_INSTALLER} ${PROJECT_VERSION} ${TALLOWIN_PUBLISHER})
  set_tests_properties(windows.installer_installs_and_uninstalls PROPERTIES
    FIXTURES_REQUIRED wine_gui RESOURCE_LOCK wine_gui TIMEOUT 300)
endif()
