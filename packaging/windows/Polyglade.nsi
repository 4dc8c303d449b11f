; The Windows installer. Built by the win32 configuration's `installer` target:
;   makensis -DVERSION=1.62 -DPROGRAM_DIR=<folder with Polyglade.exe and what goes beside
;            it> -DFILE_LIST=<its files as uninstaller lines> -DICON=<.ico>
;            -DOUTFILE=<setup.exe> Polyglade.nsi
; (cmake/PolygladeInstaller.cmake writes the list and calls it.)
; Installs for the current user only (no administrator rights), so the program can
; replace itself on update. Silent: "Polyglade-<version>-setup.exe /S [/D=folder]"; the
; uninstaller takes /S too. The uninstaller removes what the installer put there and the
; files the program writes into its documents folder, but keeps the user's Settings.txt.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!ifndef PROGRAM_DIR | FILE_LIST | ICON
  !error "PROGRAM_DIR, FILE_LIST and ICON must be defined"
!endif
!ifndef OUTFILE
  !define OUTFILE "Polyglade-${VERSION}-setup.exe"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Polyglade"

Name "Polyglade"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Polyglade"
InstallDirRegKey HKCU "Software\Polyglade" "InstallDir"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "Polyglade"
VIAddVersionKey "FileDescription" "Polyglade setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Polyglade developers"

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\Polyglade.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Polyglade"
  SetOutPath "$INSTDIR"
  ; Everything in the program folder of the build: the program, and the service with its
  ; data where the build has them. The list of files is kept for the uninstaller.
  File /r "${PROGRAM_DIR}/*"

  CreateShortcut "$SMPROGRAMS\Polyglade.lnk" "$INSTDIR\Polyglade.exe"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  WriteRegStr HKCU "Software\Polyglade" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Polyglade"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Polyglade developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Polyglade.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; The program ends before its files go (it holds none of them open otherwise).
  nsExec::Exec 'taskkill /F /IM Polyglade.exe'
  Pop $0

  !include "${FILE_LIST}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\Polyglade.lnk"
  Delete "$SMSTARTUP\Polyglade.lnk"

  ; What the program writes into its documents folder at every start; Settings.txt, the
  ; user's own, stays, and so does the folder with it.
  Delete "$DOCUMENTS\Polyglade\bidi.dll"
  Delete "$DOCUMENTS\Polyglade\libcurl.dll"
  Delete "$DOCUMENTS\Polyglade\P_HOOK_MSG.dll"
  Delete "$DOCUMENTS\Polyglade\PWC.cur"
  Delete "$DOCUMENTS\Polyglade\restart.exe"
  Delete "$DOCUMENTS\Polyglade\update.exe"
  Delete "$DOCUMENTS\Polyglade\Polyglade_.exe"
  RMDir "$DOCUMENTS\Polyglade"

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Polyglade"
SectionEnd
