#!/usr/bin/env bash
# scripts/install-deps.sh (which scripts/run.sh and scripts/test.sh start with) for a user who is
# neither root nor has sudo, every package missing: it says that installing needs root or sudo,
# gives the apt-get line to run as root, and exits 1 without trying. The user is uid 65534 when the
# test runs as root (through setpriv), else the test's own; sudo is kept off PATH either way.
#   InstallDepsTest.sh SOURCE_DIR
set -uo pipefail
source_dir=$(realpath "$1")
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
chmod 755 "$bin"
for tool in bash awk grep id realpath dirname date tail cat sed; do
    ln -s "$(command -v "$tool")" "$bin/$tool"
done
# Every package is missing.
printf '#!/bin/sh\nexit 1\n' >"$bin/dpkg-query"
chmod 755 "$bin/dpkg-query"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || { echo "SKIPPED: setpriv is missing"; exit 77; }
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
said=$("${as_user[@]}" env PATH="$bin" bash "$source_dir/scripts/install-deps.sh" 2>&1)
status=$?
fail=0
[ $status -eq 1 ] || { echo "FAILED: exit status $status, not 1"; fail=1; }
for words in "needs root or sudo" \
    "    apt-get update && apt-get install --no-install-recommends cmake ninja-build g++"; do
    grep -qF -- "$words" <<<"$said" || { echo "FAILED: it does not say: $words"; fail=1; }
done
grep -q "command not found" <<<"$said" && { echo "FAILED: it ran a command that is missing"; fail=1; }
[ $fail -eq 0 ] && echo "Without root or sudo, install-deps.sh says what to run as root." ||
    echo "It said: $said"
exit $fail
