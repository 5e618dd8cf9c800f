#!/usr/bin/env bash
# The bash completion of cadrelo-cli, called as bash calls it: commands first, each command's own
# options, files after the options that take one and for encrypt's and decrypt's IN and OUT and
# export's OUT, the formats after export's --format, the letter cases after --mac-case, folders
# only for --output-dir. Exits 77 (skipped) without the bash-completion package.
#   CompletionTest.sh COMPLETION_FILE
set -uo pipefail
completion=$(realpath "$1")
framework=/usr/share/bash-completion/bash_completion
if [ ! -r "$framework" ]; then
    echo "SKIPPED: $framework is missing (package bash-completion)"
    exit 77
fi
source "$framework"
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir phones tftp
touch phones.txt key.txt

fail=0
# The words of the command line, the last one being completed, then the completions expected.
expect() {
    local line=$1 want=$2
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _cadrelo_cli cadrelo-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
    if [ "$got" != "$want" ]; then
        echo "FAILED: '$line' completes to '$got', not '$want'"
        fail=1
    fi
}

expect "cadrelo-cli " "check decrypt encrypt export generate plan rekey"
expect "cadrelo-cli ge" "generate"
expect "cadrelo-cli --" "--help --version"
expect "cadrelo-cli generate --" "--help --key-file --mac-case --maclist --output-dir --plain --prefix --prune --quiet --replace --replace-other-keys --template --verbose"
expect "cadrelo-cli generate --re" "--replace --replace-other-keys"
expect "cadrelo-cli check --" "--help --maclist --template"
expect "cadrelo-cli decrypt --" "--help --key-file"
expect "cadrelo-cli plan --" "--help --key-file --mac-case --maclist --output-dir --plain --prefix --quiet --template"
expect "cadrelo-cli rekey --" "--help --key-file --old-key-file --output-dir --prefix --quiet --verbose"
expect "cadrelo-cli export --" "--format --help --key-file --mac-case --output-dir --plain --prefix --quiet --template"
expect "cadrelo-cli export --format " "csv ods xlsx"
expect "cadrelo-cli export --format x" "xlsx"
expect "cadrelo-cli generate --mac-case " "lower upper"
expect "cadrelo-cli plan --mac-case=u" "upper"
expect "cadrelo-cli export --plain ph" "phones phones.txt"
expect "cadrelo-cli rekey --old-key-file k" "key.txt"
expect "cadrelo-cli rekey --old-key-file key.txt ph" "phones phones.txt"
expect "cadrelo-cli export --output-dir " "phones tftp"
expect "cadrelo-cli generate --maclist ph" "phones phones.txt"
expect "cadrelo-cli generate --plain --key-file k" "key.txt"
expect "cadrelo-cli generate --output-dir " "phones tftp"
expect "cadrelo-cli generate --prefix " ""
expect "cadrelo-cli encrypt phones.txt " "key.txt phones phones.txt tftp"
expect "cadrelo-cli check --maclist=ph" "phones phones.txt"
[ $fail -eq 0 ] && echo "cadrelo-cli completes its commands, options and files."
exit $fail
