#!/usr/bin/env bash
# Signs a Windows program in place with the certificate and key of a PKCS#12 file, its password in
# CADRELO_SIGN_PASSWORD (never an argument that every user of the machine can read), time-stamped
# by the RFC 3161 server that CADRELO_SIGN_TIMESTAMP names, if any:
#   scripts/sign-windows-program.sh FILE.pfx PROGRAM
# scripts/pack-windows.sh signs the programs with it, and makensis the installer and the
# uninstaller it makes.
set -euo pipefail
pfx=${1:?usage: sign-windows-program.sh FILE.pfx PROGRAM}
program=${2:?usage: sign-windows-program.sh FILE.pfx PROGRAM}
signed=$program.signed
timestamp=()
if [ -n "${CADRELO_SIGN_TIMESTAMP:-}" ]; then
    timestamp=(-ts "$CADRELO_SIGN_TIMESTAMP")
fi
# The password through a pipe: osslsigncode reads it from a file.
printf '%s' "${CADRELO_SIGN_PASSWORD:-}" |
    osslsigncode sign -pkcs12 "$pfx" -readpass /dev/stdin -h sha256 -n "Cadrelo" \
        "${timestamp[@]}" -in "$program" -out "$signed" >/dev/null
mv "$signed" "$program"
