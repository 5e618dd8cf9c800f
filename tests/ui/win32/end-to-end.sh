#!/usr/bin/env bash
# The Windows program as a user runs it, under Wine on a virtual display (run by on-display.sh):
#   end-to-end.sh CADRELO.EXE WINDOW_DRIVER.EXE EXAMPLES_DIR
# Opens the window in a scratch folder with the example lists, clicks Start with the mouse, waits
# for the end marker in the log, clicks Exit, and checks the exit status and the files written.
set -euo pipefail
program=$1 driver=$2 examples=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$examples/MACLIST.TXT" "$examples/Standardcfg.dat" "$scratch/"

(cd "$scratch" && exec wine "$program") &
window_pid=$!
# Where the client area starts on the screen: the frame is Wine's or a window manager's.
read -r left top < <(wine "$driver" client-origin 60 | tr -d '\r')
sleep 1
# A click in the middle of a button: its place on the client area plus half its size.
click() { xdotool mousemove $((left + $1)) $((top + $2)) click 1; }
click $((528 + 44)) $((216 + 16)) # Start
wine "$driver" wait-log "# Done ! " 120 >"$scratch/log.txt"
click $((528 + 44)) $((264 + 16)) # Exit
status=0
wait "$window_pid" || status=$?
if [ "$status" != 0 ]; then
    echo "cadrelo.exe ended with status $status" >&2
    exit 1
fi

# One encrypted file per phone of the list, named after its MAC address.
expected=$(grep -c '^[0-9A-Fa-f]\{12\},' "$scratch/MACLIST.TXT")
written=0
for file in "$scratch"/*.dat; do
    name=$(basename "$file")
    [ "$name" = Standardcfg.dat ] && continue
    if ! grep -qi "^${name%.dat}," "$scratch/MACLIST.TXT"; then
        echo "unexpected file $name" >&2
        exit 1
    fi
    size=$(stat -c %s "$file")
    if [ "$size" = 0 ] || [ $((size % 8)) != 0 ]; then
        echo "$name is not an encrypted file ($size bytes)" >&2
        exit 1
    fi
    written=$((written + 1))
done
if [ "$written" != "$expected" ]; then
    echo "$written files written for $expected phones; the log:" >&2
    cat "$scratch/log.txt" >&2
    exit 1
fi
echo "cadrelo.exe wrote $written files and ended with status 0"
