#!/usr/bin/env bash
# Takes a screenshot of the real window on a virtual X display, for reviewing its look:
#   scripts/screenshot.sh [--running] [OUT.png]        (default: build/cadrelo-window.png)
#   scripts/screenshot.sh --windows [OUT.png]  (default: build-windows/cadrelo-window.png)
# The window opens in a scratch folder with the example lists. With --running, the MAC list has
# 100,000 phones and the picture is taken a second after a click on Start, while the run works.
# With --windows, the picture is of cadrelo.exe under Wine (built by scripts/build-windows.sh
# when missing), with the frame Wine draws. CADRELO_BUILD_DIR names another build folder than
# build/, CADRELO_WINDOWS_BUILD_DIR another than build-windows/.
set -euo pipefail
cd "$(dirname "$0")/.."
running="" windows=""
case "${1:-}" in
--running) running=1; shift ;;
--windows) windows=1; shift ;;
esac
build=$(realpath -m "${CADRELO_BUILD_DIR:-build}")
if [ -n "$windows" ]; then
    windows_build=$(realpath -m "${CADRELO_WINDOWS_BUILD_DIR:-build-windows}")
    out=$(realpath -m "${1:-$windows_build/cadrelo-window.png}")
else
    out=$(realpath -m "${1:-$build/cadrelo-window.png}")
fi
scripts/install-deps.sh --display
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" --target cadrelo cadrelo_screengrab >&2

# The labels' font and the full-width colon come through fontconfig.
echo "Times New Roman resolves to: $(fc-match -f '%{family[0]}' 'Times New Roman')" >&2
if [ -z "$(fc-list ':charset=ff1a' family)" ]; then
    echo "warning: no installed font has the full-width colon (U+FF1A); it will not render" >&2
fi

if [ -n "$windows" ]; then
    [ -e "$windows_build/ui/cadrelo.exe" ] || scripts/build-windows.sh >&2
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    cp examples/MACLIST.TXT examples/Standardcfg.dat "$scratch/"
    mkdir -p "$(dirname "$out")"
    # The window's outer bounds: left 202, top 163, 703 x 465, frame and title bar included.
    tests/ui/win32/on-display.sh "$windows_build/wine-display" bash -c \
        '(cd "$1" && exec wine "$2") & "$3" "$4" 202 163 703 465' \
        - "$scratch" "$windows_build/ui/cadrelo.exe" "$build/tests/ui/cadrelo_screengrab" "$out"
    echo "$out"
    exit 0
fi

scratch=$(mktemp -d)
xvfb_pid=""
window_pid=""
cleanup() {
    if [ -n "$window_pid" ]; then kill "$window_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT
cp examples/MACLIST.TXT examples/Standardcfg.dat "$scratch/"
if [ -n "$running" ]; then
    awk 'BEGIN { for (i = 0; i < 100000; i++)
                     printf "0004F2%06X,Phone %d,%d,%d,pw%d\n", i, i, 20000 + i, 20000 + i, i }' \
        >"$scratch/MACLIST.TXT"
fi

source scripts/lib.sh
start_xvfb "$scratch"
unset WAYLAND_DISPLAY
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

(cd "$scratch" && exec "$build/ui/cadrelo") &
window_pid=$!
mkdir -p "$(dirname "$out")"
# The window's outer bounds: left 202, top 163, 703 x 465. There is no window manager, so no frame.
"$build/tests/ui/cadrelo_screengrab" "$out" 202 163 703 465
if [ -n "$running" ]; then
    # Start's middle: the window's place plus the button's (528, 216, 89 x 33).
    xdotool mousemove $((202 + 528 + 44)) $((163 + 216 + 16)) click 1
    sleep 1
    "$build/tests/ui/cadrelo_screengrab" "$out" 202 163 703 465
fi
echo "$out"
