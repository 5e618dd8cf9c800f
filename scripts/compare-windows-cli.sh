#!/usr/bin/env bash
# Runs the Linux and the Windows cadrelo-cli (the latter under Wine) on the same inputs and key and
# fails at the first difference in the files written, the standard output and error, or the exit
# status: generate (encrypted and plain) on the example lists, on the generate fuzz corpus and on
# the workbook seeds, check on the same lists, export of the example phones as workbooks, and
# encrypt and decrypt of the standard files.
#   scripts/compare-windows-cli.sh LINUX_CLI WINDOWS_CLI
# Wine's settings (WINEPREFIX, WINEDEBUG) come from the environment; the locale is a UTF-8 one.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 LINUX_CLI WINDOWS_CLI" >&2; exit 2; }
linux=$(realpath "$1")
windows=$(realpath "$2")
cd "$(dirname "$0")/.."
source scripts/lib.sh
use_utf8_locale
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The prefix each fuzz input asks for (bits 0-1 of its first byte).
prefixes=("" "p_" "00" "x")
cases=0

# Sets up case folder $work/$1/{linux,windows} from the MAC list $2 and the standard file $3.
seed() {
    local dir
    for side in linux windows; do
        dir=$work/$1/$side
        mkdir -p "$dir"
        cp "$2" "$dir/MACLIST.TXT"
        cp "$3" "$dir/Standardcfg.dat"
        printf 'Cmp5%%key\n' >"$dir/key.txt"
        # Private, so that Linux gives no warning about it: Windows looks at no permission bits.
        chmod 600 "$dir/key.txt"
    done
}

# Runs one command in both folders of case $1 and compares everything.
compare() {
    local name=$1
    shift
    local status
    for side in linux windows; do
        (
            cd "$work/$name/$side"
            status=0
            if [ $side = linux ]; then
                "$linux" "$@" >../$side.out 2>../$side.err || status=$?
            else
                wine "$windows" "$@" >../$side.out 2>../$side.err || status=$?
            fi
            echo "$status" >../$side.status
        )
    done
    local where="$work/$name"
    if ! cmp -s "$where/linux.status" "$where/windows.status" ||
        ! cmp -s "$where/linux.out" "$where/windows.out" ||
        ! cmp -s "$where/linux.err" "$where/windows.err" ||
        ! diff -r "$where/linux" "$where/windows" >/dev/null; then
        echo "cadrelo-cli $* differs between Linux and Windows in case $name:" >&2
        diff -r "$where/linux" "$where/windows" >&2 || true
        diff <(cat "$where/linux.status" "$where/linux.out" "$where/linux.err") \
            <(cat "$where/windows.status" "$where/windows.out" "$where/windows.err") >&2 || true
        exit 1
    fi
    cases=$((cases + 1))
}

# The example lists, encrypted then plain into the same folder (so the second run reports every
# file as existing), a check, and the standard file through encrypt and decrypt.
seed examples examples/MACLIST.TXT examples/Standardcfg.dat
compare examples generate --key-file key.txt
compare examples generate --plain --prefix plain_
compare examples generate --plain --prefix plain_
compare examples check --template Standardcfg.dat
compare examples encrypt Standardcfg.dat std.enc --key-file key.txt
compare examples decrypt std.enc std.dec --key-file key.txt
compare examples decrypt MACLIST.TXT bad.dec --key-file key.txt
# Replacing regular files, and an output folder of its own.
compare examples generate --plain --prefix plain_ --replace --verbose
mkdir "$work/examples/linux/out" "$work/examples/windows/out"
compare examples generate --key-file key.txt --output-dir out --quiet
# The list back as workbooks, the same bytes on both: to a file, and to standard output.
compare examples export --key-file key.txt --output-dir out --quiet phones.xlsx
compare examples export --key-file key.txt --output-dir out --quiet --format ods

# The workbooks of the workbook fuzz corpus as MAC lists, known by their content under the list's
# usual name: the same rows, cell errors and refusals on both.
for book in fuzz/corpus/workbook/*.xlsx fuzz/corpus/workbook/*.ods; do
    name=workbook-$(basename "$book")
    seed "$name" "$book" examples/Standardcfg.dat
    compare "$name" generate --plain
    compare "$name" check
done

# Names beyond the ANSI code page: a MAC list and an output folder named in Latin with macrons,
# Cyrillic and CJK letters, beside folders of the names a best-fit mapping would make of them
# ("Mata", "outo"), which must be neither read nor written; then a path past 260 characters.
seed names examples/MACLIST.TXT examples/Standardcfg.dat
for side in linux windows; do
    dir=$work/names/$side
    mkdir -p "$dir/Mātā Ключ 鍵" "$dir/Mata Ключ 鍵" "$dir/outō" "$dir/outo"
    cp examples/MACLIST.TXT "$dir/Mātā Ключ 鍵/list.txt"
    printf '0004F2FFFFFF,Decoy,1,1,decoy\n' >"$dir/Mata Ключ 鍵/list.txt"
    printf 'the best fit of outō\n' >"$dir/outo/0004F2A1B2C1.dat"
    long=$dir
    for _ in 1 2 3 4 5 6; do long=$long/$(printf 'folder-%.0s' {1..7}); done
    mkdir -p "$long"
    cp examples/MACLIST.TXT "$long/Список.txt"
done
compare names generate --maclist "Mātā Ключ 鍵/list.txt" --output-dir "outō" --plain --replace
compare names generate --maclist "Mātā Ключ 鍵/list.txt" --output-dir "outō" --key-file key.txt \
    --replace --prefix "鍵_"
compare names check --maclist "Mātā Ключ 鍵/list.txt"
long_list=$(cd "$work/names/linux" && find . -name 'Список.txt' | sed 's|^\./||')
[ ${#long_list} -gt 260 ] || { echo "the long path is too short: ${#long_list}" >&2; exit 1; }
compare names generate --maclist "$long_list" --output-dir "$(dirname "$long_list")" --plain
# A phone's file name of 255 characters, the most either system takes: the temporary name beside
# it is short.
compare names generate --plain --prefix "$(printf 'p%.0s' {1..239})"
# Keys from CADRELO_KEY: a character beyond Latin-1 is refused on both, a Latin-1 one is the
# same key on both.
for key in 'Ābcde123' '€bcde123' 'Müller#1'; do
    CADRELO_KEY=$key compare names encrypt Standardcfg.dat "std-$key.enc"
done

# The generate fuzz corpus: a byte of choices, a byte for the long line, the MAC list, the
# separator line "--8<--", the standard file. Bits 2-4 of the choices put something at the name of
# phone 0004F2A1B2C3: a file or a folder is set up on both sides; inputs that want a link there
# are Linux's alone and are left out.
for input in fuzz/corpus/generate/*; do
    name=fuzz-$(basename "$input")
    choices=$(od -An -tu1 -N1 "$input" | tr -d ' ')
    taken=$(((choices >> 2) & 7))
    case $taken in 2 | 3) continue ;; esac
    body=$work/$name.body
    mkdir -p "$work/$name"
    tail -c +3 "$input" >"$body"
    python3 - "$body" "$work/$name.list" "$work/$name.std" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
sep = b'\n--8<--\n'
list_, _, std = data.partition(sep) if sep in data else (data, b'', b'')
open(sys.argv[2], 'wb').write(list_)
open(sys.argv[3], 'wb').write(std)
PY
    seed "$name" "$work/$name.list" "$work/$name.std"
    prefix=${prefixes[$((choices & 3))]}
    for side in linux windows; do
        taken_name=$work/$name/$side/${prefix}0004F2A1B2C3.dat
        case $taken in
        1) printf "the administrator's own file\n" >"$taken_name" ;;
        4) mkdir "$taken_name" && printf 'kept\n' >"$taken_name/inside.txt" ;;
        esac
    done
    compare "$name" generate --key-file key.txt --prefix "$prefix"
    compare "$name" generate --plain --prefix "plain_$prefix"
    compare "$name" check
done
echo "cadrelo-cli on Windows and on Linux agree in all $cases runs." >&2
