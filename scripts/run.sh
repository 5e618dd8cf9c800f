#!/usr/bin/env bash
# Installs what is missing, builds, and opens the window in work/, a folder seeded with the example
# lists, so that Start works at once. Without a display it runs the same generation with
# cadrelo-cli there and prints the log. CADRELO_BUILD_DIR names another build folder than build/.
# Only what building and running the programs needs is installed; scripts/test.sh adds the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/lib.sh
build=$(realpath -m "${CADRELO_BUILD_DIR:-build}")

# The example lists are copied once; what a run wrote stays in work/ until it is removed.
mkdir -p work
for list in MACLIST.TXT Standardcfg.dat; do
    [ -e "work/$list" ] || cp "examples/$list" "work/$list"
done

cmake --preset default -B "$build" >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): running the same generation with" \
        "cadrelo-cli in work/ instead of opening the window." >&2
    build_targets "$build" cadrelo-cli >&2
    cd work
    # Files are never replaced: a second run reports each phone's file as existing, and says why
    # after its log.
    earlier=0
    compgen -G '*.dat' | grep -qvx Standardcfg.dat && earlier=1
    status=0
    "$build/cli/cadrelo-cli" generate || status=$?
    if [ $earlier = 1 ]; then
        echo "work/ held the phones' files of an earlier run, which are never replaced: each was" \
            "reported as existing. To start again from the example lists: rm -r work" >&2
    fi
    exit $status
fi
build_targets "$build" cadrelo cadrelo-cli >&2
# Qt keeps its runtime files in XDG_RUNTIME_DIR, which a session as root (su, a container) often
# lacks: the window gets a private folder of its own in the build folder instead of a warning.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="$build/runtime-$(id -u)"
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
fi
echo "Opening the window in work/ (remove work/ to start again from the example lists)." >&2
cd work
exec "$build/ui/cadrelo"
