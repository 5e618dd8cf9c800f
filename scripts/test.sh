#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the Linux build's, then the
# Windows programs' under Wine, with their command line compared with the Linux one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure --no-tests=error
scripts/build-windows.sh --test
