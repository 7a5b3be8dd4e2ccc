; The setup program of Names Glossary, for 64-bit and 32-bit Windows.
;
; Built by the Windows builds (scripts/installer/CMakeLists.txt) with Debian's
; makensis:
;   makensis -DNG_ARCH=win64|win32 -DNG_VERSION=6.0.0 -DNG_STAGE=<folder>
;            -DNG_OUTFILE=<setup.exe> -DNG_ICON=<glossary.ico> NamesGlossary.nsi
; NG_STAGE holds the files as they are installed (stage.cmake makes it) and
; sizes.nsh, the sizes of the sample database's files.
;
; For administrators:  setup.exe /S [/DESKTOP] [/NOTOOLS] [/D=C:\Folder]
;   /S        silent; a database that tamber.ini already names is kept
;   /DESKTOP  also a desktop shortcut; /NOTOOLS  without the keeper's tool ngdb
;   /D=...    the install folder (last on the line, not quoted)
; Exit codes: 0 installed; 1 cancelled; 2 not installed (the viewer is running,
; no administrator rights, a file could not be placed: nothing was changed).

Unicode true
!if "${NG_ARCH}" == "win64"
  Target amd64-unicode
!else if "${NG_ARCH}" == "win32"
  Target x86-unicode
!else
  !error "NG_ARCH must be win64 or win32"
!endif

!include "${NG_STAGE}\..\sizes.nsh"
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include x64.nsh

!define PRODUCT "Names Glossary"
!define PUBLISHER "Names Glossary developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\NamesGlossary"
!define SETTINGS "$WINDIR\tamber.ini"
; The viewer's single-instance guard: while this mutex exists, a copy runs.
!define VIEWER_MUTEX "PreventAnotherNames Glossary"
!define STAGE_DIR "Setup.new"
!define BACKUP_DIR "Setup.old"

Name "${PRODUCT} ${NG_VERSION}"
OutFile "${NG_OUTFILE}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ManifestSupportedOS all
ManifestDPIAware true
!if "${NG_ARCH}" == "win64"
  InstallDir "$PROGRAMFILES64\${PRODUCT}"
!else
  InstallDir "$PROGRAMFILES\${PRODUCT}"
!endif
; An upgrade goes where the last install went (a /D= on the command line wins).
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${NG_VERSION}.0"
VIFileVersion "${NG_VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${NG_VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${NG_VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

!define MUI_ICON "${NG_ICON}"
!define MUI_UNICON "${NG_ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "Setup will install ${PRODUCT} ${NG_VERSION}, the surname glossary viewer, with its sample database and help file.$\r$\n$\r$\nSetup needs administrator rights: it installs into Program Files and writes the section [Lin7m] of tamber.ini in the Windows folder.$\r$\n$\r$\nQuit ${PRODUCT} before you go on.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\NamesGlossary.exe"
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var PreviousDir  ; the install folder of the copy installed before, or empty
Var Failed       ; 1 once a file could not be placed

; ---- helpers ----------------------------------------------------------------

; Ends setup, without a change, while the viewer runs (its guard mutex exists).
!macro NG_REFUSE_WHILE_RUNNING WHAT
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${VIEWER_MUTEX}") p .r0'
  ${If} $0 != 0
    System::Call 'kernel32::CloseHandle(p r0)'
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} is running.$\r$\n$\r$\nQuit it, then run ${WHAT} again. Nothing has been changed." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
!macroend

; $0 with a final backslash (an empty value stays empty).
!macro NG_WITH_BACKSLASH
  ${If} $0 != ""
    StrCpy $1 $0 1 -1
    ${If} $1 != "\"
      StrCpy $0 "$0\"
    ${EndIf}
  ${EndIf}
!macroend

; The files of a release, relative to the install folder; each macro call below
; runs NG_FILE_ACTION on all of them.
!macro NG_FOR_EACH_FILE ACTION
  !insertmacro ${ACTION} "NamesGlossary.exe"
  !insertmacro ${ACTION} "lin7m.hlp"
  !insertmacro ${ACTION} "ngdb.exe"
  !insertmacro ${ACTION} "ngdb.txt"
  !insertmacro ${ACTION} "Database\nmean.tre"
  !insertmacro ${ACTION} "Database\nmean.cor"
  !insertmacro ${ACTION} "Database\nmean.ext"
  !insertmacro ${ACTION} "Database\ngdb.id"
!macroend

; Moves a staged file into place, the file it replaces into the backup folder.
!macro NG_PLACE FILE
  ${If} $Failed == 0
  ${AndIf} ${FileExists} "$INSTDIR\${STAGE_DIR}\${FILE}"
    ClearErrors
    ${If} ${FileExists} "$INSTDIR\${FILE}"
      Rename "$INSTDIR\${FILE}" "$INSTDIR\${BACKUP_DIR}\${FILE}"
    ${EndIf}
    ${IfNot} ${Errors}
      Rename "$INSTDIR\${STAGE_DIR}\${FILE}" "$INSTDIR\${FILE}"
    ${EndIf}
    ${If} ${Errors}
      DetailPrint "Cannot replace $INSTDIR\${FILE}"
      StrCpy $Failed 1
    ${EndIf}
  ${EndIf}
!macroend

; Puts a replaced file back (after a failure).
!macro NG_RESTORE FILE
  ${If} ${FileExists} "$INSTDIR\${BACKUP_DIR}\${FILE}"
    Delete "$INSTDIR\${FILE}"
    Rename "$INSTDIR\${BACKUP_DIR}\${FILE}" "$INSTDIR\${FILE}"
  ${EndIf}
!macroend

!macro NG_DELETE_PROGRAM_FILE FILE
  !if "${FILE}" != "Database\nmean.tre"
  !if "${FILE}" != "Database\nmean.cor"
  !if "${FILE}" != "Database\nmean.ext"
  !if "${FILE}" != "Database\ngdb.id"
    Delete "$INSTDIR\${FILE}"
  !endif
  !endif
  !endif
  !endif
!macroend

; The size of file $0 in $1 (-1 when it cannot be read).
Function un.FileSize
  ClearErrors
  FileOpen $2 $0 r
  ${If} ${Errors}
    StrCpy $1 -1
    Return
  ${EndIf}
  FileSeek $2 0 END $1
  FileClose $2
FunctionEnd

; ---- install ----------------------------------------------------------------


; Every file goes first into a staging folder inside the install folder; only
; when all of them are there are they moved into place, and a file that cannot
; be replaced puts back the ones already replaced: an install is never left
; half old and half new.
Section "${PRODUCT} (required)" SecViewer
  SectionIn RO
  ; The viewer may have been started while the pages were shown.
  !insertmacro NG_REFUSE_WHILE_RUNNING "Setup"
  StrCpy $Failed 0
  RMDir /r "$INSTDIR\${STAGE_DIR}"
  RMDir /r "$INSTDIR\${BACKUP_DIR}"
  SetOutPath "$INSTDIR\${STAGE_DIR}"
  File "${NG_STAGE}\NamesGlossary.exe"
  !if /FileExists "${NG_STAGE}\lin7m.hlp"
    File "${NG_STAGE}\lin7m.hlp"
  !endif
  SetOutPath "$INSTDIR\${STAGE_DIR}\Database"
  File "${NG_STAGE}\Database\nmean.tre"
  File "${NG_STAGE}\Database\nmean.cor"
  File "${NG_STAGE}\Database\nmean.ext"
  File "${NG_STAGE}\Database\ngdb.id"
SectionEnd

Section "Keeper's tool ngdb" SecTools
  SetOutPath "$INSTDIR\${STAGE_DIR}"
  File "${NG_STAGE}\ngdb.exe"
  File "${NG_STAGE}\ngdb.txt"
SectionEnd

Section /o "Desktop shortcut" SecDesktop
SectionEnd

Function .onInit
  !if "${NG_ARCH}" == "win64"
    ${IfNot} ${RunningX64}
      MessageBox MB_OK|MB_ICONSTOP "This is the setup for 64-bit Windows. Use the 32-bit setup of ${PRODUCT} on this computer." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    SetRegView 64
  !endif
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} Setup needs administrator rights: it installs into Program Files and writes tamber.ini in the Windows folder.$\r$\n$\r$\nRun it again as an administrator." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  !insertmacro NG_REFUSE_WHILE_RUNNING "Setup"

  ReadRegStr $PreviousDir HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/DESKTOP" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecDesktop}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/NOTOOLS" $R1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecTools}
  ${EndIf}
FunctionEnd

Section "-Place the files and write the settings"
  CreateDirectory "$INSTDIR\${BACKUP_DIR}\Database"
  CreateDirectory "$INSTDIR\Database"
  !insertmacro NG_FOR_EACH_FILE NG_PLACE
  ${If} $Failed != 0
    !insertmacro NG_FOR_EACH_FILE NG_RESTORE
    SetOutPath "$INSTDIR"
    RMDir /r "$INSTDIR\${STAGE_DIR}"
    RMDir /r "$INSTDIR\${BACKUP_DIR}"
    RMDir "$INSTDIR\Database"
    RMDir "$INSTDIR"
    MessageBox MB_OK|MB_ICONSTOP "Setup could not place the files of ${PRODUCT} in $INSTDIR. Nothing has been changed." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  SetOutPath "$INSTDIR"
  RMDir /r "$INSTDIR\${STAGE_DIR}"
  RMDir /r "$INSTDIR\${BACKUP_DIR}"
  ${IfNot} ${SectionIsSelected} ${SecTools}
    ; Not chosen this time: a tool left from an earlier install goes.
    Delete "$INSTDIR\ngdb.exe"
    Delete "$INSTDIR\ngdb.txt"
  ${EndIf}

  ; tamber.ini, section [Lin7m]; the file's other sections are left as they are.
  ReadINIStr $0 "${SETTINGS}" "Lin7m" "NGPath"
  !insertmacro NG_WITH_BACKSLASH
  StrCpy $R0 $0
  StrCpy $0 "$INSTDIR"
  !insertmacro NG_WITH_BACKSLASH
  StrCpy $R1 $0                  ; the install folder, with its backslash
  StrCpy $R2 "$R1Database\"      ; the database installed with it
  StrCpy $R3 0                   ; 1: keep the database that tamber.ini names
  StrCpy $0 $PreviousDir
  !insertmacro NG_WITH_BACKSLASH
  ${If} $R0 != ""
  ${AndIf} $R0 != $R2
  ${AndIf} $R0 != "$0Database\"
    MessageBox MB_YESNO|MB_ICONQUESTION "${PRODUCT} is set to use the database in$\r$\n$\r$\n$R0$\r$\n$\r$\nKeep using that database?$\r$\n$\r$\nYes keeps it. No uses the sample database installed in $R2" /SD IDYES IDNO +2
    StrCpy $R3 1
  ${EndIf}
  WriteINIStr "${SETTINGS}" "Lin7m" "LinDir" "$R1"
  ${If} $R3 == 0
    WriteINIStr "${SETTINGS}" "Lin7m" "CDPath" "$R2"
    WriteINIStr "${SETTINGS}" "Lin7m" "CD2Path" ""
    WriteINIStr "${SETTINGS}" "Lin7m" "NGPath" "$R2"
  ${Else}
    DetailPrint "Kept the database in $R0"
  ${EndIf}
  FlushINI "${SETTINGS}"

  ; Shortcuts, for every user of the computer.
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\NamesGlossary.exe" "" "$INSTDIR\NamesGlossary.exe" 0
  ${If} ${SectionIsSelected} ${SecTools}
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\ngdb, the keeper's tool.lnk" "$INSTDIR\ngdb.txt"
  ${Else}
    Delete "$SMPROGRAMS\${PRODUCT}\ngdb, the keeper's tool.lnk"
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecDesktop}
    CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\NamesGlossary.exe" "" "$INSTDIR\NamesGlossary.exe" 0
  ${EndIf}

  ; Add/Remove Programs.
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${NG_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\NamesGlossary.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecViewer} "The viewer, its help file and the sample glossary database."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecTools} "ngdb.exe, with which keepers build, check and read a glossary database, and its guide in the Start menu."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "A shortcut to the viewer on the desktop."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; ---- uninstall --------------------------------------------------------------

Function un.onInit
  !if "${NG_ARCH}" == "win64"
    SetRegView 64
  !endif
  !insertmacro NG_REFUSE_WHILE_RUNNING "the uninstaller"
FunctionEnd

Section "Uninstall"
  !insertmacro NG_FOR_EACH_FILE NG_DELETE_PROGRAM_FILE
  Delete "$INSTDIR\history.buf"

  ; The sample database, only while it is the one installed: a database that a
  ; keeper has built over it in this folder stays.
  StrCpy $R0 1
  StrCpy $0 "$INSTDIR\Database\nmean.tre"
  Call un.FileSize
  ${If} $1 != ${NG_SIZE_TRE}
    StrCpy $R0 0
  ${EndIf}
  StrCpy $0 "$INSTDIR\Database\nmean.cor"
  Call un.FileSize
  ${If} $1 != ${NG_SIZE_COR}
    StrCpy $R0 0
  ${EndIf}
  StrCpy $0 "$INSTDIR\Database\nmean.ext"
  Call un.FileSize
  ${If} $1 != ${NG_SIZE_EXT}
    StrCpy $R0 0
  ${EndIf}
  ${If} $R0 == 1
    Delete "$INSTDIR\Database\nmean.tre"
    Delete "$INSTDIR\Database\nmean.cor"
    Delete "$INSTDIR\Database\nmean.ext"
    Delete "$INSTDIR\Database\ngdb.id"
  ${Else}
    DetailPrint "Kept the database in $INSTDIR\Database: it is not the one Setup installed."
  ${EndIf}
  RMDir "$INSTDIR\Database"

  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\ngdb, the keeper's tool.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$DESKTOP\${PRODUCT}.lnk"

  ; The section [Lin7m] goes only while it still points at this install.
  ReadINIStr $0 "${SETTINGS}" "Lin7m" "LinDir"
  !insertmacro NG_WITH_BACKSLASH
  StrCpy $R0 $0
  StrCpy $0 "$INSTDIR"
  !insertmacro NG_WITH_BACKSLASH
  ${If} $R0 == $0
    DeleteINISec "${SETTINGS}" "Lin7m"
    FlushINI "${SETTINGS}"
  ${EndIf}

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\Uninstall.exe"
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"
SectionEnd
