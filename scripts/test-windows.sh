#!/usr/bin/env bash
# Runs what scripts/build-windows.sh built under Wine, with no display: the Windows test programs
# through ctest, then cadrelo-cli.exe against the Linux cadrelo-cli (built in build/ when missing)
# on the example lists and the generate fuzz corpus. Wine's own prefix is build-windows/wine.
set -euo pipefail
cd "$(dirname "$0")/.."
unset DISPLAY WAYLAND_DISPLAY
source scripts/lib.sh
use_wine_prefix "$PWD/build-windows/wine"
# One Wine server for all the runs, stopped at the end, with its services started here: a service
# that a test started would hold ctest's output open, and ctest would wait for it to the timeout.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wine wineboot >/dev/null 2>&1

# Each test program runs whole, two at a time under the one server (the window's tests take turns
# on a display of their own); one that hangs fails after five minutes instead of holding CI.
ctest --test-dir build-windows --output-on-failure --no-tests=error --timeout 300 -j2
if [ ! -x build/cli/cadrelo-cli ]; then
    cmake --preset default >/dev/null
    cmake --build --preset default --target cadrelo-cli
fi
scripts/compare-windows-cli.sh build/cli/cadrelo-cli build-windows/cli/cadrelo-cli.exe
