#!/usr/bin/env bash
# Peak memory (maximum resident set, KB) and elapsed seconds of cadrelo-cli check, plan --plain
# (before the phone's file is there: "new"), generate --plain, plan --plain again (the file
# there, compared: "same") and generate with a key (encrypted) for one MAC list line of
# 60,000,000 bytes without a line end, in the shapes a long line takes through the parser and the
# hints: a record with a long password, only commas, an opening quote and many commas, a record of
# many fields, no comma at all, and fields that each open a quote that none closes; then a list
# with a header row and one row of 60,000,000 bytes: commas after a MAC and a password, many short
# values past the header's columns, and a password in quotes. A line must cost at most three times
# its length, in time linear in it.
#   bench/line-memory.sh [CADRELO_CLI]   (default build/cli/cadrelo-cli)
set -euo pipefail
cli=$(realpath "${1:-build/cli/cadrelo-cli}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '[line1]\nph1Realm1Active=1\n' >Standardcfg.dat
printf 'Bench123\n' >a.key
chmod 600 a.key
# `head`, then `unit` over and over up to `count` bytes, then `tail`, no line end. yes ends on a
# closed pipe.
line() {
    { printf '%s' "$2"; yes -- "$3" | tr -d '\n' | head -c "$1" || true; printf '%s' "${4:-}"; } >MACLIST.TXT
}
headed=$'MAC,Password 1\n0004F2000001,'
# A refused line makes the status 1: only the measure is wanted.
peak() { { /usr/bin/time -f '%M KB %es' "$@" 2>&1 >/dev/null || true; } | tail -1; }
printf '%-24s %18s %18s %18s %18s %18s\n' line check 'plan (new)' generate 'plan (same)' 'generate (key)'
for shape in record commas quote fields nocomma openers hcommas hvalues hquote; do
    case $shape in
    record) line 60000000 '0004F2000001,Name,u,r,' p ;;
    commas) line 60000000 '' , ;;
    quote) line 59999999 '"' 'x,' ;;
    fields) line 60000000 '0004F2000001,' 'a b,' ;;
    nocomma) line 60000000 '' x ;;
    openers) line 60000000 '' '"x,' ;;
    hcommas) line 60000000 "${headed}pw" , ;;
    hvalues) line 60000000 "${headed}pw," 'a,' ;;
    hquote) line 59999998 "${headed}\"" 'x,' '"' ;;
    esac
    rm -rf phones && mkdir phones
    c=$(peak "$cli" check)
    p=$(peak "$cli" plan --plain --output-dir phones)
    g=$(peak "$cli" generate --plain --output-dir phones --quiet)
    s=$(peak "$cli" plan --plain --output-dir phones)
    rm -rf phones && mkdir phones
    e=$(peak "$cli" generate --key-file a.key --output-dir phones --quiet)
    printf '%-24s %18s %18s %18s %18s %18s\n' "$shape ($(stat -c %s MACLIST.TXT) B)" "$c" "$p" "$g" "$s" "$e"
done
