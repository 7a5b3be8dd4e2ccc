; The setup program of Names Glossary, for 64-bit and 32-bit Windows.
;
; Built by the Windows builds (scripts/installer/CMakeLists.txt) with Debian's
; makensis:
;   makensis -DNG_ARCH=win64|win32 -DNG_VERSION=6.0.0 -DNG_STAGE=<folder>
;            -DNG_OUTFILE=<setup.exe> -DNG_ICON=<glossary.ico> NamesGlossary.nsi
; NG_STAGE holds the files as they are installed (stage.cmake makes it);
; shipped.nsh beside it lists them, with the digests of the sample database.
;
; Two kinds of install, chosen on a page of their own or on the command line:
;   Everyone     (administrators) Program Files, the section [Lin7m] of tamber.ini
;                in the Windows folder, the Start menu of all users, the uninstall
;                entry under HKLM.
;   Just for me  (no administrator rights) the user's own programs folder
;                (%LOCALAPPDATA%\Programs), the section [Lin7m] of tamber.ini
;                beside the program (the viewer reads it while the Windows folder's
;                tamber.ini has no such section), the user's Start menu, the
;                uninstall entry under HKCU. Nothing is written into the Windows
;                folder or HKLM.
;
; Silently:  setup.exe /S [/CURRENTUSER] [/DESKTOP] [/NOTOOLS] [/D=C:\Folder]
;   /S        silent, for everyone (an administrator's); a database that
;             tamber.ini already names is kept
;   /CURRENTUSER  just for me; /ALLUSERS  for everyone, without the page
;   /DESKTOP  also a desktop shortcut; /NOTOOLS  without the keeper's tool ngdb
;   /D=...    the install folder (last on the line, not quoted)
; The uninstaller knows the kind of its install by the uninstall entry under
; HKCU that names its folder (or by /CURRENTUSER on its command line).
;
; The sample database is placed only where no database is, or where the one
; there is byte for byte a sample that a setup shipped (its SHA-256 is this
; release's, or the one the last setup recorded in the registry); any other
; database, with everything else in its folder, is the keeper's and is left
; where it is. The uninstaller removes the database by the same test.
;
; Exit codes: 0 installed; 1 cancelled; 2 not installed (the viewer is running,
; no administrator rights for an install for everyone, a file could not be
; placed: the install is as it was, or the message and the log say which files
; are in Setup.old).

Unicode true
!if "${NG_ARCH}" == "win64"
  Target amd64-unicode
!else if "${NG_ARCH}" == "win32"
  Target x86-unicode
!else
  !error "NG_ARCH must be win64 or win32"
!endif

!include "${NG_STAGE}\..\shipped.nsh"
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include x64.nsh
!include nsDialogs.nsh

!define PRODUCT "Names Glossary"
!define PUBLISHER "Names Glossary developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\NamesGlossary"
; The settings of an install for everyone (one just for me: $INSTDIR\tamber.ini).
!define SETTINGS_EVERYONE "$WINDIR\tamber.ini"
; The viewer's single-instance guard: while this mutex exists, a copy runs.
!define VIEWER_MUTEX "PreventAnotherNames Glossary"
!define STAGE_DIR "Setup.new"
!define BACKUP_DIR "Setup.old"
; The digests of the sample database that the last setup placed (registry).
!define SAMPLE_VALUE "SampleDatabaseSha256"

Name "${PRODUCT} ${NG_VERSION}"
OutFile "${NG_OUTFILE}"
; Administrators are asked to elevate (an install for everyone needs it); other
; users run setup as themselves, and may install just for themselves.
RequestExecutionLevel highest
SetCompressor /SOLID lzma
ManifestSupportedOS all
ManifestDPIAware true
; The install folder follows the kind of install (UseInstallMode): an upgrade
; goes where the last install of that kind went, a /D= on the command line wins.
ShowInstDetails show
ShowUninstDetails show
; A file that cannot be written stops setup (no "skip" answer, silent or not).
AllowSkipFiles off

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
!define MUI_WELCOMEPAGE_TEXT "Setup will install ${PRODUCT} ${NG_VERSION}, the surname glossary viewer, with its sample database and help file.$\r$\n$\r$\nFor everyone on this computer, Setup needs administrator rights: it installs into Program Files and writes the section [Lin7m] of tamber.ini in the Windows folder. Just for you, it needs none: it installs into your own programs folder and keeps the settings beside the program.$\r$\n$\r$\nQuit ${PRODUCT} before you go on.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
Page custom InstallModePage InstallModePageLeave
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\NamesGlossary.exe"
!define MUI_FINISHPAGE_RUN_NOTCHECKED
; What changed in this version; the license and notices are installed beside it.
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\CHANGELOG.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show what is new in this version (CHANGELOG.txt)"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var PreviousDir  ; the install folder of the copy installed before, or empty
Var Failed       ; 1 once a file could not be placed
Var Reported     ; 1 once a failure has been told
Var KeepDatabase ; 1: the database in $INSTDIR\Database is not a sample: it stays
Var Unrestored   ; the files that could not be put back, one a line
Var PerUser      ; 1: just for me; 0: for everyone
Var ModeFixed    ; 1: the command line chose the kind of install (no page)
Var DirGiven     ; 1: /D= named the install folder
Var IsAdmin      ; 1: the account is an administrator's
Var Settings     ; the tamber.ini that this kind of install writes
Var ModeEveryone ; the radio buttons of the page
Var ModeJustMe

; ---- helpers ----------------------------------------------------------------

; Ends setup, without a change, while the viewer runs (its guard mutex exists).
; Only "there is no such object" (ERROR_FILE_NOT_FOUND) means that none runs: a
; guard this account may not open ("access denied": a viewer of another
; account) counts as running.
!macro NG_REFUSE_WHILE_RUNNING WHAT
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${VIEWER_MUTEX}") p .r0 ?e'
  Pop $1
  ${If} $0 != 0
    System::Call 'kernel32::CloseHandle(p r0)'
  ${EndIf}
  ${If} $0 != 0
  ${OrIf} $1 != 2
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

; Moves a staged file into place, the file it replaces into the backup folder.
; NgPlacedINDEX becomes 1 once the old file is out of the way: from then on a
; roll-back takes care of it.
!macro NG_PLACE PATH DIR INDEX
  StrCpy $NgPlaced${INDEX} 0
  ${If} $Failed == 0
  ${AndIf} ${FileExists} "$INSTDIR\${STAGE_DIR}\${PATH}"
    ClearErrors
    ${If} ${FileExists} "$INSTDIR\${PATH}"
      Rename "$INSTDIR\${PATH}" "$INSTDIR\${BACKUP_DIR}\${PATH}"
    ${EndIf}
    ${If} ${Errors}
      DetailPrint "Cannot move $INSTDIR\${PATH} aside: it may be in use."
      StrCpy $Failed 1
    ${Else}
      StrCpy $NgPlaced${INDEX} 1
      Rename "$INSTDIR\${STAGE_DIR}\${PATH}" "$INSTDIR\${PATH}"
      ${If} ${Errors}
        DetailPrint "Cannot place $INSTDIR\${PATH}"
        StrCpy $Failed 1
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

; Undoes NG_PLACE after a failure: the new file goes, the one it replaced comes
; back from the backup folder. A file that cannot be put back stays there and
; is named in $Unrestored.
!macro NG_ROLL_BACK PATH DIR INDEX
  ${If} $NgPlaced${INDEX} == 1
    ${IfNot} ${FileExists} "$INSTDIR\${STAGE_DIR}\${PATH}"
      Delete "$INSTDIR\${PATH}"
    ${EndIf}
    ${If} ${FileExists} "$INSTDIR\${BACKUP_DIR}\${PATH}"
      ClearErrors
      Rename "$INSTDIR\${BACKUP_DIR}\${PATH}" "$INSTDIR\${PATH}"
      ${If} ${Errors}
        DetailPrint "Cannot put back $INSTDIR\${PATH}: it is $INSTDIR\${BACKUP_DIR}\${PATH}"
        StrCpy $Unrestored "$Unrestored$\r$\n    ${PATH}"
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

!macro NG_STAGE_FILE PATH DIR INDEX
  SetOutPath "$INSTDIR\${STAGE_DIR}${DIR}"
  File "${NG_STAGE}\${PATH}"
!macroend

!macro NG_DELETE_FILE PATH DIR INDEX
  Delete "$INSTDIR\${PATH}"
!macroend

!macro NG_DATABASE_DIGEST PATH DIR INDEX
  ${If} ${FileExists} "$INSTDIR\${PATH}"
    IntOp $R8 $R8 + 1
  ${EndIf}
  StrCpy $0 "$INSTDIR\${PATH}"
  Call ${NG_FN}FileSha256
  StrCpy $R9 "$R9$1:"
!macroend

; The functions that both setup and the uninstaller use (PREFIX "" or "un.").
!macro NG_SHARED_FUNCTIONS PREFIX
  ; $0: a file; $1: its SHA-256 in lower-case hexadecimal, or "" when it cannot
  ; be read. Through Windows' own CryptoAPI (the System plug-in), 64 KiB a read.
  Function ${PREFIX}FileSha256
    Push $2
    Push $3
    Push $4
    Push $5
    Push $6
    Push $7
    Push $8
    StrCpy $1 ""
    ; PROV_RSA_AES, CRYPT_VERIFYCONTEXT; CALG_SHA_256.
    System::Call 'advapi32::CryptAcquireContextW(*p .r2, p 0, p 0, i 24, i 0xF0000000) i .r3'
    ${If} $3 != 0
      System::Call 'advapi32::CryptCreateHash(p r2, i 0x800C, p 0, i 0, *p .r4) i .r3'
      ${If} $3 != 0
        ; GENERIC_READ, every sharing, OPEN_EXISTING.
        System::Call 'kernel32::CreateFileW(w r0, i 0x80000000, i 7, p 0, i 3, i 0, p 0) p .r5'
        ${If} $5 != -1
          System::Alloc 65536
          Pop $6
          StrCpy $8 1
          ${Do}
            System::Call 'kernel32::ReadFile(p r5, p r6, i 65536, *i 0 r7, p 0) i .r3'
            ${If} $3 == 0
              StrCpy $8 0
              ${Break}
            ${EndIf}
            ${If} $7 == 0
              ${Break}
            ${EndIf}
            System::Call 'advapi32::CryptHashData(p r4, p r6, i r7, i 0) i .r3'
            ${If} $3 == 0
              StrCpy $8 0
              ${Break}
            ${EndIf}
          ${Loop}
          System::Call 'kernel32::CloseHandle(p r5)'
          ${If} $8 == 1
            ; HP_HASHVAL: 32 bytes, written in hexadecimal one by one.
            System::Call 'advapi32::CryptGetHashParam(p r4, i 2, p r6, *i 32, i 0) i .r3'
            ${If} $3 != 0
              StrCpy $5 $6
              ${For} $7 1 32
                System::Call '*$5(&i1 .r3)'
                IntOp $3 $3 & 0xFF
                IntFmt $3 "%02x" $3
                StrCpy $1 "$1$3"
                IntPtrOp $5 $5 + 1
              ${Next}
            ${EndIf}
          ${EndIf}
          System::Free $6
        ${EndIf}
        System::Call 'advapi32::CryptDestroyHash(p r4)'
      ${EndIf}
      System::Call 'advapi32::CryptReleaseContext(p r2, i 0)'
    ${EndIf}
    Pop $8
    Pop $7
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
  FunctionEnd

  ; Whether the database in $INSTDIR\Database is a sample that a setup shipped:
  ; $R8 the number of its files there, $R0 1 when there are none or when every
  ; one is byte for byte this release's sample or the one the last setup of
  ; this kind recorded (SHCTX: HKLM for everyone, HKCU just for me), else 0 (a
  ; keeper's database, or one that cannot be read).
  Function ${PREFIX}IsOurDatabase
    StrCpy $R8 0
    StrCpy $R9 ""
    !define NG_FN "${PREFIX}"
    !insertmacro NG_FOR_EACH_DATABASE_FILE NG_DATABASE_DIGEST
    !undef NG_FN
    ReadRegStr $R7 SHCTX "${UNINSTALL_KEY}" "${SAMPLE_VALUE}"
    StrCpy $R0 0
    ${If} $R8 == 0
    ${OrIf} $R9 == "${NG_SAMPLE_DIGESTS}"
      StrCpy $R0 1
    ${ElseIf} $R7 != ""
    ${AndIf} $R9 == $R7
      StrCpy $R0 1
    ${EndIf}
  FunctionEnd
!macroend
!insertmacro NG_SHARED_FUNCTIONS ""
!insertmacro NG_SHARED_FUNCTIONS "un."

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
  StrCpy $Reported 0
  ; A backup folder left by a setup that could not put everything back holds
  ; files of the install: it is never deleted, nor used again.
  ${If} ${FileExists} "$INSTDIR\${BACKUP_DIR}"
    StrCpy $Reported 1
    MessageBox MB_OK|MB_ICONSTOP "$INSTDIR\${BACKUP_DIR} holds files that an earlier setup could not put back.$\r$\n$\r$\nMove what you need out of it, delete it, then run Setup again. Nothing has been changed." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  RMDir /r "$INSTDIR\${STAGE_DIR}"
  ${If} ${FileExists} "$INSTDIR\${STAGE_DIR}"
    StrCpy $Reported 1
    MessageBox MB_OK|MB_ICONSTOP "Setup cannot clear its staging folder $INSTDIR\${STAGE_DIR}: something in it is in use.$\r$\n$\r$\nClose what uses it, delete it, then run Setup again. Nothing has been changed." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  !insertmacro NG_FOR_EACH_PROGRAM_FILE NG_STAGE_FILE
  !insertmacro NG_FOR_EACH_DATABASE_FILE NG_STAGE_FILE
SectionEnd

Section "Keeper's tool ngdb" SecTools
  !insertmacro NG_FOR_EACH_TOOL_FILE NG_STAGE_FILE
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
  StrCpy $IsAdmin 0
  ${If} $0 == "Admin"
    StrCpy $IsAdmin 1
  ${EndIf}
  ; Without InstallDir, only a /D= on the command line sets the folder by now.
  StrCpy $DirGiven 0
  ${If} $INSTDIR != ""
    StrCpy $DirGiven 1
  ${EndIf}

  ; The kind of install: the command line's; else (the page offers the other)
  ; the kind of the install there is, for everyone when the account may.
  ${GetParameters} $R0
  StrCpy $ModeFixed 0
  StrCpy $PerUser 0
  ClearErrors
  ${GetOptions} $R0 "/CURRENTUSER" $R1
  ${IfNot} ${Errors}
    StrCpy $ModeFixed 1
    StrCpy $PerUser 1
  ${Else}
    ClearErrors
    ${GetOptions} $R0 "/ALLUSERS" $R1
    ${IfNot} ${Errors}
      StrCpy $ModeFixed 1
    ${ElseIf} ${Silent}
      ; Silent without a choice: for everyone, as setups before this one.
      StrCpy $ModeFixed 1
    ${Else}
      ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
      ReadRegStr $2 HKLM "${UNINSTALL_KEY}" "InstallLocation"
      ${If} $IsAdmin != 1
        StrCpy $PerUser 1
      ${ElseIf} $1 != ""
      ${AndIf} $2 == ""
        StrCpy $PerUser 1
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} $PerUser == 0
  ${AndIf} $IsAdmin != 1
  ${AndIf} $ModeFixed == 1
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} Setup needs administrator rights: it installs into Program Files and writes tamber.ini in the Windows folder.$\r$\n$\r$\nRun it again as an administrator." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  !insertmacro NG_REFUSE_WHILE_RUNNING "Setup"
  Call UseInstallMode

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

; Sets up the kind of install that $PerUser names: the shell folders and SHCTX
; (the registry root of the uninstall entry), the install folder unless /D=
; gave one (where the last install of this kind went, else the default), and
; $PreviousDir.
Function UseInstallMode
  ${If} $PerUser == 1
    SetShellVarContext current
  ${Else}
    SetShellVarContext all
  ${EndIf}
  ReadRegStr $PreviousDir SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $DirGiven == 0
    ${If} $PreviousDir != ""
      StrCpy $INSTDIR $PreviousDir
    ${ElseIf} $PerUser == 1
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
    ${Else}
      !if "${NG_ARCH}" == "win64"
        StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
      !else
        StrCpy $INSTDIR "$PROGRAMFILES\${PRODUCT}"
      !endif
    ${EndIf}
  ${EndIf}
FunctionEnd

; The page that chooses the kind of install (not shown when the command line
; chose it).
Function InstallModePage
  ${If} $ModeFixed == 1
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Choose Users" "Choose for whom to install ${PRODUCT}."
  nsDialogs::Create 1018
  Pop $0
  ${If} $0 == error
    Abort
  ${EndIf}
  ${NSD_CreateRadioButton} 0 0 100% 12u "&Everyone who uses this computer (needs administrator rights)"
  Pop $ModeEveryone
  ${NSD_CreateLabel} 12u 14u -12u 20u "Into Program Files, with the settings in tamber.ini in the Windows folder."
  Pop $0
  ${NSD_CreateRadioButton} 0 44u 100% 12u "&Just for me (no administrator rights needed)"
  Pop $ModeJustMe
  ${NSD_CreateLabel} 12u 58u -12u 20u "Into your own programs folder, with the settings in tamber.ini beside the program."
  Pop $0
  ${If} $PerUser == 1
    ${NSD_Check} $ModeJustMe
  ${Else}
    ${NSD_Check} $ModeEveryone
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function InstallModePageLeave
  ${NSD_GetState} $ModeJustMe $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $PerUser 1
  ${Else}
    ${If} $IsAdmin != 1
      MessageBox MB_OK|MB_ICONSTOP "An install for everyone needs administrator rights: it installs into Program Files and writes tamber.ini in the Windows folder.$\r$\n$\r$\nChoose Just for me, or run Setup again as an administrator."
      Abort
    ${EndIf}
    StrCpy $PerUser 0
  ${EndIf}
  Call UseInstallMode
FunctionEnd

; Undoes what the staging did after a failure: the staging folder goes, and the
; install folder and its Database\ when they are empty (a fresh install).
Function .onInstFailed
  SetOutPath "$TEMP"
  RMDir /r "$INSTDIR\${STAGE_DIR}"
  RMDir "$INSTDIR\Database"
  RMDir "$INSTDIR"
  ${If} $Reported == 0
    MessageBox MB_OK|MB_ICONSTOP "Setup could not write the files of ${PRODUCT} into $INSTDIR\${STAGE_DIR}. Nothing has been changed." /SD IDOK
  ${EndIf}
  SetErrorLevel 2
FunctionEnd

Section "-Place the files and write the settings"
  ; The database there is a keeper's unless it is a sample a setup shipped.
  Call IsOurDatabase
  ${If} $R0 == 1
    StrCpy $KeepDatabase 0
  ${Else}
    StrCpy $KeepDatabase 1
    DetailPrint "Kept the database in $INSTDIR\Database: it is not a sample database Setup installed."
  ${EndIf}
  CreateDirectory "$INSTDIR\${BACKUP_DIR}\Database"
  CreateDirectory "$INSTDIR\Database"
  !insertmacro NG_FOR_EACH_PROGRAM_FILE NG_PLACE
  !insertmacro NG_FOR_EACH_TOOL_FILE NG_PLACE
  ${If} $KeepDatabase == 0
    !insertmacro NG_FOR_EACH_DATABASE_FILE NG_PLACE
  ${EndIf}
  ${If} $Failed != 0
    StrCpy $Unrestored ""
    !insertmacro NG_FOR_EACH_FILE NG_ROLL_BACK
    SetOutPath "$TEMP"
    RMDir /r "$INSTDIR\${STAGE_DIR}"
    ; Only empty folders go: what could not be put back stays in the backup.
    RMDir "$INSTDIR\${BACKUP_DIR}\Database"
    RMDir "$INSTDIR\${BACKUP_DIR}"
    RMDir "$INSTDIR\Database"
    RMDir "$INSTDIR"
    StrCpy $Reported 1
    ${If} $Unrestored == ""
      MessageBox MB_OK|MB_ICONSTOP "Setup could not place the files of ${PRODUCT} in $INSTDIR: a file there may be in use. Nothing has been changed." /SD IDOK
    ${Else}
      MessageBox MB_OK|MB_ICONSTOP "Setup could not place the files of ${PRODUCT} in $INSTDIR, and could not put back these files of the install that was there:$Unrestored$\r$\n$\r$\nThey are in $INSTDIR\${BACKUP_DIR}: move them back into $INSTDIR." /SD IDOK
    ${EndIf}
    SetErrorLevel 2
    Abort
  ${EndIf}
  SetOutPath "$INSTDIR"
  RMDir /r "$INSTDIR\${STAGE_DIR}"
  ; The backup holds only what this setup replaced: program files, and a sample
  ; database that a setup shipped.
  RMDir /r "$INSTDIR\${BACKUP_DIR}"
  ${If} $KeepDatabase == 0
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "${SAMPLE_VALUE}" "${NG_SAMPLE_DIGESTS}"
  ${EndIf}
  ${IfNot} ${SectionIsSelected} ${SecTools}
    ; Not chosen this time: a tool left from an earlier install goes.
    !insertmacro NG_FOR_EACH_TOOL_FILE NG_DELETE_FILE
  ${EndIf}

  ; tamber.ini, section [Lin7m]: the Windows folder's for everyone, the one
  ; beside the program just for me; the file's other sections are left as they are.
  ${If} $PerUser == 1
    StrCpy $Settings "$INSTDIR\tamber.ini"
    ; The viewer reads the settings beside it only while the Windows folder's
    ; tamber.ini has no section [Lin7m]: an install for everyone's wins.
    ReadINIStr $0 "${SETTINGS_EVERYONE}" "Lin7m" "LinDir"
    ${If} $0 != ""
      MessageBox MB_OK|MB_ICONINFORMATION "${PRODUCT} is also installed for everyone on this computer, in $0$\r$\n$\r$\nWhile that install is there, the viewer reads its settings (tamber.ini in the Windows folder) and not the settings beside the viewer installed just for you." /SD IDOK
    ${EndIf}
  ${Else}
    StrCpy $Settings "${SETTINGS_EVERYONE}"
  ${EndIf}
  ReadINIStr $0 "$Settings" "Lin7m" "NGPath"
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
  WriteINIStr "$Settings" "Lin7m" "LinDir" "$R1"
  ${If} $R3 == 0
    WriteINIStr "$Settings" "Lin7m" "CDPath" "$R2"
    WriteINIStr "$Settings" "Lin7m" "CD2Path" ""
    WriteINIStr "$Settings" "Lin7m" "NGPath" "$R2"
  ${Else}
    DetailPrint "Kept the database in $R0"
  ${EndIf}
  FlushINI "$Settings"

  ; Shortcuts: for every user of the computer, or just for this one
  ; (UseInstallMode set the shell folders).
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

  ; Add/Remove Programs: under HKLM for everyone, HKCU just for me (SHCTX).
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${NG_VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\NamesGlossary.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecViewer} "The viewer, its help file and the sample glossary database."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecTools} "ngdb.exe, with which keepers build, check and read a glossary database, and its guide in the Start menu."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "A shortcut to the viewer on the desktop."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; ---- uninstall --------------------------------------------------------------

; The kind of install: just for me when the uninstall entry under HKCU names
; this folder (or /CURRENTUSER says so), else for everyone, which needs
; administrator rights.
Function un.onInit
  !if "${NG_ARCH}" == "win64"
    SetRegView 64
  !endif
  StrCpy $PerUser 0
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  !insertmacro NG_WITH_BACKSLASH
  StrCpy $R0 $0
  StrCpy $0 "$INSTDIR"
  !insertmacro NG_WITH_BACKSLASH
  ${If} $R0 == $0
    StrCpy $PerUser 1
  ${EndIf}
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/CURRENTUSER" $R1
  ${IfNot} ${Errors}
    StrCpy $PerUser 1
  ${EndIf}
  ${If} $PerUser == 1
    SetShellVarContext current
  ${Else}
    SetShellVarContext all
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
      MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} was installed for everyone: removing it needs administrator rights.$\r$\n$\r$\nRun the uninstaller again as an administrator. Nothing has been changed." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
  !insertmacro NG_REFUSE_WHILE_RUNNING "the uninstaller"
FunctionEnd

Section "Uninstall"
  !insertmacro NG_FOR_EACH_PROGRAM_FILE NG_DELETE_FILE
  !insertmacro NG_FOR_EACH_TOOL_FILE NG_DELETE_FILE
  Delete "$INSTDIR\history.buf"

  ; The sample database, only while it is byte for byte a sample that a setup
  ; shipped: a database that a keeper has built or changed in this folder stays.
  Call un.IsOurDatabase
  ${If} $R0 == 1
    !insertmacro NG_FOR_EACH_DATABASE_FILE NG_DELETE_FILE
    ; ngdb's build lock holds no data; a keeper's earlier build in this folder
    ; leaves it behind. A build that holds it keeps it open, and then it stays.
    Delete "$INSTDIR\Database\.ngdb-lock"
  ${Else}
    DetailPrint "Kept the database in $INSTDIR\Database: it is not the one Setup installed."
  ${EndIf}
  RMDir "$INSTDIR\Database"

  ; The shell folders and SHCTX are those of the install's kind (un.onInit).
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\ngdb, the keeper's tool.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$DESKTOP\${PRODUCT}.lnk"

  ${If} $PerUser == 1
    ; The settings beside the program are the install's own.
    Delete "$INSTDIR\tamber.ini"
  ${Else}
    ; The section [Lin7m] goes only while it still points at this install.
    ReadINIStr $0 "${SETTINGS_EVERYONE}" "Lin7m" "LinDir"
    !insertmacro NG_WITH_BACKSLASH
    StrCpy $R0 $0
    StrCpy $0 "$INSTDIR"
    !insertmacro NG_WITH_BACKSLASH
    ${If} $R0 == $0
      DeleteINISec "${SETTINGS_EVERYONE}" "Lin7m"
      FlushINI "${SETTINGS_EVERYONE}"
    ${EndIf}
  ${EndIf}

  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  Delete "$INSTDIR\Uninstall.exe"
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"
SectionEnd
