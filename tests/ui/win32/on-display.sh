#!/usr/bin/env bash
# Runs a command with a virtual X display and a Wine prefix of its own, so that Windows windows can
# open under Wine while the other Windows tests run with no display:
#   on-display.sh WINEPREFIX COMMAND [ARGS...]
# The prefix is made on first use. Its Wine server and the display are stopped at the end.
set -euo pipefail
export WINEPREFIX=$1 WINEDEBUG=-all WINEARCH=win64
shift
unset WAYLAND_DISPLAY
scratch=$(mktemp -d)
xvfb_pid=""
cleanup() {
    wineserver -k 2>/dev/null || true
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT

source "$(dirname "$0")/../../../scripts/start-xvfb.sh"
start_xvfb "$scratch"

# A Wine server started without a display keeps its windows off every display: this prefix has
# its own, started here.
wineserver -k 2>/dev/null || true
if [ ! -e "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1
    # There is no window manager: Wine draws the windows' frames itself, and does not wait for
    # one to take a window away when it closes.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
fi
# One server for all the command's Wine programs (it may run already, from making the prefix).
wineserver -p 2>/dev/null || true
"$@"
