; The Windows installer: the programs, the README, the licence and the example lists under
; Program Files, a Start menu folder and an uninstaller that takes all of it away again.
; scripts/build-windows.sh --package makes it with
;   makensis -DVERSION=1.2.3 -DSTAGE=folder-with-the-files -DOUTFILE=cadrelo-1.2.3-setup.exe
Unicode true
SetCompressor /SOLID lzma
!include x64.nsh

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Cadrelo"

Name "Cadrelo ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Cadrelo"
RequestExecutionLevel admin

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "Cadrelo needs 64-bit Windows."
        Abort
    ${EndIf}
    SetRegView 64
FunctionEnd

Section "Cadrelo"
    SetOutPath "$INSTDIR"
    File "${STAGE}/cadrelo-cli.exe"
!if /FileExists "${STAGE}/cadrelo.exe"
    File "${STAGE}/cadrelo.exe"
!endif
    File "${STAGE}/README.txt"
    File "${STAGE}/LICENSE.txt"
    SetOutPath "$INSTDIR\examples"
    File "${STAGE}/examples/MACLIST.TXT"
    File "${STAGE}/examples/Standardcfg.dat"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The command line opens in a console in the installation folder, with its help shown.
    CreateDirectory "$SMPROGRAMS\Cadrelo"
!if /FileExists "${STAGE}/cadrelo.exe"
    ; The window starts in the examples folder, where its default lists are.
    SetOutPath "$INSTDIR\examples"
    CreateShortcut "$SMPROGRAMS\Cadrelo\Cadrelo.lnk" "$INSTDIR\cadrelo.exe"
!endif
    CreateShortcut "$SMPROGRAMS\Cadrelo\Cadrelo command line.lnk" "$SYSDIR\cmd.exe" \
        '/k cd /d "$INSTDIR" && cadrelo-cli.exe --help'
    CreateShortcut "$SMPROGRAMS\Cadrelo\README.lnk" "$INSTDIR\README.txt"
    CreateShortcut "$SMPROGRAMS\Cadrelo\Uninstall Cadrelo.lnk" "$INSTDIR\uninstall.exe"

    WriteRegStr HKLM "${KEY}" "DisplayName" "Cadrelo"
    WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegDWORD HKLM "${KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

; Only what the installer put there goes: files a user made in the folder stay.
Section "Uninstall"
    Delete "$INSTDIR\cadrelo-cli.exe"
    Delete "$INSTDIR\cadrelo.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\examples\MACLIST.TXT"
    Delete "$INSTDIR\examples\Standardcfg.dat"
    RMDir "$INSTDIR\examples"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Cadrelo\Cadrelo.lnk"
    Delete "$SMPROGRAMS\Cadrelo\Cadrelo command line.lnk"
    Delete "$SMPROGRAMS\Cadrelo\README.lnk"
    Delete "$SMPROGRAMS\Cadrelo\Uninstall Cadrelo.lnk"
    RMDir "$SMPROGRAMS\Cadrelo"
    DeleteRegKey HKLM "${KEY}"
SectionEnd
