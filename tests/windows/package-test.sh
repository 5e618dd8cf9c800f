#!/usr/bin/env bash
# The Windows zip and installer as scripts/pack-windows.sh makes them: the zip's entries and its
# example files, its README.txt written for Windows, the same zip twice over (fixed times, fixed
# order), and the programs and installer signed with a throw-away self-signed certificate, checked
# with osslsigncode verify.
# Usage: package-test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
cd "$(dirname "$0")/../.."
source scripts/lib.sh
version=$(project_version)
name=cadrelo-$version-windows-x64
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT


scripts/pack-windows.sh "$build" "$scratch/first" 2>/dev/null
scripts/pack-windows.sh "$build" "$scratch/second" 2>/dev/null
zip=$scratch/first/$name.zip
cmp -s "$zip" "$scratch/second/$name.zip" || fail "two zips of the same build differ"
expected="$name/
$name/LICENSE.txt
$name/README.txt
$name/cadrelo-cli.exe
$name/cadrelo.exe
$name/examples/
$name/examples/Conference.dat
$name/examples/MACLIST.TXT
$name/examples/Phones.csv
$name/examples/Standardcfg.dat"
listing=$(unzip -Z1 "$zip")
[ "$listing" = "$expected" ] || fail "the zip holds: $listing"
# The examples as they stand, the same the Debian package ships.
for example in MACLIST.TXT Standardcfg.dat Phones.csv Conference.dat; do
    unzip -p "$zip" "$name/examples/$example" | cmp -s - "examples/$example" ||
        fail "the zip's examples/$example differs from examples/$example"
done
# Every entry carries the changelog's time, not the time it was packed.
times=$(TZ=UTC unzip -Z -T "$zip" | awk '/^[-d]/ { print $7 }' | sort -u)
expected_time=$(TZ=UTC date -d "@$(dpkg-parsechangelog -l packaging/debian/changelog -S Timestamp)" +%Y%m%d.%H%M%S)
[ "$times" = "$expected_time" ] || fail "entry times: $times, not $expected_time"
readme=$(unzip -p "$zip" "$name/README.txt")
[ "$(printf '%s' "$readme" | head -1)" = $'Cadrelo '"$version"$' for Windows\r' ] ||
    fail "README.txt starts: $(printf '%s' "$readme" | head -1)"
[ "$(printf '%s\n' "$readme" | grep -cv $'\r$')" = 0 ] || fail "README.txt has lines without CR LF"
for words in 'setup.exe /S' '%APPDATA%\cadrelo\cadrelo.conf' 'PowerShell' 'cmd'; do
    grep -qF -- "$words" <<<"$readme" || fail "README.txt does not say $words"
done
for words in 'apt' 'Debian' 'scripts/test.sh' '@VERSION@'; do
    ! grep -qF -- "$words" <<<"$readme" || fail "README.txt says $words"
done
x86_64-w64-mingw32-objdump -f "$scratch/first/cadrelo-$version-setup.exe" | grep -q 'x86-64' ||
    fail "the installer is not a 64-bit program"
if osslsigncode verify -in "$scratch/first/cadrelo-$version-setup.exe" >/dev/null 2>&1; then
    fail "signed without --sign"
fi

# Signed with a certificate of our own, its password only in the environment.
export CADRELO_SIGN_PASSWORD="throw-away $RANDOM"
make_test_signer "$scratch"
scripts/pack-windows.sh --sign "$scratch/signer.pfx" "$build" "$scratch/signed" 2>/dev/null
mkdir "$scratch/unpacked"
unzip -q "$scratch/signed/$name.zip" -d "$scratch/unpacked"
for program in "$scratch/unpacked/$name/cadrelo.exe" "$scratch/unpacked/$name/cadrelo-cli.exe" \
    "$scratch/signed/cadrelo-$version-setup.exe"; do
    osslsigncode verify -CAfile "$scratch/cert.pem" -in "$program" >"$scratch/verify.txt" 2>&1 ||
        fail "$(basename "$program") does not verify: $(tail -3 "$scratch/verify.txt")"
    grep -q "Cadrelo test signer" "$scratch/verify.txt" || fail "$(basename "$program"): another signer"
done
# A wrong password signs nothing.
if CADRELO_SIGN_PASSWORD=wrong scripts/pack-windows.sh --sign "$scratch/signer.pfx" "$build" \
    "$scratch/wrong" 2>/dev/null; then
    fail "packed with a wrong password"
fi

end_checks "The zip is reproducible, reads as Windows software and signs."
