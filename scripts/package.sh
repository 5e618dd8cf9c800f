#!/usr/bin/env bash
# Builds the two Debian packages into dist/: cadrelo-cli (the command line, no Qt) and cadrelo (the
# window). Installs what is missing, makes a Release build in build-package/, installs each CMake
# component into its package's tree, and packs it with dpkg-deb, as debhelper would: binaries
# stripped, manual pages and changelog compressed, dependencies from dpkg-shlibdeps.
#
#   scripts/package.sh [--build-dir DIR] [--dist DIR] [--no-deps]
#
# --build-dir packs an existing build instead (the lintian test packs the test build this way);
# --dist names another folder for the packages; --no-deps skips scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$(pwd)
build=""
dist="$source/dist"
install_deps=1
while [ $# -gt 0 ]; do
    case $1 in
        --build-dir) build=$(realpath -m "$2"); shift 2 ;;
        --dist) dist=$(realpath -m "$2"); shift 2 ;;
        --no-deps) install_deps=0; shift ;;
        *) echo "usage: scripts/package.sh [--build-dir DIR] [--dist DIR] [--no-deps]" >&2; exit 2 ;;
    esac
done
[ $install_deps -eq 1 ] && scripts/install-deps.sh --package
umask 022

source scripts/lib.sh
use_source_date_epoch

if [ -z "$build" ]; then
    # A Release build with Debian's hardening flags, without tests and benchmarks.
    build="$source/build-package"
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
    export CXXFLAGS LDFLAGS
    cmake --preset package >/dev/null
    cmake --build --preset package
fi

# The version lives in the CMake project; the changelog's newest entry must be for it.
version=$(project_version)
logged=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
if [ "$version" != "$logged" ]; then
    echo "package.sh: the project is version $version but packaging/debian/changelog's newest" \
        "entry is $logged: add an entry for $version" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debian" "$dist"
cp packaging/debian/control packaging/debian/changelog "$work/debian/"
cd "$work"

# package name, CMake component, programs
pack() {
    local package=$1 component=$2
    shift 2
    local root="debian/$package"
    DESTDIR="$work/$root" cmake --install "$build" --component "$component" --prefix /usr >/dev/null
    local programs=()
    for program in "$@"; do
        programs+=("$root/usr/bin/$program")
        strip --remove-section=.comment --remove-section=.note --strip-unneeded \
            "$root/usr/bin/$program"
    done
    local man=("$root"/usr/share/man/man1/*.1)
    if [ ! -e "${man[0]}" ]; then
        echo "package.sh: no manual page for $package (scdoc was not found when $build was" \
            "configured)" >&2
        exit 1
    fi
    gzip -9n "${man[@]}"
    local doc="$root/usr/share/doc/$package"
    install -d "$doc"
    install -m 644 "$source/packaging/debian/copyright" "$doc/copyright"
    # A native package's changelog is changelog.gz.
    gzip -9nc debian/changelog >"$doc/changelog.gz"
    chmod 644 "$doc/changelog.gz"

    if [ -e "$source/packaging/debian/$package.lintian-overrides" ]; then
        install -D -m 644 "$source/packaging/debian/$package.lintian-overrides" \
            "$root/usr/share/lintian/overrides/$package"
    fi
    install -d "$root/DEBIAN"
    dpkg-shlibdeps -T"debian/$package.substvars" "${programs[@]}"
    # Qt loads its X11 platform plugin at run time: no linker sees it, so its package is named
    # here, wherever this Qt ships it.
    if [ "$component" = gui ]; then
        local plugin
        plugin=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/qt6/plugins/platforms/libqxcb.so
        echo "qt:Platform=$(dpkg-query -S "$plugin" | cut -d: -f1)" >>"debian/$package.substvars"
    fi
    dpkg-gencontrol -p"$package" -P"$root" -T"debian/$package.substvars" -fdebian/files
    find "$root" -newermt "@$SOURCE_DATE_EPOCH" -print0 |
        xargs -0r touch --no-dereference --date="@$SOURCE_DATE_EPOCH"
    (cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z |
        xargs -0 md5sum >DEBIAN/md5sums)
    chmod 644 "$root/DEBIAN/md5sums"
    local arch
    arch=$(dpkg-architecture -qDEB_HOST_ARCH)
    dpkg-deb --root-owner-group -Zxz --build "$root" "$dist/${package}_${version}_${arch}.deb" >/dev/null
    echo "$dist/${package}_${version}_${arch}.deb"
}

pack cadrelo-cli cli cadrelo-cli
if grep -q '^CADRELO_BUILD_GUI:BOOL=ON' "$build/CMakeCache.txt"; then
    pack cadrelo gui cadrelo
fi
