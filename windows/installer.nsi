; The Windows installer of 抽籤: a per-user install that needs no administrator rights.
;
; makensis -V2 -DVERSION=1.0 -DPROGRAM=/path/lottery.exe -DICON=/path/lottery.ico \
;          -DLICENSE=/path/LICENSE -DOUTFILE=/path/lottery-1.0-windows-x64-setup.exe \
;          windows/installer.nsi
;
;   VERSION  the program's version, shown in the list of installed programs
;   PROGRAM  the program to install, a 64-bit Windows executable; installed as lottery.exe
;   ICON     the icon of the installer, the uninstaller and the entry in the installed programs
;   LICENSE  the licence text, shown before installing
;   OUTFILE  where to write the installer
;
; The installer goes to %LOCALAPPDATA%\Programs\Lottery unless an earlier install lies
; elsewhere (then it replaces that one) or /D=FOLDER says otherwise. /S installs silently,
; with the desktop shortcut; "uninstall.exe /S" in the folder removes it all silently. While
; the program runs, both change nothing and exit with 2; the uninstaller works from a copy of
; itself and returns at once, so its exit code shows only when waited for with
; "uninstall.exe /S _?=FOLDER", which leaves uninstall.exe behind.

!ifndef VERSION | PROGRAM | ICON | LICENSE | OUTFILE
  !error "VERSION, PROGRAM, ICON, LICENSE and OUTFILE must all be defined with -D"
!endif

Unicode true
; The program is 64-bit, and a 32-bit installer would not even run where only 64-bit
; programs do, as under a 64-bit-only wine.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel user

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\org.lotterydraw.Lottery"
!define PUBLISHER "抽籤 developers"
!define SHORTCUT "抽籤.lnk"

Name "抽籤"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Lottery"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "抽籤 ${VERSION}"

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
; The GPL grants rights and asks for no agreement, so the page only informs.
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(LicenceNotice)"
!define MUI_FINISHPAGE_RUN "$INSTDIR\lottery.exe"

!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one used on every system language that has none of its own.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "TradChinese"

LangString ProgramSection ${LANG_ENGLISH} "抽籤 and its Start menu shortcut"
LangString ProgramSection ${LANG_TRADCHINESE} "抽籤及「開始」功能表捷徑"
LangString ProgramDescription ${LANG_ENGLISH} "The program, with a shortcut in the Start menu."
LangString ProgramDescription ${LANG_TRADCHINESE} "程式本身，以及「開始」功能表中的捷徑。"
LangString DesktopSection ${LANG_ENGLISH} "Desktop shortcut"
LangString DesktopSection ${LANG_TRADCHINESE} "桌面捷徑"
LangString DesktopDescription ${LANG_ENGLISH} "A shortcut to 抽籤 on the desktop."
LangString DesktopDescription ${LANG_TRADCHINESE} "在桌面上建立 抽籤 的捷徑。"
LangString ProgramRunning ${LANG_ENGLISH} "抽籤 is running. Close it, then choose Retry."
LangString ProgramRunning ${LANG_TRADCHINESE} "抽籤 正在執行。請先關閉它，再按「重試」。"
LangString LicenceNotice ${LANG_ENGLISH} "抽籤 is free software: you may use, study, share and \
change it under the terms above. You need not accept them to install it."
LangString LicenceNotice ${LANG_TRADCHINESE} "抽籤 是自由軟體：您可以依上述條款使用、研究、\
分享及修改它。安裝時不必接受這些條款。"

; Windows wants four numbers here; missing ones are zeros.
!searchparse /noerrors "${VERSION}.0.0.0" "" VERSION_1 "." VERSION_2 "." VERSION_3 "." VERSION_4 "."
VIProductVersion "${VERSION_1}.${VERSION_2}.${VERSION_3}.${VERSION_4}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "抽籤"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "抽籤 ${VERSION} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright 2026 Seed f77a0dc5 maintainers. GPL-3.0-or-later"

Function .onInit
  ; NSIS gives every Chinese system the Traditional texts, Hong Kong's and Macao's rightly;
  ; those that write Simplified Chinese (China, Singapore) get English like the rest.
  System::Call "kernel32::GetUserDefaultUILanguage() i .r0"
  ${If} $0 == 2052
  ${OrIf} $0 == 4100
    StrCpy $LANGUAGE ${LANG_ENGLISH}
  ${EndIf}
FunctionEnd

; Windows keeps a running program's file from being replaced or removed, and a silent install
; would go on without it: the older program would stay under the newer version's entry.
; Waits for the program at the path on the stack to be closed, and gives up (exit code 2)
; on Cancel, or at once when silent.
!macro DEFINE_WAIT_UNTIL_CLOSED PREFIX
  Function ${PREFIX}WaitUntilClosed
    Exch $R0
    Push $R1
    ${Do}
      ${IfNot} ${FileExists} $R0
        ${Break}
      ${EndIf}
      ClearErrors
      FileOpen $R1 $R0 a
      ${IfNot} ${Errors}
        FileClose $R1
        ${Break}
      ${EndIf}
      ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ProgramRunning)" /SD IDCANCEL IDRETRY`
        Abort "$(ProgramRunning)"
      ${EndIf}
    ${Loop}
    Pop $R1
    Pop $R0
  FunctionEnd
!macroend
!insertmacro DEFINE_WAIT_UNTIL_CLOSED ""
!insertmacro DEFINE_WAIT_UNTIL_CLOSED "un."

Section "$(ProgramSection)" ProgramSectionId
  SectionIn RO
  SetShellVarContext current

  ; An earlier install in another folder is moved here, so that one copy and one entry remain.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $0 != $INSTDIR
    Push "$0\lottery.exe"
    Call WaitUntilClosed
    Delete "$0\lottery.exe"
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}

  Push "$INSTDIR\lottery.exe"
  Call WaitUntilClosed
  SetOutPath "$INSTDIR"
  File "/oname=lottery.exe" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\lottery.exe"

  ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "抽籤"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lottery.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "$(DesktopSection)" DesktopSectionId
  SetShellVarContext current
  CreateShortcut "$DESKTOP\${SHORTCUT}" "$INSTDIR\lottery.exe"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${ProgramSectionId} "$(ProgramDescription)"
  !insertmacro MUI_DESCRIPTION_TEXT ${DesktopSectionId} "$(DesktopDescription)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Only what the installer put there: a file of the user's in the folder keeps the folder too.
Section "Uninstall"
  SetShellVarContext current
  Push "$INSTDIR\lottery.exe"
  Call un.WaitUntilClosed
  Delete "$SMPROGRAMS\${SHORTCUT}"
  Delete "$DESKTOP\${SHORTCUT}"
  Delete "$INSTDIR\lottery.exe"
  ; This is the uninstaller's copy of itself, which the uninstaller started as it ended: until
  ; that process is gone, its file cannot be removed, and with it the folder, which a silent
  ; uninstall on a busy machine would leave behind. Half a minute at most.
  StrCpy $R0 0
  ${Do}
    Delete "$INSTDIR\uninstall.exe"
    ${IfNot} ${FileExists} "$INSTDIR\uninstall.exe"
    ${OrIf} $R0 >= 300
      ${Break}
    ${EndIf}
    IntOp $R0 $R0 + 1
    Sleep 100
  ${Loop}
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
