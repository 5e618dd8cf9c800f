#!/usr/bin/env bash
# Runs a command with Wine's screen at DPI pixels per inch (its LogPixels setting), and sets 96
# again after; inside on-display.sh, which chose the prefix:
#   at-dpi.sh DPI COMMAND [ARGS...]
set -euo pipefail
dpi=$1
shift
set_dpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
        /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}
trap 'set_dpi 96' EXIT
set_dpi "$dpi"
"$@"
