#!/usr/bin/env bash
# The installer under Wine, silent and for the current user, as a deployment tool runs it: an older
# version, then this one (signed) over it, then the uninstaller; then once more into a folder of its
# own. Checks the files, the Apps & features entry, PATH, the installed command line, the
# uninstaller's signature, and that the uninstaller takes everything away but the user's settings
# file.
# Usage: installer-test.sh BUILD_DIR      (with WINEPREFIX set; the prefix's user is changed)
set -euo pipefail
build=$(realpath "$1")
cd "$(dirname "$0")/../.."
source scripts/lib.sh
version=$(project_version)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A Windows command's output without its CR.
win() { wine "$@" 2>/dev/null | tr -d '\r'; }
# A value of a registry key, or nothing; a number in hexadecimal, 0x first. Through an exported
# file: reg query's output passes the console's code page.
reg_value() {
    rm -f "$scratch/value.reg"
    wine reg export "$1" "$(winepath -w "$scratch/value.reg")" >/dev/null 2>&1 || return 0
    iconv -f UTF-16 -t UTF-8 "$scratch/value.reg" | tr -d '\r' | sed -n "s/^\"$2\"=//p" |
        sed -e 's/^"\(.*\)"$/\1/' -e 's/\\\\/\\/g' -e 's/\\"/"/g' -e 's/^dword:/0x/' \
            -e 's/^hex(2):.*/(expandable)/'
}
entry_value() {
    reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Cadrelo' "$1"
}
# The user's PATH, a REG_EXPAND_SZ value: reg query shows it, and this test's names are ASCII.
user_path() {
    win reg query 'HKCU\Environment' /v Path | sed -n 's/^ *Path *REG_[A-Z_]* *//p'
}
# The uninstaller copies itself away and returns at once: wait until its folder and then its entry,
# which it removes last, are gone.
uninstall() {
    wine "$1\\uninstall.exe" /S
    local unix
    unix=$(winepath -u "$1")
    for _ in $(seq 300); do
        if [ ! -e "$unix" ] && [ -z "$(entry_value InstallLocation)" ]; then
            return 0
        fi
        sleep 0.1
    done
}

# An older version made from the same programs, and this one, signed with a throw-away
# certificate.
export CADRELO_SIGN_PASSWORD="throw-away $RANDOM"
make_test_signer "$scratch"
scripts/pack-windows.sh "$build" "$scratch/old" 1.0.0 2>/dev/null
scripts/pack-windows.sh --sign "$scratch/signer.pfx" "$build" "$scratch/new" "$version" 2>/dev/null

local_app_data=$(win cmd /c echo %LOCALAPPDATA%)
folder="$local_app_data\\Programs\\Cadrelo"
unix_folder=$(winepath -u "$folder")
settings=$(winepath -u "$(win cmd /c echo %APPDATA%)")/cadrelo/cadrelo.conf
# What an earlier failed run left.
left=$(entry_value InstallLocation)
if [ -n "$left" ]; then uninstall "$left"; fi
wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\Tools' /f >/dev/null 2>&1

wine "$scratch/old/cadrelo-1.0.0-setup.exe" /S || fail "the older installer failed"
[ "$(entry_value DisplayVersion)" = 1.0.0 ] || fail "older version: entry $(entry_value DisplayVersion)"
mkdir -p "$(dirname "$settings")"
echo "DefaultKey=Abcde123" >"$settings"

wine "$scratch/new/cadrelo-$version-setup.exe" /S || fail "the installer failed"
for file in cadrelo.exe cadrelo-cli.exe README.txt LICENSE.txt uninstall.exe \
    examples/MACLIST.TXT examples/Standardcfg.dat; do
    [ -f "$unix_folder/$file" ] || fail "not installed: $file"
done
cmp -s "$unix_folder/examples/MACLIST.TXT" examples/MACLIST.TXT || fail "MACLIST.TXT differs"
# One entry, this version's, with what Apps & features shows.
[ "$(entry_value DisplayName)" = Cadrelo ] || fail "DisplayName: $(entry_value DisplayName)"
[ "$(entry_value DisplayVersion)" = "$version" ] || fail "DisplayVersion: $(entry_value DisplayVersion)"
[ "$(entry_value Publisher)" = "Cadrelo developers" ] || fail "Publisher: $(entry_value Publisher)"
[ "$(entry_value DisplayIcon)" = "$folder\\cadrelo.exe,0" ] || fail "DisplayIcon: $(entry_value DisplayIcon)"
[ "$(entry_value InstallLocation)" = "$folder" ] || fail "InstallLocation: $(entry_value InstallLocation)"
[ "$(entry_value QuietUninstallString)" = "\"$folder\\uninstall.exe\" /S" ] ||
    fail "QuietUninstallString: $(entry_value QuietUninstallString)"
size=$(entry_value EstimatedSize)
[ -n "$size" ] && [ $((size)) -gt 100 ] || fail "EstimatedSize: $size"
entries=$(win reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' | grep -ci 'cadrelo' || true)
[ "$entries" = 1 ] || fail "$entries uninstall entries"
if win reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Cadrelo' | grep -q Cadrelo; then
    fail "an entry for all users"
fi
# The folder on the user's PATH once, after what was there; a new terminal finds the command line.
[ "$(user_path)" = "C:\\Tools;$folder" ] || fail "PATH: $(user_path)"
osslsigncode verify -CAfile "$scratch/cert.pem" -in "$unix_folder/uninstall.exe" >"$scratch/verify.txt" 2>&1 ||
    fail "the installed uninstall.exe does not verify: $(tail -3 "$scratch/verify.txt")"
grep -q "Cadrelo test signer" "$scratch/verify.txt" || fail "uninstall.exe: another signer"
answer=$(cd "$scratch" && win cmd /c cadrelo-cli --version)
[ "$answer" = "cadrelo $version" ] || fail "cadrelo-cli --version from PATH: $answer"
[ -e "$(winepath -u "$(win cmd /c echo %APPDATA%)")/Microsoft/Windows/Start Menu/Programs/Cadrelo/Cadrelo.lnk" ] ||
    fail "no Start menu entry"

uninstall "$folder"
[ ! -e "$unix_folder" ] || fail "left after uninstalling: $(find "$unix_folder" | tr '\n' ' ')"
[ -z "$(entry_value DisplayName)" ] || fail "the entry is left"
[ "$(user_path)" = "C:\\Tools" ] || fail "PATH after uninstalling: $(user_path)"
[ ! -e "$(winepath -u "$(win cmd /c echo %APPDATA%)")/Microsoft/Windows/Start Menu/Programs/Cadrelo" ] ||
    fail "the Start menu folder is left"
[ "$(cat "$settings")" = "DefaultKey=Abcde123" ] || fail "the settings file was not kept"
rm -f "$settings"

# /D= chooses the folder, one whose name has letters beyond ASCII.
chosen='C:\Tools\Cadrelo-Ōsaka'
wine "$scratch/new/cadrelo-$version-setup.exe" /S "/D=$chosen" || fail "the installer with /D= failed"
[ -f "$(winepath -u "$chosen")/cadrelo-cli.exe" ] || fail "not installed into $chosen"
[ "$(entry_value InstallLocation)" = "$chosen" ] || fail "InstallLocation: $(entry_value InstallLocation)"
uninstall "$chosen"
[ ! -e "$(winepath -u "$chosen")" ] || fail "left after uninstalling from $chosen"
[ "$(user_path)" = "C:\\Tools" ] || fail "PATH after uninstalling from $chosen: $(user_path)"
wine reg delete 'HKCU\Environment' /v Path /f >/dev/null 2>&1 || true

end_checks "The installer installs, upgrades and uninstalls as it should."
