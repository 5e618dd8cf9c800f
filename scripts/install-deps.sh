#!/usr/bin/env bash
# Installs the Debian packages that building and running the programs need, when any is missing.
#   --display  also a virtual display to run the window on (scripts/screenshot.sh)
#   --package  also what making the Debian packages needs (scripts/package.sh)
#   --tests    also what the tests, benchmarks, fuzzing and sanitizers need, the two above included
#   --windows  also what cross-building the Windows programs, testing them under Wine and packaging
#              them needs
# Safe to run again; uses sudo when not root.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev          # the window
    libcli11-dev                    # command-line parsing
    zlib1g-dev                      # the workbooks' zip archives
    fonts-liberation2               # the metrics of the window's design
    fonts-droid-fallback            # a font with the full-width colon of the labels
)
display=(xvfb xauth xdotool)        # a real window on a virtual display; xdotool clicks Start
package=(file dpkg-dev scdoc)       # the Debian packages and their manual pages
tests=(
    libgtest-dev                    # unit tests
    libssl-dev                      # OpenSSL's DES: test oracle and benchmark peer only
    libbenchmark-dev                # benchmarks
    clang libclang-rt-14-dev        # fuzzing and sanitizers
    llvm-14                         # llvm-symbolizer: sanitizer reports with function names and lines
    lintian appstream desktop-file-utils bash-completion  # checks of the packages and the completion
    libreoffice-calc-nogui          # Calc opens and saves the exported workbooks (84 MB download)
    python3-uno                     # and types into them as a user does
    "${display[@]}" "${package[@]}"
)
windows=(
    g++-mingw-w64-x86-64-posix      # the cross compiler, with std::thread
    libz-mingw-w64-dev              # zlib, linked statically into the programs
    googletest                      # GoogleTest's sources, built with the cross compiler
    wine wine64                     # running the Windows programs and tests
    nsis zip unzip                  # the installer and the .zip, and the .zip read back
    "${display[@]}"                 # the window's tests on a virtual display
    osslsigncode openssl            # signing the programs and the installer, and its test
    python3                         # scripts/compare-windows-cli.sh cuts the fuzz corpus into lists
)
for option in "$@"; do
    case $option in
    --display) packages+=("${display[@]}") ;;
    --package) packages+=("${package[@]}") ;;
    --tests) packages+=("${tests[@]}") ;;
    --windows) packages+=("${windows[@]}") ;;
    *) echo "usage: $0 [--display] [--package] [--tests] [--windows]" >&2; exit 2 ;;
    esac
done

# Each package once, in the order given.
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | awk '!seen[$0]++')
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# apt's own output (well over a thousand lines on a fresh system) goes to a log, not among what
# the calling script prints; it is shown when the installation fails. Each installation is added to
# the log under a line of its own, so that a second one (the test command's Windows part) keeps the
# first one's output.
log=$(realpath -m "$(dirname "$0")/../install-deps.log")
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing ${#missing[@]} Debian packages (${missing[*]}); apt's output goes to $log" >&2
echo "== $(date -u '+%Y-%m-%d %H:%M:%S UTC'): installing ${missing[*]}" >>"$log"
if ! { $sudo apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"; } >>"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "Installing the packages failed; the whole of apt's output is in $log" >&2
    exit 1
fi
echo "Installed; apt's output is in $log" >&2
