; The Windows installer: installs tallowin for the current user, without elevation.
;
;   makensis -DVERSION=1.0.0 -DPUBLISHER=tallowin -DCOPYRIGHT="Copyright (c) ..."
;            -DPROGRAM=tallowin.exe
;            -DLOADER=WebView2Loader.dll -DLOADER_LICENSE=WebView2-LICENSE.txt
;            -DLICENSE=LICENSE.txt -DNOTICES=THIRD-PARTY-NOTICES.txt
;            -DOUTFILE=tallowin-1.0.0-setup.exe installer.nsi
;
; Shows Tallowin's licence first, then installs the program with WebView2Loader.dll, the
; licence (LICENSE.txt) and the third-party notices (THIRD-PARTY-NOTICES.txt) beside it into
; %LOCALAPPDATA%\Programs\Tallowin, a Start-menu shortcut, and an uninstaller registered under
; the user's Uninstall key with the version and publisher of the program's version
; information. The uninstaller removes exactly these; the user's debt.db,
; debt-notes.txt and web view profile are never touched.
; A 64-bit installer for the 64-bit program (and for a Wine prefix without 32-bit support).
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define PRODUCT "Tallowin"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tallowin"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
Icon "${__FILEDIR__}\tallowin.ico"
UninstallIcon "${__FILEDIR__}\tallowin.ico"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "tallowin"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "tallowin installer"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

LicenseText "Tallowin is free software under the MIT licence. Please read it before installing." "I &agree"
LicenseData "${LICENSE}"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "tallowin"
  SetOutPath "$INSTDIR"
  File "/oname=tallowin.exe" "${PROGRAM}"
  File "/oname=WebView2Loader.dll" "${LOADER}"
  File "/oname=WebView2Loader-LICENSE.txt" "${LOADER_LICENSE}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  File "/oname=THIRD-PARTY-NOTICES.txt" "${NOTICES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tallowin.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tallowin.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\tallowin.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\WebView2Loader-LICENSE.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
