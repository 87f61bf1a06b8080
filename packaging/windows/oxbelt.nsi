; The per-user installer of the Windows folder, made on Debian with makensis
; (scripts/windows.sh):
;   makensis -INPUTCHARSET UTF8 -DVERSION=3.0 -DFILEVERSION=3.0.0.0 -DLISTS=DIR -DICON=ICO -DSIZE_KB=N -DOUTFILE=SETUP.exe oxbelt.nsi
; LISTS holds install.nsh and uninstall.nsh, the File and Delete lines of
; the portable folder as cmake --install lays it out.
; It installs without administrator rights into the user's programs folder,
; where the results beside the program stay writable; the uninstaller
; removes the program and keeps Osszefuzott and log with their files; an
; upgrade removes the old version's files the same way and installs over it.

; A 64-bit installer for the 64-bit program (and Wine without its 32-bit part).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define PRODUCT "Oxbelt"
!define PUBLISHER "The Oxbelt developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Oxbelt"
!define PROGID "Oxbelt.Adatfajl"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Oxbelt"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\oxbelt.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Hungarian"
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${FILEVERSION}"
VIAddVersionKey /LANG=${LANG_HUNGARIAN} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_HUNGARIAN} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_HUNGARIAN} "LegalCopyright" "© 2026 ${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_HUNGARIAN} "FileDescription" "${PRODUCT} ${VERSION} telepítő"
VIAddVersionKey /LANG=${LANG_HUNGARIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_HUNGARIAN} "ProductVersion" "${VERSION}"

; The "Open with" entries of .csv and .txt, per user: offered, never the
; default program.
!macro OpenWith EXTENSION
  WriteRegStr HKCU "Software\Classes\${EXTENSION}\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKCU "Software\Classes\Applications\oxbelt.exe\SupportedTypes" "${EXTENSION}" ""
!macroend
!macro NoOpenWith EXTENSION
  DeleteRegValue HKCU "Software\Classes\${EXTENSION}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKCU "Software\Classes\${EXTENSION}\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "Software\Classes\${EXTENSION}"
!macroend

Section "Oxbelt"
  SetShellVarContext current
  ; An upgrade: the old version's own uninstaller, in place and silent,
  ; removes its files and entries; the results stay.
  IfFileExists "$INSTDIR\uninstall.exe" 0 +2
    ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  !include "${LISTS}/install.nsh"
  SetOutPath "$INSTDIR"
  CreateDirectory "$INSTDIR\Osszefuzott"
  CreateDirectory "$INSTDIR\log"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Oxbelt"
  CreateShortcut "$SMPROGRAMS\Oxbelt\Oxbelt.lnk" "$INSTDIR\oxbelt.exe"
  CreateShortcut "$SMPROGRAMS\Oxbelt\Oxbelt eredmények.lnk" "$INSTDIR\Osszefuzott"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\oxbelt.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}

  WriteRegStr HKCU "Software\Classes\${PROGID}" "" "Oxbelt adatfájl"
  WriteRegStr HKCU "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\oxbelt.exe,0"
  WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\oxbelt.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\Applications\oxbelt.exe" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKCU "Software\Classes\Applications\oxbelt.exe\shell\open\command" "" '"$INSTDIR\oxbelt.exe" "%1"'
  !insertmacro OpenWith ".csv"
  !insertmacro OpenWith ".txt"
  ; Explorer reads the associations anew.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  !include "${LISTS}/uninstall.nsh"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: Osszefuzott and log, with their files, stay.
  RMDir "$INSTDIR\Osszefuzott"
  RMDir "$INSTDIR\log"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\Oxbelt\Oxbelt.lnk"
  Delete "$SMPROGRAMS\Oxbelt\Oxbelt eredmények.lnk"
  RMDir "$SMPROGRAMS\Oxbelt"

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Classes\${PROGID}"
  DeleteRegKey HKCU "Software\Classes\Applications\oxbelt.exe"
  !insertmacro NoOpenWith ".csv"
  !insertmacro NoOpenWith ".txt"
  ; The keys above them, where this installer made them (they are empty).
  DeleteRegKey /ifempty HKCU "Software\Classes\Applications"
  DeleteRegKey /ifempty HKCU "Software\Classes"
  DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
