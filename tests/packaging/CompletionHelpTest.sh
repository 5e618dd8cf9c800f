#!/usr/bin/env bash
# Every command that `cadrelo-cli --help` lists, and every option that `cadrelo-cli COMMAND --help`
# lists, is offered by the bash completion there: an option added to a command cannot be left out
# of the completion. Exits 77 (skipped) without the bash-completion package.
#   CompletionHelpTest.sh COMPLETION_FILE CADRELO_CLI
set -uo pipefail
completion=$(realpath "$1")
cli=$2
framework=/usr/share/bash-completion/bash_completion
if [ ! -r "$framework" ]; then
    echo "SKIPPED: $framework is missing (package bash-completion)"
    exit 77
fi
source "$framework"
source "$completion"

# What the completion offers for the words given, the last one being completed.
offered() {
    COMP_WORDS=(cadrelo-cli "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _cadrelo_cli cadrelo-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}"
}

# The long options of a help text: the first long name on each of its option lines ("  -h,--help",
# "  --maclist TEXT"); descriptions and their continuations stand further in.
help_options() {
    sed -n 's/^  \(-[A-Za-z],\)\{0,1\}\(--[A-Za-z0-9-]*\).*/\2/p'
}

# Fails for each of the words on standard input that `offer` does not hold.
fail=0
require() {
    local what=$1 offer=$2 word
    while read -r word; do
        if ! grep -qxF -- "$word" <<<"$offer"; then
            echo "FAILED: $what lists $word, which the completion does not offer"
            fail=1
        fi
    done
}

top=$("$cli" --help) || { echo "FAILED: cadrelo-cli --help"; exit 1; }
commands=$(sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p' <<<"$top")
if [ -z "$commands" ]; then
    echo "FAILED: cadrelo-cli --help lists no command"
    exit 1
fi
require "cadrelo-cli --help" "$(offered "")" <<<"$commands"
require "cadrelo-cli --help" "$(offered --)" < <(help_options <<<"$top")
for command in $commands; do
    help=$("$cli" "$command" --help) || { echo "FAILED: cadrelo-cli $command --help"; fail=1; }
    require "cadrelo-cli $command --help" "$(offered "$command" --)" < <(help_options <<<"$help")
done
[ $fail -eq 0 ] && echo "The completion offers every command and option that cadrelo-cli's help lists."
exit $fail
