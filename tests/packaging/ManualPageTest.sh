#!/usr/bin/env bash
# The manual page as man shows it at 80 columns: every line of its literal blocks (the synopsis and
# the examples) comes out whole, as written, so that a pasted example runs; nothing in SYNOPSIS and
# EXAMPLES runs past 80 columns or is hyphenated. Exits 77 (skipped) where the page was not built
# (no scdoc) or man is missing.
#   ManualPageTest.sh PAGE.scd PAGE.1
set -uo pipefail
source=$1 page=$2
if [ ! -r "$page" ] || ! command -v man >/dev/null; then
    echo "SKIPPED: $page was not built (package scdoc) or man is missing"
    exit 77
fi
shown=$(MANWIDTH=80 man -l "$page" 2>/dev/null) || { echo "FAILED: man -l $page"; exit 1; }
fail=0

# The lines of the literal blocks, as the shell gets them (\\ in the source is one \).
literal=$(sed -n '/^```$/,/^```$/{/^```$/d;p}' "$source" | sed 's/\\\\/\\/g')
if [ -z "$literal" ]; then
    echo "FAILED: $source holds no literal block"
    exit 1
fi
trimmed=$(sed 's/^ *//' <<<"$shown")
while IFS= read -r line; do
    [ -z "$line" ] && continue
    if ! grep -qxF -- "$(sed 's/^ *//' <<<"$line")" <<<"$trimmed"; then
        echo "FAILED: the page does not show this line whole: $line"
        fail=1
    fi
done <<<"$literal"

sections=$(sed -n '/^SYNOPSIS$/,/^DESCRIPTION$/p;/^EXAMPLES$/,/^SEE ALSO$/p' <<<"$shown")
while IFS= read -r line; do
    if [ "${#line}" -gt 80 ] || [[ $line == *‐* ]]; then
        echo "FAILED: over 80 columns or hyphenated: $line"
        fail=1
    fi
done <<<"$sections"
[ $fail -eq 0 ] && echo "The synopsis and examples show whole at 80 columns."
exit $fail
