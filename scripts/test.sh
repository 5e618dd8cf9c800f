#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the Linux build's, then the
# Windows programs' under Wine, with their command line compared with the Linux one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
cmake --preset default
cmake --build --preset default
# The tests two at a time (the preset's jobs), as CI has two cores.
ctest --preset default
scripts/build-windows.sh --test
