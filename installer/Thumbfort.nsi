; The Thumbfort installer and its uninstaller.
;   makensis -DX64_DIR=... -DX86_DIR=... -DOUTPUT_DIR=... Thumbfort.nsi
; X64_DIR and X86_DIR each hold Plugwarden.exe, Plugrenew.exe and Plugscan.exe
; of one build. One installer for every Windows: it runs everywhere as a 32-bit
; program and puts the native programs in place, x86_64 on 64-bit Windows and
; i686 on 32-bit Windows.
; The version comes from Plugwarden.exe's own version resource, so the
; programs and their installer can never disagree about it.

!ifndef X64_DIR | X86_DIR | OUTPUT_DIR
  !error "define X64_DIR, X86_DIR and OUTPUT_DIR"
!endif

Unicode true
Target x86-unicode

!getdllversion "${X86_DIR}/Plugwarden.exe" PROGRAM_VERSION_
!getdllversion "${X64_DIR}/Plugwarden.exe" PROGRAM_VERSION_X64_
!define VERSION_X64 "${PROGRAM_VERSION_X64_1}.${PROGRAM_VERSION_X64_2}.${PROGRAM_VERSION_X64_3}.${PROGRAM_VERSION_X64_4}"
!define VERSION "${PROGRAM_VERSION_1}.${PROGRAM_VERSION_2}.${PROGRAM_VERSION_3}.${PROGRAM_VERSION_4}"
!if "${VERSION}" != "${VERSION_X64}"
  !error "the x86_64 programs (${VERSION_X64}) and the i686 programs (${VERSION}) are of different versions"
!endif

!define PRODUCT "Thumbfort"
!define PUBLISHER "tarnwick"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The main program's settings.
!define SETTINGS_KEY "SOFTWARE\tarnwick"
; A running main program watches for a window with exactly this title and quits.
!define UNINSTALL_TITLE "Thumbfort Uninstall"
; The main program's window, hidden while it sits in the notification area.
!define MAIN_WINDOW_CLASS "#32770"
!define MAIN_WINDOW_TITLE "Thumbfort - tarnwick"
!define TASK_NAME "Thumbfort"
; How long the uninstaller waits for a running Thumbfort to end, in tenths of a second.
!define QUIT_WAIT_STEPS 600

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} Setup"
UninstallCaption "${UNINSTALL_TITLE}"
OutFile "${OUTPUT_DIR}/Thumbfort-Setup-${VERSION}.exe"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show
BrandingText " "
; No InstallDir: .onInit picks the folder once it knows which Windows this is,
; unless /D= named one.

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) ${PUBLISHER}"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"

!define MUI_ICON "${__FILEDIR__}/../res/ico/app.ico"
!define MUI_UNICON "${__FILEDIR__}/../res/ico/app.ico"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\Plugwarden.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!insertmacro MUI_PAGE_FINISH

; Every uninstaller page keeps the one title the main program looks for.
; The pages of the modern interface add a subcaption (" ") to the title as
; they change; these pages add one that is empty when shown.
Var NoSubCaption
; "yes" when the user agreed to delete the quarantine folder.
Var DeleteQuarantine
!define MUI_UNINSTALLER
PageEx un.uninstConfirm
  PageCallbacks "" un.ConfirmShow un.ConfirmLeave
  Caption "$NoSubCaption"
  UninstallText "${PRODUCT} will be removed from this folder. Click Uninstall to start." "Removing from:"
PageExEnd
PageEx un.instfiles
  PageCallbacks "" un.ProgressShow ""
  Caption "$NoSubCaption"
PageExEnd
UninstallSubCaption 0 "$NoSubCaption"
UninstallSubCaption 1 "$NoSubCaption"
UninstallSubCaption 2 "$NoSubCaption"

!insertmacro MUI_LANGUAGE "English"

; On 64-bit Windows the installer works in the registry view the x86_64
; programs read; an update installs over the existing copy, wherever it is.
Function .onInit
  SetShellVarContext all
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  ${If} $INSTDIR == ""
    ReadRegStr $INSTDIR HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $INSTDIR == ""
    ${If} ${RunningX64}
      StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
    ${Else}
      StrCpy $INSTDIR "$PROGRAMFILES\${PRODUCT}"
    ${EndIf}
  ${EndIf}
FunctionEnd

Function un.onInit
  StrCpy $NoSubCaption ""
  StrCpy $DeleteQuarantine ""
  SetShellVarContext all
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

Function un.ConfirmShow
  !insertmacro MUI_HEADER_TEXT "Uninstall ${PRODUCT}" "Remove ${PRODUCT} from your computer."
FunctionEnd

; The quarantine holds the user's own files, moved there from USB drives: it
; goes only when the user says so. Asked on the confirmation page, before
; anything is removed; a silent uninstall never asks and keeps it.
Function un.ConfirmLeave
  ${If} ${FileExists} "$INSTDIR\quarantine\*.*"
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "Delete the quarantine folder too?$\r$\n$\r$\nIt holds the files ${PRODUCT} removed from USB drives; they cannot be restored once it is deleted." IDNO keep
    StrCpy $DeleteQuarantine "yes"
    keep:
  ${EndIf}
FunctionEnd

Function un.ProgressShow
  !insertmacro MUI_HEADER_TEXT "Uninstalling" "Please wait while ${PRODUCT} is being removed."
FunctionEnd

Function un.onUninstSuccess
  !insertmacro MUI_HEADER_TEXT "Uninstallation Complete" "${PRODUCT} was removed from your computer."
FunctionEnd

; The log-on start. The programs ask for administrator rights, and Windows
; never starts such a program from a Run key silently: a task that runs with
; the highest rights at every user's log-on starts it without a prompt.
Function RegisterLogonTask
  InitPluginsDir
  FileOpen $0 "$PLUGINSDIR\task.xml" w
  FileWriteWord $0 0xFEFF
  FileWriteUTF16LE $0 '<?xml version="1.0" encoding="UTF-16"?>$\r$\n'
  FileWriteUTF16LE $0 '<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">$\r$\n'
  FileWriteUTF16LE $0 '  <RegistrationInfo><Author>${PUBLISHER}</Author><Description>Starts ${PRODUCT} at log-on.</Description></RegistrationInfo>$\r$\n'
  FileWriteUTF16LE $0 '  <Triggers><LogonTrigger><Enabled>true</Enabled></LogonTrigger></Triggers>$\r$\n'
  FileWriteUTF16LE $0 '  <Principals><Principal id="Users"><GroupId>S-1-5-32-545</GroupId><RunLevel>HighestAvailable</RunLevel></Principal></Principals>$\r$\n'
  FileWriteUTF16LE $0 '  <Settings><MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy><DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries><StopIfGoingOnBatteries>false</StopIfGoingOnBatteries><ExecutionTimeLimit>PT0S</ExecutionTimeLimit><Priority>7</Priority></Settings>$\r$\n'
  FileWriteUTF16LE $0 '  <Actions Context="Users"><Exec><Command>$INSTDIR\Plugwarden.exe</Command><WorkingDirectory>$INSTDIR</WorkingDirectory></Exec></Actions>$\r$\n'
  FileWriteUTF16LE $0 '</Task>$\r$\n'
  FileClose $0
  nsExec::ExecToLog '"$SYSDIR\schtasks.exe" /Create /F /TN "${TASK_NAME}" /XML "$PLUGINSDIR\task.xml"'
  Pop $0
  ${If} $0 != 0
    ; Without the task nothing protects the user after the next log-on: an
    ; installer with a window says so, a silent one leaves it in its log.
    DetailPrint "The log-on start could not be registered ($0)."
    MessageBox MB_OK|MB_ICONEXCLAMATION "${PRODUCT} could not register its start at log-on ($0).$\r$\n$\r$\nStart ${PRODUCT} from the Start menu after each log-on, or run this setup again as an administrator." /SD IDOK
  ${EndIf}
FunctionEnd

Section "Thumbfort"
  SetOutPath "$INSTDIR"
  ${If} ${RunningX64}
    File "${X64_DIR}/Plugwarden.exe"
    File "${X64_DIR}/Plugrenew.exe"
    File "${X64_DIR}/Plugscan.exe"
  ${Else}
    File "${X86_DIR}/Plugwarden.exe"
    File "${X86_DIR}/Plugrenew.exe"
    File "${X86_DIR}/Plugscan.exe"
  ${EndIf}
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Plugwarden.exe" "" "$INSTDIR\Plugwarden.exe" 0
  Call RegisterLogonTask

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Plugwarden.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; A running Thumbfort has seen this window's title and asks its user to let it
; quit; its files can be removed only once it has ended.
Function un.WaitForProgramToQuit
  ; Without a window (silent) the program sees no uninstaller: no use waiting.
  StrCpy $2 ${QUIT_WAIT_STEPS}
  ${If} ${Silent}
    StrCpy $2 0
  ${EndIf}
  ${Do}
    StrCpy $1 0
    ${Do}
      FindWindow $0 "${MAIN_WINDOW_CLASS}" "${MAIN_WINDOW_TITLE}"
      ${If} $0 == 0
        Return
      ${EndIf}
      ${If} $1 == 0
        DetailPrint "Waiting for ${PRODUCT} to quit..."
      ${EndIf}
      ${IfThen} $1 >= $2 ${|} ${ExitDo} ${|}
      Sleep 100
      IntOp $1 $1 + 1
    ${Loop}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is still running. Quit it, then click Retry." /SD IDCANCEL IDRETRY +2
    Abort "${PRODUCT} is still running: nothing was removed."
  ${Loop}
FunctionEnd

Section "Uninstall"
  Call un.WaitForProgramToQuit

  nsExec::ExecToLog '"$SYSDIR\schtasks.exe" /Delete /F /TN "${TASK_NAME}"'
  Pop $0
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"

  Delete "$INSTDIR\Plugwarden.exe"
  Delete "$INSTDIR\Plugrenew.exe"
  Delete "$INSTDIR\Plugscan.exe"
  ; The update description the programs download beside themselves.
  Delete "$INSTDIR\update.ini"
  Delete "$INSTDIR\uninstall.exe"

  ${If} $DeleteQuarantine == "yes"
    RMDir /r "$INSTDIR\quarantine"
  ${EndIf}
  RMDir "$INSTDIR"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${SETTINGS_KEY}"
SectionEnd
