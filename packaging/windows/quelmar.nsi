; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows setup program of Quelmar Qt, for makensis (CMake's
; quelmar-installer target passes the defines below). Quelmar.scr goes into
; the 64-bit system folder, where Screen Saver Settings lists it; the stills
; tool, the licence and a read-me into Program Files\Quelmar Qt; the
; uninstaller into Apps & features.
;
;   VERSION, VERSION4   1.0 and 1.0.0.0
;   SCR, RENDER         Quelmar.scr and quelmar-render.exe of the build
;   LICENSE, README     the texts as installed (CRLF)
;   ICON, OUTFILE       the icon; the setup program to write
;   SIDEBAR             the welcome and finish pages' picture (164x314 BMP)
;
; Switches: /S silent; /INSTALLASSAVER with /S also makes Quelmar Qt the
; current screen saver (the interactive page offers it checked).

Unicode true
; A 64-bit setup: it writes the real System32 and the 64-bit registry, and
; starts under a 64-bit Wine without the 32-bit one.
Target amd64-unicode
ManifestDPIAware true
ManifestSupportedOS all
; Not solid: the first page shows at once instead of after unpacking
; everything.
SetCompressor lzma
; The files' build times stay out of the setup program: the same files give
; the same bytes (installed files get the time of their installation).
SetDateSave off

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include x64.nsh

!define NAME "Quelmar Qt"
!define PUBLISHER "The Quelmar Qt contributors"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quelmar Qt"
!define DESKTOP_KEY "Control Panel\Desktop"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${NAME}"
RequestExecutionLevel admin
BrandingText "${NAME} ${VERSION}"

VIProductVersion ${VERSION4}
VIFileVersion ${VERSION4}
VIAddVersionKey ProductName "${NAME}"
VIAddVersionKey FileDescription "${NAME} setup"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey CompanyName "${PUBLISHER}"
VIAddVersionKey LegalCopyright "GPL-3.0-or-later"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; The saver's own picture on the welcome and finish pages, not NSIS's.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDEBAR}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${SIDEBAR}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!define MUI_WELCOMEPAGE_TITLE "Quelmar Qt ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "Quelmar Qt is a particle-animation screen saver: 100,000 one-pixel particles (by default) in four modes and twelve colour scales, on every monitor.$\r$\n$\r$\nThis setup installs the screen saver Quelmar.scr into the Windows system folder (System32), where Screen Saver Settings lists it, and quelmar-render.exe (stills as PNG files), the licence and a read-me into the folder $\"Quelmar Qt$\" in Program Files, with an uninstaller in Apps && features.$\r$\n$\r$\nIt needs an administrator. Click Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Open Screen Saver Settings"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenScreenSaverSettings
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "Removes Quelmar.scr from $SYSDIR (and as the current screen saver, if it is), the folder below with quelmar-render.exe, LICENSE.txt, README.txt and Uninstall.exe, and the entry in Apps && features. Each user's settings stay in AppData\Local\Quelmar Qt."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Section "Quelmar Qt" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=quelmar-render.exe" "${RENDER}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  File "/oname=README.txt" "${README}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The screen saver beside Windows' own, where Screen Saver Settings looks.
  ${DisableX64FSRedirection}
  SetOutPath "$SYSDIR"
  File "/oname=Quelmar.scr" "${SCR}"
  ; A copy put here by hand kept its settings beside it; the installed one
  ; keeps each user's in their own folder: this user's old choices go there.
  ${If} ${FileExists} "$SYSDIR\Quelmar.ini"
    ${IfNot} ${FileExists} "$LOCALAPPDATA\Quelmar Qt\Quelmar.ini"
      CreateDirectory "$LOCALAPPDATA\Quelmar Qt"
      Rename "$SYSDIR\Quelmar.ini" "$LOCALAPPDATA\Quelmar Qt\Quelmar.ini"
    ${EndIf}
    Delete "$SYSDIR\Quelmar.ini"
    Delete "$SYSDIR\Quelmar.ini.lock"
  ${EndIf}
  ${GetSize} "$SYSDIR" "/M=Quelmar.scr /S=0K /G=0" $1 $2 $3
  ${EnableX64FSRedirection}
  SetOutPath "$INSTDIR"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $2 $3
  IntOp $0 $0 + $1

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SYSDIR\Quelmar.scr,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Make it the current screen saver" SecCurrent
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SYSDIR\Quelmar.scr"
  ; SPI_SETSCREENSAVEACTIVE, written and announced (SPIF_UPDATEINIFILE |
  ; SPIF_SENDCHANGE), so that a saver switched off is switched on.
  System::Call 'user32::SystemParametersInfoW(i 17, i 1, p 0, i 3)'
SectionEnd

Function .onInit
  SetRegView 64
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Quelmar Qt needs a 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_ICONSTOP "Quelmar Qt installs into the Windows folder: run the setup as an administrator." /SD IDOK
    SetErrorLevel 5
    Quit
  ${EndIf}
  ; Silently, the current screen saver changes only when asked.
  ${If} ${Silent}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/INSTALLASSAVER" $1
    ${If} ${Errors}
      !insertmacro UnselectSection ${SecCurrent}
    ${EndIf}
  ${EndIf}
FunctionEnd

Function OpenScreenSaverSettings
  Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  ${DisableX64FSRedirection}
  ; The current screen saver goes with the file, if it is this one; another
  ; one stays. The comparison ignores case, as Windows does.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  GetFullPathName /SHORT $1 "$0"
  GetFullPathName /SHORT $2 "$SYSDIR\Quelmar.scr"
  ${If} $0 == "$SYSDIR\Quelmar.scr"
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${ElseIf} $1 != ""
  ${AndIf} $1 == $2
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${EndIf}
  Delete /REBOOTOK "$SYSDIR\Quelmar.scr"
  ${EnableX64FSRedirection}

  Delete "$INSTDIR\quelmar-render.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DetailPrint "Each user's settings are kept in AppData\Local\Quelmar Qt."
SectionEnd

; Uninstall.exe runs on from a copy of itself in the temporary folder, which
; cannot delete itself: once the uninstaller closes, a hidden command removes
; that folder as soon as the copy has ended (trying once a second, for half a
; minute at most), from outside it, as a folder in use cannot go.
Function un.onUninstSuccess
  ${If} $EXEDIR != $INSTDIR
    SetOutPath "$TEMP"
    ExecShell "" "$SYSDIR\cmd.exe" '/D /C for /L %i in (1,1,30) do @if exist "$EXEDIR" (ping -n 2 127.0.0.1 & rd /s /q "$EXEDIR" )' SW_HIDE
  ${EndIf}
FunctionEnd
