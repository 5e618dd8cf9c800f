#!/usr/bin/env bash
# Peak memory (maximum resident set, KB) and elapsed seconds of cadrelo-cli generate, plan, rekey
# and export for 10,000 and 100,000 phones with a 4 KB standard file, encrypted: memory must stay
# flat in the list's size. "replace" is generate --replace after a change of the standard file, so
# that every file is replaced, as rekey replaces every file. A check beside the program's own
# benchmark (cadrelo_bench, BM_Deployment).
#   bench/deployment-memory.sh [CADRELO_CLI]   (default build/cli/cadrelo-cli)
set -euo pipefail
cli=$(realpath "${1:-build/cli/cadrelo-cli}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '[line1]\nph1Realm1Active=1\n' >Standardcfg.dat
for i in $(seq 0 90); do printf 'setting%d=a value of the standard file\n' "$i"; done >>Standardcfg.dat
printf 'Bench123\n' >a.key
printf 'Other456\n' >b.key
chmod 600 a.key b.key
peak() { /usr/bin/time -f '%M KB %es' "$@" 2>&1 >/dev/null | tail -1; }
printf '%-8s %16s %16s %16s %16s %16s\n' phones generate plan rekey export replace
for phones in 10000 100000; do
    awk -v n="$phones" 'BEGIN { for (i = 0; i < n; i++)
        printf "0004F2%06X,Phone %d,%d,%d,pw%d\n", i, i, 20000 + i, 20000 + i, i }' >MACLIST.TXT
    rm -rf phones && mkdir phones
    g=$(peak "$cli" generate --key-file a.key --output-dir phones --quiet)
    p=$(peak "$cli" plan --key-file a.key --output-dir phones)
    r=$(peak "$cli" rekey --old-key-file a.key --key-file b.key --output-dir phones)
    e=$(peak "$cli" export --key-file b.key --output-dir phones)
    echo "changed=$phones" >>Standardcfg.dat
    x=$(peak "$cli" generate --key-file b.key --output-dir phones --replace --quiet)
    printf '%-8s %16s %16s %16s %16s %16s\n' "$phones" "$g" "$p" "$r" "$e" "$x"
done
