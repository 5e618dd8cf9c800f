#!/usr/bin/env bash
# Runs a command with a virtual X display and a Wine prefix of its own, so that Windows windows can
# open under Wine while the other Windows tests run with no display:
#   on-display.sh WINEPREFIX COMMAND [ARGS...]
# CADRELO_DISPLAY_SIZE (WIDTHxHEIGHT) makes the display larger than 1024x768.
# The prefix is made on first use. Its Wine server and the display are stopped at the end.
set -euo pipefail
prefix=$1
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

source "$(dirname "$0")/../../../scripts/lib.sh"
start_xvfb "$scratch" "${CADRELO_DISPLAY_SIZE:-1024x768}"

# A Wine server started without a display keeps its windows off every display: this prefix has
# its own, started here.
export WINEPREFIX=$prefix
wineserver -k 2>/dev/null || true
use_wine_prefix "$prefix" --unmanaged
# One server for all the command's Wine programs (it may run already, from making the prefix).
wineserver -p 2>/dev/null || true
"$@"
