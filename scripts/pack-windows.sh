#!/usr/bin/env bash
# Packs the Windows programs built in BUILD_DIR as OUT_DIR/cadrelo-VERSION-windows-x64.zip (the
# programs, README.txt for Windows users, the licence with CR LF, the example lists and standard
# files as they stand, the same that the Debian package ships) and the
# installer OUT_DIR/cadrelo-VERSION-setup.exe:
#   scripts/pack-windows.sh [--sign FILE.pfx] BUILD_DIR OUT_DIR [VERSION]
# VERSION is the project's unless given. The zip is reproducible: its entries are sorted and carry
# the newest changelog entry's time. With --sign, both programs, the installer and the uninstaller
# it installs are signed with the certificate and key of that PKCS#12 file (its password in
# CADRELO_SIGN_PASSWORD, never an argument that every user of the machine can read), time-stamped
# by the RFC 3161 server that CADRELO_SIGN_TIMESTAMP names, if any
# (scripts/sign-windows-program.sh).
set -euo pipefail
usage="usage: pack-windows.sh [--sign FILE.pfx] BUILD_DIR OUT_DIR [VERSION]"
pfx=""
if [ "${1:-}" = --sign ]; then
    pfx=$(realpath "${2:?$usage}")
    shift 2
fi
build=$(realpath "${1:?$usage}")
out=$(realpath -m "${2:?$usage}")
cd "$(dirname "$0")/.."
source scripts/lib.sh
version=${3:-$(project_version)}
name=cadrelo-$version-windows-x64
use_source_date_epoch
copyright=$(grep -m1 '^Copyright' LICENSE)

# Signs a program in place when --sign was given.
sign_windows_program() {
    [ -z "$pfx" ] || scripts/sign-windows-program.sh "$pfx" "$1"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/$name
mkdir -p "$stage/examples" "$out"
for exe in cli/cadrelo-cli.exe ui/cadrelo.exe; do
    x86_64-w64-mingw32-strip -o "$stage/$(basename "$exe")" "$build/$exe"
    sign_windows_program "$stage/$(basename "$exe")"
done
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' packaging/windows/README.txt >"$stage/README.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
cp examples/MACLIST.TXT examples/Standardcfg.dat examples/Phones.csv examples/Conference.dat \
    "$stage/examples/"

find "$stage" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
rm -f "$out/$name.zip"
(cd "$work" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -qX -@ "$out/$name.zip")

# makensis signs the installer, and the uninstaller before it goes inside it.
signing=()
if [ -n "$pfx" ]; then
    signing=(-DSIGN="$(printf '%q %q' "$PWD/scripts/sign-windows-program.sh" "$pfx")")
fi
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DCOPYRIGHT="$copyright" "${signing[@]}" \
    -DOUTFILE="$out/cadrelo-$version-setup.exe" packaging/windows/cadrelo.nsi
echo "Made $out/$name.zip and $out/cadrelo-$version-setup.exe" >&2
