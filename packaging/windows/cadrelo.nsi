; The Windows installer, a 64-bit program like the ones it installs. By default it installs for the
; current user, without administrator rights: under %LOCALAPPDATA%\Programs\Cadrelo, in the user's
; Start menu, Apps & features and PATH. Started elevated, it asks (or takes /AllUsers when silent)
; and installs for all users under Program Files, in the machine's Start menu and PATH.
;   setup.exe [/S] [/AllUsers | /CurrentUser] [/D=FOLDER]        uninstall.exe [/S]
; A newer version installed over an older one replaces it in its folder, under one entry. The
; uninstaller removes what was installed and leaves the user's settings file alone.
; scripts/build-windows.sh --package makes it with
;   makensis -DVERSION=1.2.3 -DSTAGE=folder-with-the-files -DOUTFILE=cadrelo-1.2.3-setup.exe
; and, to sign, -DSIGN=COMMAND: COMMAND and a program's path sign that program in place.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS all
RequestExecutionLevel user
!include LogicLib.nsh
!include FileFunc.nsh

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Cadrelo"
!define PUBLISHER "Cadrelo developers"

Name "Cadrelo ${VERSION}"
OutFile "${OUTFILE}"
!ifdef SIGN
    ; The uninstaller is made here and written as it is: signed here, it is signed on disk.
    !uninstfinalize '${SIGN} "%1"' = 0
    !finalize '${SIGN} "%1"' = 0
!endif
InstallDir "$LOCALAPPDATA\Programs\Cadrelo"
BrandingText "Cadrelo ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Cadrelo"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Cadrelo ${VERSION} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var AllUsers ; 1 when installed for all users

; The installation folder put on the PATH of the installation's scope, or taken off it, by the
; command line installed: $0 holds its exit status ("error" when it could not start), $1 what it
; said. Done there because the installer's strings stop at 1,024 characters, and a PATH does not;
; the command line reads the value whole and writes it back with only this entry changed.
!macro ChangePath ACTION
    ${If} $AllUsers == 1
        nsExec::ExecToStack '"$INSTDIR\cadrelo-cli.exe" install-path ${ACTION} "$INSTDIR" --all-users'
    ${Else}
        nsExec::ExecToStack '"$INSTDIR\cadrelo-cli.exe" install-path ${ACTION} "$INSTDIR"'
    ${EndIf}
    Pop $0
    Pop $1
!macroend

!macro UseScope
    ${If} $AllUsers == 1
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
!macroend

; The entry in Apps & features, under HKLM or HKCU; $1 holds the size in KB.
!macro UninstallEntry ROOT
    WriteRegStr ${ROOT} "${KEY}" "DisplayName" "Cadrelo"
    WriteRegStr ${ROOT} "${KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr ${ROOT} "${KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr ${ROOT} "${KEY}" "DisplayIcon" "$INSTDIR\cadrelo.exe,0"
    WriteRegStr ${ROOT} "${KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr ${ROOT} "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr ${ROOT} "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD ${ROOT} "${KEY}" "EstimatedSize" $1
    WriteRegDWORD ${ROOT} "${KEY}" "NoModify" 1
    WriteRegDWORD ${ROOT} "${KEY}" "NoRepair" 1
!macroend

; $R1 is 1 when the folder in $R0 cannot go on PATH: a ";" would split its entry, a quote end it.
Function CannotBeOnPath
    StrCpy $R1 0
    StrLen $R2 $R0
    StrCpy $R3 0
    ${DoWhile} $R3 < $R2
        StrCpy $R4 $R0 1 $R3
        ${If} $R4 == ";"
        ${OrIf} $R4 == '"'
            StrCpy $R1 1
        ${EndIf}
        IntOp $R3 $R3 + 1
    ${Loop}
FunctionEnd

; The directory page's Next stays off for such a folder.
Function .onVerifyInstDir
    StrCpy $R0 $INSTDIR
    Call CannotBeOnPath
    ${If} $R1 == 1
        Abort
    ${EndIf}
FunctionEnd

Function .onInit
    SetRegView 64
    StrCpy $AllUsers 0
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/AllUsers" $R1
    ${IfNot} ${Errors}
        StrCpy $AllUsers 1
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/CurrentUser" $R1
    ${IfNot} ${Errors}
        StrCpy $AllUsers 0
    ${EndIf}
    UserInfo::GetAccountType
    Pop $R2
    ${If} $AllUsers == 1
    ${AndIf} $R2 != "Admin"
        MessageBox MB_ICONSTOP "Installing for all users needs an installer started as administrator." /SD IDOK
        SetErrorLevel 2
        Quit
    ${EndIf}
    ; Elevated and not told: ask.
    ${If} $R2 == "Admin"
    ${AndIfNot} ${Silent}
    ${AndIf} $AllUsers == 0
        ClearErrors
        ${GetOptions} $R0 "/CurrentUser" $R1
        ${If} ${Errors}
            MessageBox MB_YESNO|MB_ICONQUESTION "Install Cadrelo for all users of this computer?$\n$\n\
                Yes: under Program Files, for everyone.$\nNo: for you alone." IDNO +2
            StrCpy $AllUsers 1
        ${EndIf}
    ${EndIf}
    !insertmacro UseScope
    ; An installed version is replaced in its own folder; /D= still wins.
    ${If} $AllUsers == 1
        ReadRegStr $R3 HKLM "${KEY}" "InstallLocation"
        StrCpy $R4 "$PROGRAMFILES64\Cadrelo"
    ${Else}
        ReadRegStr $R3 HKCU "${KEY}" "InstallLocation"
        StrCpy $R4 "$LOCALAPPDATA\Programs\Cadrelo"
    ${EndIf}
    ${If} $INSTDIR == "$LOCALAPPDATA\Programs\Cadrelo"
        ${If} $R3 != ""
            StrCpy $INSTDIR $R3
        ${Else}
            StrCpy $INSTDIR $R4
        ${EndIf}
    ${EndIf}
    ; A folder that cannot go on PATH is refused before anything is installed: installed there,
    ; it could be neither put on PATH nor uninstalled.
    StrCpy $R0 $INSTDIR
    Call CannotBeOnPath
    ${If} $R1 == 1
        MessageBox MB_ICONSTOP 'Cadrelo cannot be installed in "$INSTDIR": a folder whose name holds ";" or a quote cannot go on PATH. Choose another folder.' /SD IDOK
        SetErrorLevel 2
        Quit
    ${EndIf}
FunctionEnd

Section "Cadrelo"
    SetOutPath "$INSTDIR"
    File "${STAGE}/cadrelo-cli.exe"
    File "${STAGE}/cadrelo.exe"
    File "${STAGE}/README.txt"
    File "${STAGE}/LICENSE.txt"
    SetOutPath "$INSTDIR\examples"
    File "${STAGE}/examples/MACLIST.TXT"
    File "${STAGE}/examples/Standardcfg.dat"
    File "${STAGE}/examples/Phones.csv"
    File "${STAGE}/examples/Conference.dat"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\Cadrelo"
    ; The window starts in the examples folder, where its default lists are.
    SetOutPath "$INSTDIR\examples"
    CreateShortcut "$SMPROGRAMS\Cadrelo\Cadrelo.lnk" "$INSTDIR\cadrelo.exe"
    ; The command line opens in a console in the installation folder, with its help shown.
    CreateShortcut "$SMPROGRAMS\Cadrelo\Cadrelo command line.lnk" "$SYSDIR\cmd.exe" \
        '/k cd /d "$INSTDIR" && cadrelo-cli.exe --help'
    CreateShortcut "$SMPROGRAMS\Cadrelo\README.lnk" "$INSTDIR\README.txt"
    CreateShortcut "$SMPROGRAMS\Cadrelo\Uninstall Cadrelo.lnk" "$INSTDIR\uninstall.exe"
    SetOutPath "$INSTDIR"

    ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
    ${If} $AllUsers == 1
        !insertmacro UninstallEntry HKLM
    ${Else}
        !insertmacro UninstallEntry HKCU
    ${EndIf}

    ; The folder on PATH once, however often installed. Last, so that when it fails what is
    ; installed can still be uninstalled.
    !insertmacro ChangePath --add
    ${If} $0 != 0
        MessageBox MB_ICONSTOP "Cadrelo's folder could not be put on PATH, left as it was.$\n$\n$1" /SD IDOK
        SetErrorLevel 2
        Abort
    ${EndIf}
SectionEnd

Function un.onInit
    SetRegView 64
    ; Installed for all users when the machine's entry names this folder.
    ReadRegStr $R0 HKLM "${KEY}" "InstallLocation"
    ${If} $R0 == $INSTDIR
        StrCpy $AllUsers 1
    ${Else}
        StrCpy $AllUsers 0
    ${EndIf}
    !insertmacro UseScope
FunctionEnd

; Only what the installer put there goes: files a user made in the folder stay, and so does the
; settings file in the user's application data.
Section "Uninstall"
    ; PATH first, while the command line is there; when it fails nothing is taken away, so that
    ; uninstalling can be tried again. Without the command line (deleted by hand) the entry stays.
    ${If} ${FileExists} "$INSTDIR\cadrelo-cli.exe"
        !insertmacro ChangePath --remove
        ${If} $0 != 0
            MessageBox MB_ICONSTOP "Cadrelo was not uninstalled: its folder could not be taken off PATH, left as it was.$\n$\n$1" /SD IDOK
            SetErrorLevel 2
            Abort
        ${EndIf}
    ${EndIf}
    Delete "$INSTDIR\cadrelo-cli.exe"
    Delete "$INSTDIR\cadrelo.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\examples\MACLIST.TXT"
    Delete "$INSTDIR\examples\Standardcfg.dat"
    Delete "$INSTDIR\examples\Phones.csv"
    Delete "$INSTDIR\examples\Conference.dat"
    RMDir "$INSTDIR\examples"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Cadrelo\Cadrelo.lnk"
    Delete "$SMPROGRAMS\Cadrelo\Cadrelo command line.lnk"
    Delete "$SMPROGRAMS\Cadrelo\README.lnk"
    Delete "$SMPROGRAMS\Cadrelo\Uninstall Cadrelo.lnk"
    RMDir "$SMPROGRAMS\Cadrelo"

    ${If} $AllUsers == 1
        DeleteRegKey HKLM "${KEY}"
    ${Else}
        DeleteRegKey HKCU "${KEY}"
    ${EndIf}
SectionEnd
