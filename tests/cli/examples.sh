#!/usr/bin/env bash
# The example lists work as the README shows them, in a copy of examples/ with no settings file
# (the shipped default key): generate on MACLIST.TXT, and check and generate on the list with a
# header row, Phones.csv, whose conference rooms take Conference.dat. Every phone gets its file,
# and a room's file, decrypted, holds its settings and its standard file's own lines.
#   examples.sh CADRELO_CLI EXAMPLES_DIR
set -uo pipefail
cli=$(realpath "$1")
examples=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home" "$work/examples"
export HOME=$work/home
unset XDG_CONFIG_HOME CADRELO_KEY
cp "$examples"/* "$work/examples/"
cd "$work/examples"

fail=0
failed() {
    echo "FAILED: $*"
    fail=1
}
# phones LIST: the number of phones of a list (its lines that start with a MAC).
phones() {
    grep -cE '^[0-9A-Fa-f]{2}[0-9A-Fa-f:.-]{10}' "$1"
}

"$cli" generate >generate.log 2>&1 || failed "generate on MACLIST.TXT: $(cat generate.log)"
"$cli" check --maclist Phones.csv >check.log 2>&1 || failed "check of Phones.csv: $(head -c 1500 check.log)"
"$cli" generate --maclist Phones.csv >headed.log 2>&1 ||
    failed "generate on Phones.csv: $(head -c 1500 headed.log)"
want=$(($(phones MACLIST.TXT) + $(phones Phones.csv)))
got=$(find . -name '????????????.dat' | wc -l)
[ "$got" = "$want" ] || failed "the examples give $got phones' files, not $want: $(ls | tr '\n' ' ')"

room=$("$cli" decrypt 0004F2A1C390.dat - 2>decrypt.log) ||
    failed "decrypt 0004F2A1C390.dat: $(cat decrypt.log)"
for line in 'dspIdleText=Room "Elbe", 8 seats' 'featConferenceParties=5' \
    'ph1Realm1DisplayName=Room Elbe' 'sysLanguage=English'; do
    grep -qxF "$line"$'\r' <<<"$room" || failed "0004F2A1C390.dat does not hold $line"
done
desk=$("$cli" decrypt 0004F2A1C301.dat - 2>decrypt.log) ||
    failed "decrypt 0004F2A1C301.dat: $(cat decrypt.log)"
for line in 'sysLanguage=Deutsch' 'ph1Realm1DisplayName=Berg, Anna' 'key1Label=Desk 2101'; do
    grep -qxF "$line"$'\r' <<<"$desk" || failed "0004F2A1C301.dat does not hold $line"
done

[ $fail -eq 0 ] && echo "The example lists work as the README shows them"
exit $fail
