; The Thumbfort installer and its uninstaller.
;   makensis -DARCH=x86|x64 -DPLUGWARDEN_EXE=... -DPLUGRENEW_EXE=... -DOUTPUT_DIR=... Thumbfort.nsi
; The version comes from Plugwarden.exe's own version resource, so the
; programs and their installer can never disagree about it.

!ifndef ARCH | PLUGWARDEN_EXE | PLUGRENEW_EXE | OUTPUT_DIR
  !error "define ARCH, PLUGWARDEN_EXE, PLUGRENEW_EXE and OUTPUT_DIR"
!endif

Unicode true
!if "${ARCH}" == "x64"
  Target amd64-unicode
!else if "${ARCH}" == "x86"
  Target x86-unicode
!else
  !error "ARCH must be x86 or x64"
!endif

!getdllversion "${PLUGWARDEN_EXE}" PROGRAM_VERSION_
!define VERSION "${PROGRAM_VERSION_1}.${PROGRAM_VERSION_2}.${PROGRAM_VERSION_3}.${PROGRAM_VERSION_4}"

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
OutFile "${OUTPUT_DIR}/Thumbfort-Setup-${VERSION}-${ARCH}.exe"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show
BrandingText " "
!if "${ARCH}" == "x64"
  InstallDir "$PROGRAMFILES64\${PRODUCT}"
!else
  InstallDir "$PROGRAMFILES\${PRODUCT}"
!endif
; An update installs over the existing copy, wherever it is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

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

Function .onInit
  SetShellVarContext all
!if "${ARCH}" == "x64"
  SetRegView 64
!endif
FunctionEnd

Function un.onInit
  StrCpy $NoSubCaption ""
  StrCpy $DeleteQuarantine ""
  SetShellVarContext all
!if "${ARCH}" == "x64"
  SetRegView 64
!endif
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
    DetailPrint "The log-on start could not be registered ($0)."
  ${EndIf}
FunctionEnd

Section "Thumbfort"
  SetOutPath "$INSTDIR"
  File "/oname=Plugwarden.exe" "${PLUGWARDEN_EXE}"
  File "/oname=Plugrenew.exe" "${PLUGRENEW_EXE}"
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
