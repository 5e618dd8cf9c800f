#!/usr/bin/env bash
# Cross-builds the Windows programs in build-windows/ with MinGW-w64, statically linked, and
# checks that they need no DLL beyond the system's. Installs what is missing first.
#   --test     also builds the Windows test programs, then runs them and the command-line
#              comparison under Wine
#   --package  then makes dist/cadrelo-VERSION-windows-x64.zip (the programs, README.txt for Windows
#              users and the licence as text with CR LF, the example lists) and the 64-bit
#              installer dist/cadrelo-VERSION-setup.exe (scripts/pack-windows.sh)
#   --sign FILE.pfx   with --package: signs both programs, the installer and its uninstaller with
#              osslsigncode (the password in CADRELO_SIGN_PASSWORD; a time-stamp server in
#              CADRELO_SIGN_TIMESTAMP, if any)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-windows
deps=$build/deps
toolchain=$root/cmake/mingw-w64-x86_64.cmake

test=0 package=0 sign=""
usage="usage: $0 [--test] [--package [--sign FILE.pfx]]"
while [ $# -gt 0 ]; do
    case $1 in
    --test) test=1 ;;
    --package) package=1 ;;
    --sign)
        [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
        sign=$(realpath "$2")
        shift
        ;;
    *) echo "$usage" >&2; exit 2 ;;
    esac
    shift
done
if [ -n "$sign" ] && [ $package = 0 ]; then
    echo "$usage" >&2
    exit 2
fi

scripts/install-deps.sh --windows

# GoogleTest from Debian's sources, built once with the cross compiler; CLI11 is headers only.
if [ $test = 1 ] && [ ! -e "$deps/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$build/googletest" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_GMOCK=OFF \
        -DCMAKE_CROSSCOMPILING_EMULATOR= >/dev/null
    cmake --build "$build/googletest"
    cmake --install "$build/googletest" >/dev/null
fi
if [ ! -e "$deps/share/cmake/CLI11/CLI11Config.cmake" ]; then
    mkdir -p "$deps/include" "$deps/share/cmake"
    cp -r /usr/include/CLI "$deps/include/"
    cp -r /usr/share/cmake/CLI11 "$deps/share/cmake/"
fi

# One configuration with or without --test (the tests are left out until GoogleTest is built
# above), so that --package after --test builds nothing again.
cmake --preset windows >/dev/null
# The programs, by target and by where they land.
targets=(cadrelo-cli cadrelo)
programs=(cli/cadrelo-cli.exe ui/cadrelo.exe)
if [ $test = 1 ]; then
    cmake --build --preset windows
else
    cmake --build --preset windows --target "${targets[@]}"
fi

# Statically linked: every DLL a program imports is one that Windows itself has.
system_dlls='^(KERNEL32|USER32|GDI32|COMDLG32|COMCTL32|SHELL32|ADVAPI32|msvcrt|ole32)\.dll$'
for exe in "${programs[@]/#/$build/}"; do
    imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
    if grep -Eviq "$system_dlls" <<<"$imports"; then
        echo "$exe needs a DLL that Windows lacks:" $(grep -Evi "$system_dlls" <<<"$imports") >&2
        exit 1
    fi
done
echo "Built in $build/ (only system DLLs imported)." >&2

if [ $test = 1 ]; then
    scripts/test-windows.sh
fi

if [ $package = 1 ]; then
    scripts/pack-windows.sh ${sign:+--sign "$sign"} "$build" dist
fi
