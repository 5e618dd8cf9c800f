#!/usr/bin/env bash
# Cross-builds the Windows programs in build-windows/ with MinGW-w64, statically linked, and
# checks that they need no DLL beyond the system's. Installs what is missing first.
#   --test     also builds the Windows test programs, then runs them and the command-line
#              comparison under Wine
#   --package  then makes dist/cadrelo-VERSION-windows-x64.zip (the programs, the README and the
#              licence as text with CR LF, the example lists) and the installer
#              dist/cadrelo-VERSION-setup.exe (Start menu entries, uninstaller)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-windows
deps=$build/deps
toolchain=$root/cmake/mingw-w64-x86_64.cmake

test=0 package=0
for arg in "$@"; do
    case $arg in
    --test) test=1 ;;
    --package) package=1 ;;
    *) echo "usage: $0 [--test] [--package]" >&2; exit 2 ;;
    esac
done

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

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCADRELO_WINDOWS_DEPS="$deps" \
    -DCADRELO_BUILD_GUI=ON -DCADRELO_BUILD_BENCH=OFF -DCADRELO_TEST_PACKAGES=OFF \
    -DCADRELO_BUILD_TESTS=$([ $test = 1 ] && echo ON || echo OFF) >/dev/null
# The programs, by target and by where they land.
targets=(cadrelo-cli cadrelo)
programs=(cli/cadrelo-cli.exe ui/cadrelo.exe)
if [ $test = 1 ]; then
    cmake --build "$build"
else
    cmake --build "$build" --target "${targets[@]}"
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
    source scripts/lib.sh
    version=$(project_version)
    name=cadrelo-$version-windows-x64
    stage=$build/package/$name
    rm -rf "$build/package"
    mkdir -p "$stage/examples" dist
    for exe in "${programs[@]}"; do
        x86_64-w64-mingw32-strip -o "$stage/$(basename "$exe")" "$build/$exe"
    done
    sed 's/$/\r/' README.md >"$stage/README.txt"
    sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
    cp examples/MACLIST.TXT examples/Standardcfg.dat "$stage/examples/"
    rm -f "dist/$name.zip"
    (cd "$build/package" && zip -qrX "$root/dist/$name.zip" "$name")
    makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$root/dist/cadrelo-$version-setup.exe" \
        packaging/windows/cadrelo.nsi
    echo "Made dist/$name.zip and dist/cadrelo-$version-setup.exe" >&2
fi
