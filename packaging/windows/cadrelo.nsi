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
!include WinMessages.nsh

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Cadrelo"
!define PUBLISHER "Cadrelo developers"
!define USER_ENVIRONMENT "Environment"
!define MACHINE_ENVIRONMENT "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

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

; Text with every occurrence of a PATH entry taken out: Push path, Push entry; Pop result.
!macro RemovePathEntry un
Function ${un}RemovePathEntry
    Exch $1 ; entry
    Exch
    Exch $0 ; path
    Push $2
    Push $3
    Push $4
    Push $5
    StrCpy $2 "" ; the path rebuilt without the entry
    ${Do}
        ${If} $0 == ""
            ${Break}
        ${EndIf}
        ; The next element, up to a semicolon.
        StrCpy $3 0
        ${Do}
            StrCpy $4 $0 1 $3
            ${If} $4 == ";"
            ${OrIf} $4 == ""
                ${Break}
            ${EndIf}
            IntOp $3 $3 + 1
        ${Loop}
        StrCpy $5 $0 $3
        IntOp $3 $3 + 1
        StrCpy $0 $0 "" $3
        ${If} $5 != $1
        ${AndIf} $5 != "$1\"
        ${AndIf} $5 != ""
            ${If} $2 == ""
                StrCpy $2 $5
            ${Else}
                StrCpy $2 "$2;$5"
            ${EndIf}
        ${EndIf}
    ${Loop}
    StrCpy $0 $2
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Exch $0
FunctionEnd
!macroend
!insertmacro RemovePathEntry ""
!insertmacro RemovePathEntry "un."

; The PATH of the installation's scope, in $0.
!macro ReadPath
    ${If} $AllUsers == 1
        ReadRegStr $0 HKLM "${MACHINE_ENVIRONMENT}" "Path"
    ${Else}
        ReadRegStr $0 HKCU "${USER_ENVIRONMENT}" "Path"
    ${EndIf}
!macroend

; Writes $0 as the PATH of the installation's scope and tells the running programs.
!macro WritePath
    ${If} $AllUsers == 1
        WriteRegExpandStr HKLM "${MACHINE_ENVIRONMENT}" "Path" $0
    ${ElseIf} $0 == ""
        DeleteRegValue HKCU "${USER_ENVIRONMENT}" "Path"
    ${Else}
        WriteRegExpandStr HKCU "${USER_ENVIRONMENT}" "Path" $0
    ${EndIf}
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=500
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

    ; The folder on PATH once, however often installed.
    !insertmacro ReadPath
    Push $0
    Push $INSTDIR
    Call RemovePathEntry
    Pop $0
    ${If} $0 == ""
        StrCpy $0 $INSTDIR
    ${Else}
        StrCpy $0 "$0;$INSTDIR"
    ${EndIf}
    !insertmacro WritePath

    ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
    ${If} $AllUsers == 1
        !insertmacro UninstallEntry HKLM
    ${Else}
        !insertmacro UninstallEntry HKCU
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

    !insertmacro ReadPath
    Push $0
    Push $INSTDIR
    Call un.RemovePathEntry
    Pop $0
    !insertmacro WritePath

    ${If} $AllUsers == 1
        DeleteRegKey HKLM "${KEY}"
    ${Else}
        DeleteRegKey HKCU "${KEY}"
    ${EndIf}
SectionEnd
