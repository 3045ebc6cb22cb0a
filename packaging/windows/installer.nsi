; DUVO's Windows installer, made by makensis (Debian's nsis) in `make windows`.
;   makensis -DVERSION=1.2.1 -DSTAGE=<folder with the built files> -DOUTFILE=<setup.exe> installer.nsi
; STAGE holds DUVO.vst3 (the bundle), DUVO.exe, duvo-cli.exe, "DUVO Presets" and LICENSE.txt.
; Installs for every user of the machine; /S installs and uninstalls without a word.

; A 64-bit installer: DUVO is 64-bit only, and it runs where only 64-bit Windows code runs.
Target amd64-unicode
!include "x64.nsh"
!include "LogicLib.nsh"

Name "DUVO ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
InstallDir "$PROGRAMFILES64\Quillfen\DUVO"
SetCompressor /SOLID lzma
BrandingText "Quillfen DUVO ${VERSION}"
LicenseData "${STAGE}\LICENSE.txt"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfen DUVO"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "DUVO needs 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    ; Machine-wide folders: the Start menu of all users, and ProgramData for $APPDATA.
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "DUVO"
    SetOutPath "$INSTDIR"
    File "${STAGE}\DUVO.exe"
    File "${STAGE}\duvo-cli.exe"
    File "${STAGE}\LICENSE.txt"

    ; Where every Windows host looks for VST3 plug-ins.
    RMDir /r "$COMMONFILES64\VST3\DUVO.vst3"
    SetOutPath "$COMMONFILES64\VST3"
    File /r "${STAGE}\DUVO.vst3"

    ; The factory kicks, once for the machine (C:\ProgramData\Quillfen\DUVO\Presets), read by the
    ; VST3 and the standalone alike. Replaced whole, so a kick dropped from a release goes too.
    RMDir /r "$APPDATA\Quillfen\DUVO\Presets"
    SetOutPath "$APPDATA\Quillfen\DUVO\Presets"
    File /r "${STAGE}\DUVO Presets\*.*"

    CreateShortcut "$SMPROGRAMS\DUVO.lnk" "$INSTDIR\DUVO.exe"

    WriteUninstaller "$INSTDIR\Uninstall DUVO.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "DUVO"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quillfen"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\DUVO.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall DUVO.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall DUVO.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer put in place, and nothing else: the user's own folder
; (%APPDATA%\Quillfen\DUVO of each user: User Kicks, favourites, ui.xml, drag exports) stays.
Section "Uninstall"
    Delete "$SMPROGRAMS\DUVO.lnk"
    RMDir /r "$COMMONFILES64\VST3\DUVO.vst3"
    RMDir "$COMMONFILES64\VST3"                 ; only when no other plug-in is left in it
    RMDir /r "$APPDATA\Quillfen\DUVO\Presets"
    RMDir "$APPDATA\Quillfen\DUVO"
    RMDir "$APPDATA\Quillfen"

    Delete "$INSTDIR\DUVO.exe"
    Delete "$INSTDIR\duvo-cli.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\Uninstall DUVO.exe"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\Quillfen"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
