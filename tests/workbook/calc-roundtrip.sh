#!/usr/bin/env bash
# Calc as the client of the workbooks export writes, run headless on a private profile:
# 1. export --format xlsx and ods of a generated folder, opened and saved by Calc in the same
#    format, then read back by Calc as CSV: every MAC and value is as exported; generate on Calc's
#    saved workbooks writes the same files, byte for byte, as on the list they came from.
# 2. A CSV list typed with MACs that Calc reads as numbers, saved by Calc as xlsx: check names the
#    cell that holds a number, exit status 1.
# 3. The example list saved by Calc as CSV: check gives the hint for every line Calc padded.
# Calc is started three times, each time for every file of one output format. Exits 77 (skipped)
# without soffice.
#   calc-roundtrip.sh CADRELO_CLI EXAMPLES_DIR
set -uo pipefail
cli=$(realpath "$1")
examples=$(realpath "$2")
if ! command -v soffice >/dev/null; then
    echo "SKIPPED: soffice is missing (package libreoffice-calc-nogui)"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Calc keeps its settings under HOME and in the profile: both are this test's own, and no display.
mkdir home saved back
export HOME=$work/home
unset DISPLAY WAYLAND_DISPLAY

fail=0
failed() {
    echo "FAILED: $*"
    fail=1
}
# The start of a command's output, its bytes that are not text shown as "?".
show() {
    LC_ALL=C tr -c '[:print:]\n' '?' <"$1" | head -c 600
}
# calc FORMAT FOLDER FILES...: Calc opens each file and saves it as FORMAT in FOLDER.
calc() {
    local format=$1 folder=$2
    shift 2
    if ! soffice -env:UserInstallation="file://$work/profile" --headless --norestore \
        --convert-to "$format" --outdir "$folder" "$@" >>soffice.log 2>&1; then
        cat soffice.log
        failed "soffice --convert-to $format $*"
    fi
}

# MACs and values Calc would take for numbers, dates, formulas or escapes if they were not text;
# blanks inside a value; characters XML escapes.
cat >phones.csv <<'LIST'
0004F2A1B2C1,Anna  Berg,0101,0101,1E5
805E00000009,Bob ,2.50,-7,=x=,TRUE,1/2,+49 30 1234,_x0041_
000E00000001,Zoë Ünal,a&b<c>,00042,pw3
001122334455,Lobby,2104,2104,it's
0004f2a1b2c6,Farid Ghani,2106,2106,1.5E+3
LIST
mkdir phones
"$cli" generate --plain --maclist phones.csv --template "$examples/Standardcfg.dat" \
    --output-dir phones --quiet >/dev/null || failed "generate on the list"
"$cli" export --plain --template "$examples/Standardcfg.dat" --output-dir phones --quiet \
    >exported.csv || failed "export as csv"
"$cli" export --plain --template "$examples/Standardcfg.dat" --output-dir phones --quiet \
    phones.xlsx || failed "export as xlsx"
"$cli" export --plain --template "$examples/Standardcfg.dat" --output-dir phones --quiet \
    phones.ods || failed "export as ods"

# A list typed into a CSV file, and the example list, as Calc reads them by default.
printf '%s\n' '# MAC,Display name,User name,Register name,Password' \
    '805E00000009,Anna,2101,2101,pw1' '0004F2A1B2C1,Bob,2102,2102,pw2' >typed.csv
cp "$examples/MACLIST.TXT" example.csv

calc xlsx saved phones.xlsx typed.csv
calc ods saved phones.ods
mv saved/phones.ods saved/phones-ods.ods
# Calc's defaults but for the characters' encoding, UTF-8 here, which it takes from the locale.
calc 'csv:Text - txt - csv (StarCalc):44,34,76' back saved/phones.xlsx saved/phones-ods.ods \
    example.csv

# 1. Calc's CSV of its own saved workbooks: the title row, then the exported lines padded to nine
# columns, as Calc writes every row as wide as the widest.
{
    echo '# MAC,Display name 1,User name 1,Register name 1,Password 1,Display name 2,User name 2,Register name 2,Password 2'
    awk -F, '{ line = $0; for (i = NF; i < 9; i++) line = line ","; print line }' exported.csv
} >expected.csv
for saved in phones phones-ods; do
    if ! cmp -s expected.csv "back/$saved.csv"; then
        failed "Calc's CSV of its saved $saved differs from the export:"
        diff expected.csv "back/$saved.csv"
    fi
done
for saved in saved/phones.xlsx saved/phones-ods.ods; do
    rm -rf again
    mkdir again
    "$cli" generate --plain --maclist "$saved" --template "$examples/Standardcfg.dat" \
        --output-dir again --quiet >again.log || failed "generate on $saved: $(show again.log)"
    if ! diff -r phones again >again.diff; then
        failed "generate on $saved does not write the same files:"
        head -n 20 again.diff
    fi
done

# 2. The MAC with an E became a number, which only Calc's cell still shows as one.
"$cli" check --maclist saved/typed.xlsx >check.log 2>&1
status=$?
[ $status -eq 1 ] || failed "check on Calc's typed list: exit status $status, not 1"
grep -qF 'cell A2 holds the number 805000000000, not a MAC: format column A as Text and type the MAC again' check.log ||
    failed "check on Calc's typed list does not name cell A2: $(show check.log)"

# 3. Calc writes every row of the example list as wide as its widest: each line of five fields
# gets four empty ones, and check's hint for each, on its line.
"$cli" check --maclist back/example.csv >check.log 2>&1
padded=$(awk -F, '!/^[#$]/ && NF == 5 { print NR }' "$examples/MACLIST.TXT")
[ -n "$padded" ] || failed "the example list has no line of five fields"
for n in $padded; do
    grep -A1 -x "Line parse error on line:$n >>> " check.log | grep -q '^Hint: the line ends in empty fields' ||
        failed "check gives no padding hint for line $n of the example list"
done
hints=$(grep -c '^Hint:' check.log)
[ "$hints" -eq "$(echo "$padded" | wc -w)" ] || failed "check gives $hints hints: $(show check.log)"

[ $fail -eq 0 ] && echo "Calc reads and writes the exported workbooks unchanged"
exit $fail
