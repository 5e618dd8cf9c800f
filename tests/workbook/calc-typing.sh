#!/usr/bin/env bash
# New phones typed into the workbooks export writes, through Calc as a user types them: right
# below the list, far below it, and into line 2's empty cells of a phone. Every typed cell stays
# the text typed in both formats (a MAC such as 805E00000099, a number with a leading zero, a
# formula, a date), and generate on the saved workbooks writes the phones typed, with the values
# typed. Calc is started once for both workbooks. (Calc 7.4 headless may abort after saving a
# sheet with a value past row 50,000 or so, the more often the busier the machine: the typing
# stops at row 10,000, and the writer's own test holds the sheet's rows beyond it.) Exits 77
# (skipped) without soffice or python3-uno.
#   calc-typing.sh CADRELO_CLI EXAMPLES_DIR
set -uo pipefail
cli=$(realpath "$1")
examples=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
if ! command -v soffice >/dev/null; then
    echo "SKIPPED: soffice is missing (package libreoffice-calc-nogui)"
    exit 77
fi
# The system's Python, which python3-uno serves, before any other on PATH.
python=""
for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c 'import uno' 2>/dev/null; then
        python=$candidate
        break
    fi
done
if [ -z "$python" ]; then
    echo "SKIPPED: no python3 imports uno (package python3-uno)"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir home phones
export HOME=$work/home
unset DISPLAY WAYLAND_DISPLAY

fail=0
failed() {
    echo "FAILED: $*"
    fail=1
}

# Three phones, exported in the order of their files: rows 2 to 4, row 2 without line 2.
cat >phones.csv <<'LIST'
0004F2A1B2C1,Anna Berg,2101,2101,pw1
001122334455,Lobby,2104,2104,pw4
805E00000009,Bob,2102,2102,pw2,Bob 2,0421100200,0421100200,pw22
LIST
"$cli" generate --plain --maclist phones.csv --template "$examples/Standardcfg.dat" \
    --output-dir phones --quiet >/dev/null || failed "generate on the list"
for format in xlsx ods; do
    "$cli" export --plain --template "$examples/Standardcfg.dat" --output-dir phones --quiet \
        "typed.$format" || failed "export as $format"
done

# Place, tab, the text typed: what Calc would take for a number in exponent form, a number that
# loses its leading zero, a formula, a truth value, a date, a time, a percentage, a fraction.
{
    printf 'A5\t805E00000099\nB5\tCarl Dorn\nC5\t0421100298\nD5\t0421100298\nE5\t=Ab1\n'
    printf 'F2\tAnna 2\nG2\t00042\nH2\t00042\nI2\t1E5\n'
    printf 'A1000\t000E00000002\nB1000\tTRUE\nC1000\t1/2\nD1000\t12:30\nE1000\t50%%\n'
    printf 'A10000\t0004F2A1B2C8\nB10000\t+49 30 1234\nC10000\t5.00\nD10000\t-7\n'
    printf 'E10000\t1.5E+3\nF10000\t=1+1\nG10000\t2 1/2\nH10000\t0x1F\nI10000\t007\n'
} >cases.tsv

"$python" "$here/calc-type.py" profile cases.tsv typed.xlsx typed.ods >typing.log 2>&1
status=$?
[ $status -eq 0 ] || failed "Calc's cells are not the text typed (exit status $status):
$(cat typing.log)"

# The phones as typed, beside the exported ones, as export gives them back.
cat >expected.csv <<'LIST'
0004F2A1B2C1,Anna Berg,2101,2101,pw1,Anna 2,00042,00042,1E5
0004F2A1B2C8,+49 30 1234,5.00,-7,1.5E+3,=1+1,2 1/2,0x1F,007
000E00000002,TRUE,1/2,12:30,50%
001122334455,Lobby,2104,2104,pw4
805E00000009,Bob,2102,2102,pw2,Bob 2,0421100200,0421100200,pw22
805E00000099,Carl Dorn,0421100298,0421100298,=Ab1
LIST
for format in xlsx ods; do
    rm -rf again
    mkdir again
    "$cli" generate --plain --maclist "typed.$format" --template "$examples/Standardcfg.dat" \
        --output-dir again --quiet >again.log 2>&1 ||
        failed "generate on Calc's typed $format: $(head -c 600 again.log)"
    "$cli" export --plain --template "$examples/Standardcfg.dat" --output-dir again --quiet \
        >again.csv 2>>again.log || failed "export of the phones of Calc's typed $format"
    if ! diff expected.csv again.csv; then
        failed "the phones of Calc's typed $format are not the ones typed"
    fi
done

[ $fail -eq 0 ] && echo "What is typed into the exported workbooks through Calc stays text"
exit $fail
