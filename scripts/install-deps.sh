#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when any is missing.
# With --windows, also what cross-building the Windows programs, testing them under Wine and
# packaging them needs. Safe to run again; uses sudo when not root.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev          # the window, QtTest
    libcli11-dev                    # command-line parsing
    libgtest-dev                    # unit tests
    libssl-dev                      # OpenSSL's DES: test oracle and benchmark peer only
    libbenchmark-dev                # benchmarks
    clang libclang-rt-14-dev        # fuzzing and sanitizers
    xvfb xauth fonts-liberation2    # a real window on a virtual display
    xdotool                         # clicks Start for a screenshot during a run
    fonts-droid-fallback            # a font with the full-width colon of the labels
    llvm-14                         # llvm-symbolizer: sanitizer reports with function names and lines
    file dpkg-dev scdoc             # the Debian packages (scripts/package.sh) and their manual pages
    lintian appstream desktop-file-utils bash-completion  # checks of the packages and the completion
)
if [ "${1:-}" = --windows ]; then
    packages+=(
        g++-mingw-w64-x86-64-posix  # the cross compiler, with std::thread
        googletest                  # GoogleTest's sources, built with the cross compiler
        wine wine64                 # running the Windows programs and tests
        nsis zip                    # the installer and the .zip
        osslsigncode openssl        # signing the programs and the installer, and its test
        python3                     # scripts/compare-windows-cli.sh cuts the fuzz corpus into lists
    )
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# apt's own output (well over a thousand lines on a fresh system) goes to a log, not among what
# the calling script prints; it is shown when the installation fails.
log=$(realpath -m "$(dirname "$0")/../install-deps.log")
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing ${#missing[@]} Debian packages (${missing[*]}); apt's output goes to $log" >&2
if ! { $sudo apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"; } >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "Installing the packages failed; the whole of apt's output is in $log" >&2
    exit 1
fi
echo "Installed; apt's output is in $log" >&2
