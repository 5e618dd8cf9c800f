#!/usr/bin/env bash
# The installer under Wine, silent and for the current user, as a deployment tool runs it: an older
# version, then this one (signed) over it, then the uninstaller; then once more into a folder of its
# own; then for all users. Checks the files, the Apps & features entry, the installed command line,
# the uninstaller's signature, that the uninstaller takes everything away but the user's settings
# file, and that PATH, far longer than the installer's own strings, keeps every entry and its type
# while the installation's folder is put on it once and taken off again.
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
machine_environment='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
# A key's PATH as "TYPE:VALUE" (REG_SZ or REG_EXPAND_SZ, the value as stored, unexpanded), or
# nothing. Through an exported file: reg query's output passes the console's code page.
path_value() {
    rm -f "$scratch/path.reg"
    wine reg export "$1" "$(winepath -w "$scratch/path.reg")" >/dev/null 2>&1 || return 0
    python3 - "$scratch/path.reg" <<'PYTHON'
import re, sys
text = open(sys.argv[1], encoding="utf-16").read().replace("\\\n", "")
for line in text.splitlines():
    name, _, value = line.partition("=")
    if name.lower() != '"path"':
        continue
    if value.startswith('"'):
        print("REG_SZ:" + re.sub(r'\\(.)', r'\1', value[1:-1]), end="")
    elif value.startswith("hex(2):"):
        data = bytes(int(b, 16) for b in re.findall(r"[0-9a-f]{2}", value[7:]))
        print("REG_EXPAND_SZ:" + data.decode("utf-16-le", "surrogatepass").rstrip("\0"), end="")
    else:
        print("OTHER:" + value, end="")
PYTHON
}
# A PATH of LENGTH characters: a variable that must stay unexpanded, an empty entry, spaces, letters
# beyond ASCII, then long folders until it is long enough.
long_path() {
    local value='%USERPROFILE%\bin;C:\Tools;;C:\Program Files\Ōsaka Tools\bin; C:\Spaced ;C:\Perl\bin\'
    for ((i = 0; ${#value} < $1; i++)); do
        value+=";C:\\Program Files\\Long Tool $i\\bin"
    done
    printf '%s' "${value:0:$1}"
}
# The uninstaller copies itself away (~nsuN.tmp\Un.exe) and returns at once: wait until its folder
# and then its entry (under HKLM with --all-users), which it removes last, are gone, and the copy
# has ended, so that the next installer never meets it at work on a loaded machine.
uninstall() {
    local root=HKCU
    [ "${2:-}" != --all-users ] || root=HKLM
    wine "$1\\uninstall.exe" /S
    local unix
    unix=$(winepath -u "$1")
    for _ in $(seq 1200); do
        if [ ! -e "$unix" ] &&
            [ -z "$(reg_value "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Cadrelo" InstallLocation)" ] &&
            ! cat /proc/[0-9]*/cmdline 2>/dev/null | tr '\0' ' ' | grep -q -E '[~]nsu'; then
            return 0
        fi
        sleep 0.1
    done
    fail "uninstalling from $1 did not end within two minutes"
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
left=$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Cadrelo' InstallLocation)
if [ -n "$left" ]; then uninstall "$left" --all-users; fi
# A PATH far past the 1,024 characters of the installer's strings.
user_path=$(long_path 4400)
wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$user_path" /f >/dev/null 2>&1
[ "$(path_value 'HKCU\Environment')" = "REG_EXPAND_SZ:$user_path" ] ||
    fail "PATH was not set up: $(path_value 'HKCU\Environment' | head -c 200)"

wine "$scratch/old/cadrelo-1.0.0-setup.exe" /S || fail "the older installer failed (exit status $?)"
[ "$(entry_value DisplayVersion)" = 1.0.0 ] || fail "older version: entry $(entry_value DisplayVersion)"
[ "$(path_value 'HKCU\Environment')" = "REG_EXPAND_SZ:$user_path;$folder" ] ||
    fail "PATH after installing: $(path_value 'HKCU\Environment' | tail -c 300)"
mkdir -p "$(dirname "$settings")"
echo "DefaultKey=Abcde123" >"$settings"

wine "$scratch/new/cadrelo-$version-setup.exe" /S || fail "the installer failed (exit status $?)"
for file in cadrelo.exe cadrelo-cli.exe README.txt LICENSE.txt uninstall.exe \
    examples/MACLIST.TXT examples/Standardcfg.dat examples/Phones.csv examples/Conference.dat; do
    [ -f "$unix_folder/$file" ] || fail "not installed: $file"
done
for example in MACLIST.TXT Standardcfg.dat Phones.csv Conference.dat; do
    cmp -s "$unix_folder/examples/$example" "examples/$example" || fail "$example differs"
done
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
[ "$(path_value 'HKCU\Environment')" = "REG_EXPAND_SZ:$user_path;$folder" ] ||
    fail "PATH after installing over the older version: $(path_value 'HKCU\Environment' | tail -c 300)"
# The folder in other spellings that Windows takes for it is not put on PATH a second time, and
# taken off PATH in any of them.
slashed=${folder//\\//}
for spelling in "$slashed" "${folder,,}" "$folder " "$folder\\. " "$slashed/"; do
    wine "$folder\\cadrelo-cli.exe" install-path --add "$spelling" >/dev/null 2>&1 ||
        fail "install-path --add '$spelling' failed"
done
[ "$(path_value 'HKCU\Environment')" = "REG_EXPAND_SZ:$user_path;$folder" ] ||
    fail "PATH after adding the folder in other spellings: $(path_value 'HKCU\Environment' | tail -c 300)"
wine "$folder\\cadrelo-cli.exe" install-path --remove "${slashed^^} " >/dev/null 2>&1 ||
    fail "install-path --remove failed"
[ "$(path_value 'HKCU\Environment')" = "REG_EXPAND_SZ:$user_path" ] ||
    fail "PATH after taking the folder off in another spelling: $(path_value 'HKCU\Environment' | tail -c 300)"
wine "$folder\\cadrelo-cli.exe" install-path --add "$folder" >/dev/null 2>&1 ||
    fail "install-path --add '$folder' failed"
osslsigncode verify -CAfile "$scratch/cert.pem" -in "$unix_folder/uninstall.exe" >"$scratch/verify.txt" 2>&1 ||
    fail "the installed uninstall.exe does not verify: $(tail -3 "$scratch/verify.txt")"
grep -q "Cadrelo test signer" "$scratch/verify.txt" || fail "uninstall.exe: another signer"
[ -e "$(winepath -u "$(win cmd /c echo %APPDATA%)")/Microsoft/Windows/Start Menu/Programs/Cadrelo/Cadrelo.lnk" ] ||
    fail "no Start menu entry"

uninstall "$folder"
[ ! -e "$unix_folder" ] || fail "left after uninstalling: $(find "$unix_folder" | tr '\n' ' ')"
[ -z "$(entry_value DisplayName)" ] || fail "the entry is left"
[ "$(path_value 'HKCU\Environment')" = "REG_EXPAND_SZ:$user_path" ] ||
    fail "PATH after uninstalling: $(path_value 'HKCU\Environment' | tail -c 300)"
[ ! -e "$(winepath -u "$(win cmd /c echo %APPDATA%)")/Microsoft/Windows/Start Menu/Programs/Cadrelo" ] ||
    fail "the Start menu folder is left"
[ "$(cat "$settings")" = "DefaultKey=Abcde123" ] || fail "the settings file was not kept"
rm -f "$settings"

# A folder whose name holds ";" cannot go on PATH: refused before anything is installed.
refused='C:\My;Apps\Cadrelo'
before=$(path_value 'HKCU\Environment')
status=0
wine "$scratch/new/cadrelo-$version-setup.exe" /S "/D=$refused" || status=$?
[ "$status" = 2 ] || fail "the installer into $refused exited with $status, not 2"
[ ! -e "$(winepath -u 'C:\My;Apps')" ] || fail "installed into $refused: $(find "$(winepath -u 'C:\My;Apps')" | head -5 | tr '\n' ' ')"
[ -z "$(entry_value InstallLocation)" ] || fail "an entry for $refused: $(entry_value InstallLocation)"
[ "$(path_value 'HKCU\Environment')" = "$before" ] || fail "PATH changed by the refused installer"

# /D= chooses the folder, one whose name has letters beyond ASCII.
chosen='C:\Tools\Cadrelo-Ōsaka'
user_path=$(long_path 1800)
wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$user_path" /f >/dev/null 2>&1
wine "$scratch/new/cadrelo-$version-setup.exe" /S "/D=$chosen" || fail "the installer with /D= failed (exit status $?)"
[ -f "$(winepath -u "$chosen")/cadrelo-cli.exe" ] || fail "not installed into $chosen"
[ "$(entry_value InstallLocation)" = "$chosen" ] || fail "InstallLocation: $(entry_value InstallLocation)"
[ "$(path_value 'HKCU\Environment')" = "REG_EXPAND_SZ:$user_path;$chosen" ] ||
    fail "PATH after installing into $chosen: $(path_value 'HKCU\Environment' | tail -c 300)"
uninstall "$chosen"
[ ! -e "$(winepath -u "$chosen")" ] || fail "left after uninstalling from $chosen"
[ "$(path_value 'HKCU\Environment')" = "REG_EXPAND_SZ:$user_path" ] ||
    fail "PATH after uninstalling from $chosen: $(path_value 'HKCU\Environment' | tail -c 300)"

# A PATH that is no text is left as it was, and the installer says that it failed.
wine reg add 'HKCU\Environment' /v Path /t REG_MULTI_SZ /d 'C:\Tools\0C:\Other' /f >/dev/null 2>&1
odd_path=$(path_value 'HKCU\Environment')
status=0
wine "$scratch/new/cadrelo-$version-setup.exe" /S || status=$?
[ "$status" = 2 ] || fail "the installer over a PATH that is no text exited with $status, not 2"
[ "$(path_value 'HKCU\Environment')" = "$odd_path" ] ||
    fail "a PATH that is no text was changed: $(path_value 'HKCU\Environment')"
# Made a plain string, it takes the folder, as a plain string still, when installed again.
wine reg add 'HKCU\Environment' /v Path /t REG_SZ /d 'C:\Tools;%NOT_EXPANDED%' /f >/dev/null 2>&1
wine "$scratch/new/cadrelo-$version-setup.exe" /S || fail "the installer failed once PATH was text (exit status $?)"
[ "$(path_value 'HKCU\Environment')" = "REG_SZ:C:\Tools;%NOT_EXPANDED%;$folder" ] ||
    fail "a plain PATH after installing: $(path_value 'HKCU\Environment')"
uninstall "$folder"
[ "$(path_value 'HKCU\Environment')" = 'REG_SZ:C:\Tools;%NOT_EXPANDED%' ] ||
    fail "a plain PATH after uninstalling: $(path_value 'HKCU\Environment')"
wine reg delete 'HKCU\Environment' /v Path /f >/dev/null 2>&1 || true

# For all users, as an administrator (Wine's user is one): the folder on the machine's PATH, whose
# entries name %SystemRoot%, and off it again. Wine gives the programs it starts only the first
# 1,024 characters of a PATH in the registry, so a new terminal finds the command line only here,
# where PATH is short.
machine_path=$(path_value "$machine_environment")
wine "$scratch/new/cadrelo-$version-setup.exe" /S /AllUsers || fail "the installer for all users failed (exit status $?)"
all_users=$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Cadrelo' InstallLocation)
[ -n "$all_users" ] && [ -f "$(winepath -u "$all_users")/cadrelo-cli.exe" ] ||
    fail "not installed for all users: '$all_users'"
[ -z "$(entry_value InstallLocation)" ] || fail "an entry for the current user"
[ "$(path_value "$machine_environment")" = "$machine_path;$all_users" ] ||
    fail "the machine's PATH after installing: $(path_value "$machine_environment" | tail -c 300)"
[ "$(path_value 'HKCU\Environment')" = "" ] || fail "the user's PATH: $(path_value 'HKCU\Environment')"
answer=$(cd "$scratch" && win cmd /c cadrelo-cli --version)
[ "$answer" = "cadrelo $version" ] || fail "cadrelo-cli --version from PATH: $answer"
uninstall "$all_users" --all-users
[ ! -e "$(winepath -u "$all_users")" ] || fail "left after uninstalling for all users"
[ "$(path_value "$machine_environment")" = "$machine_path" ] ||
    fail "the machine's PATH after uninstalling: $(path_value "$machine_environment" | tail -c 300)"

end_checks "The installer installs, upgrades and uninstalls as it should."
