#!/usr/bin/env bash
# Packs the test build with scripts/package.sh into a temporary folder and checks the two packages
# as Debian and the desktops would: lintian without errors or warnings, the desktop entry and the
# AppStream metadata valid, the command line's package free of Qt, the window's package depending
# on the X11 platform plugin's package and on the command line, each package with its
# copyright, changelog and manual page, and the command line's description naming its commands
# beside the example lists it ships. Exits 77 (skipped) where the tools are missing.
#   LintianTest.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source=$1
build=$2

for tool in lintian file dpkg-deb dpkg-shlibdeps dpkg-gencontrol desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is missing (scripts/install-deps.sh installs it)"
        exit 77
    fi
done
if ! grep -q '^SCDOC_PROGRAM:FILEPATH=/' "$build/CMakeCache.txt"; then
    echo "SKIPPED: scdoc was missing when $build was configured: no manual pages to pack"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$source/scripts/package.sh" --build-dir "$build" --dist "$work/dist" --no-deps >/dev/null

fail=0
problem() {
    echo "FAILED: $*"
    fail=1
}

root_option=()
[ "$(id -u)" -eq 0 ] && root_option=(--allow-root)
if ! lintian "${root_option[@]}" --fail-on error,warning "$work"/dist/*.deb; then
    problem "lintian reports errors or warnings"
fi

packages=(cadrelo-cli)
grep -q '^CADRELO_BUILD_GUI:BOOL=ON' "$build/CMakeCache.txt" && packages+=(cadrelo)
for package in "${packages[@]}"; do
    deb=("$work/dist/${package}_"*.deb)
    [ -e "${deb[0]}" ] || { problem "no package $package"; continue; }
    dpkg-deb -x "${deb[0]}" "$work/$package"
    for file in copyright changelog.gz; do
        [ -s "$work/$package/usr/share/doc/$package/$file" ] ||
            problem "$package has no /usr/share/doc/$package/$file"
    done
    [ -s "$work/$package/usr/share/man/man1/$package.1.gz" ] ||
        problem "$package has no manual page $package(1)"
done

# The description names every command, and the example lists are where Debian keeps examples.
description=$(dpkg-deb -f "$work"/dist/cadrelo-cli_*.deb Description)
for word in generate --replace --prune check plan rekey export encrypt decrypt \
    /usr/share/doc/cadrelo-cli/examples; do
    [[ $description == *"$word"* ]] || problem "cadrelo-cli's description does not name $word"
done
for example in MACLIST.TXT Standardcfg.dat Phones.csv Conference.dat; do
    cmp -s "$source/examples/$example" "$work/cadrelo-cli/usr/share/doc/cadrelo-cli/examples/$example" ||
        problem "cadrelo-cli does not ship examples/$example in /usr/share/doc/cadrelo-cli/examples"
done

depends_cli=$(dpkg-deb -f "$work"/dist/cadrelo-cli_*.deb Depends)
if [[ $depends_cli == *qt* ]]; then
    problem "cadrelo-cli depends on Qt: $depends_cli"
fi
[ -s "$work/cadrelo-cli/usr/share/bash-completion/completions/cadrelo-cli" ] ||
    problem "cadrelo-cli has no bash completion"

if [ -d "$work/cadrelo" ]; then
    depends_gui=$(dpkg-deb -f "$work"/dist/cadrelo_*.deb Depends)
    plugin=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/qt6/plugins/platforms/libqxcb.so
    plugin_package=$(dpkg-query -S "$plugin" | cut -d: -f1)
    [[ " $depends_gui," == *" $plugin_package "* || " $depends_gui," == *" $plugin_package,"* ]] ||
        problem "cadrelo does not depend on $plugin_package, which holds the X11 plugin: $depends_gui"
    [[ $depends_gui == *"cadrelo-cli (= "* ]] ||
        problem "cadrelo does not depend on cadrelo-cli: $depends_gui"
    out=$(desktop-file-validate "$work/cadrelo/usr/share/applications/cadrelo.desktop" 2>&1)
    [ -z "$out" ] || problem "desktop-file-validate: $out"
    appstreamcli validate --pedantic --no-net "$work"/cadrelo/usr/share/metainfo/*.metainfo.xml ||
        problem "appstreamcli validate"
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' \
        "$work"/cadrelo/usr/share/metainfo/*.metainfo.xml)
    [ -e "$work/cadrelo/usr/share/applications/$launchable" ] ||
        problem "the metadata launches $launchable, which the package does not install"
    for size in 16 22 24 32 48 64 128 256; do
        icon="$work/cadrelo/usr/share/icons/hicolor/${size}x${size}/apps/cadrelo.png"
        [[ $(file -b "$icon") == "PNG image data, $size x $size,"* ]] ||
            problem "no $size px icon: $(file -b "$icon" 2>&1)"
    done
    [ -s "$work/cadrelo/usr/share/icons/hicolor/scalable/apps/cadrelo.svg" ] ||
        problem "no scalable icon"
fi

[ $fail -eq 0 ] && echo "Both packages are lintian-clean and complete."
exit $fail
