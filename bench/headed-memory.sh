#!/usr/bin/env bash
# Peak memory (maximum resident set, KB) and elapsed seconds of cadrelo-cli generate and plan
# (every file the same) for a list with a header row beside a list of the nine fields, at 20,000
# and 100,000 phones, encrypted, 4 KB standard files: the headed list has the same accounts, three
# setting columns and a "Standard file" column giving every other phone a second standard file.
# Memory must stay flat: in the list's size, and headed as plain. A check beside the program's
# own benchmark (cadrelo_bench, BM_HeadedList).
#   bench/headed-memory.sh [CADRELO_CLI]   (default build/cli/cadrelo-cli)
set -euo pipefail
cli=$(realpath "${1:-build/cli/cadrelo-cli}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '[line1]\nph1Realm1Active=1\n' >Standardcfg.dat
for i in $(seq 0 90); do printf 'setting%d=a value of the standard file\n' "$i"; done >>Standardcfg.dat
{ cat Standardcfg.dat; printf 'second=1\n'; } >Second.dat
printf 'Bench123\n' >a.key
chmod 600 a.key
peak() { /usr/bin/time -f '%M KB %es' "$@" 2>&1 >/dev/null | tail -1; }
# list PHONES HEADED: the nine fields of each phone, and with HEADED=1 the header row and the
# three settings and the standard file after them.
list() {
    awk -v n="$1" -v headed="$2" 'BEGIN {
        if (headed)
            print "MAC,Display name 1,User name 1,Register name 1,Password 1,Display name 2," \
                  "User name 2,Register name 2,Password 2,setting3,setting40,keyLabel1,Standard file"
        for (i = 0; i < n; i++) {
            printf "0004F2%06X,Phone %d,%d,%d,pw%d,Queue %d,%d,%d,qw%d", i, i, 20000 + i,
                20000 + i, i, i % 50, 29000 + i % 50, 29000 + i % 50, i % 50
            if (headed)
                printf ",site %d,\"lang, %d\",Desk %d,%s", i % 2, i % 7, 20000 + i,
                    i % 2 ? "Second.dat" : ""
            printf "\n"
        }
    }' >MACLIST.TXT
}
printf '%-8s %-7s %16s %16s\n' phones list generate plan
for phones in 20000 100000; do
    for kind in plain headed; do
        list "$phones" "$([ $kind = headed ] && echo 1 || echo 0)"
        rm -rf phones && mkdir phones
        g=$(peak "$cli" generate --key-file a.key --output-dir phones --quiet)
        [ "$(find phones -name '*.dat' | wc -l)" = "$phones" ] ||
            { echo "generate wrote $(find phones -name '*.dat' | wc -l) files, not $phones" >&2; exit 1; }
        p=$(peak "$cli" plan --key-file a.key --output-dir phones)
        printf '%-8s %-7s %16s %16s\n' "$phones" "$kind" "$g" "$p"
    done
done
