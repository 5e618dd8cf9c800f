# bash completion for cadrelo-cli: its commands, each command's options, and files where a file or
# a folder is wanted.

_cadrelo_cli() {
    local cur prev words cword split
    _init_completion -s || return

    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            generate | check | plan | rekey | export | encrypt | decrypt)
                command=${words[i]}
                break
                ;;
        esac
    done

    case $prev in
        --maclist | --template | --key-file | --old-key-file)
            _filedir
            return
            ;;
        --output-dir)
            _filedir -d
            return
            ;;
        --prefix)
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W "csv xlsx ods" -- "$cur"))
            return
            ;;
        --mac-case)
            COMPREPLY=($(compgen -W "lower upper" -- "$cur"))
            return
            ;;
    esac
    $split && return

    local options
    case $command in
        "") options="--help --version" ;;
        generate) options="--maclist --template --plain --key-file --prefix --output-dir --mac-case
                           --replace --replace-other-keys --prune --quiet --verbose --help" ;;
        check) options="--maclist --template --help" ;;
        plan) options="--maclist --template --plain --key-file --prefix --output-dir --mac-case
                       --quiet --help" ;;
        rekey) options="--old-key-file --key-file --output-dir --prefix --quiet --verbose --help" ;;
        export) options="--template --output-dir --prefix --mac-case --key-file --plain --format
                         --quiet --help" ;;
        encrypt | decrypt) options="--key-file --help" ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "generate check plan rekey export encrypt decrypt" -- "$cur"))
    elif [[ $command =~ ^(encrypt|decrypt|rekey|export)$ ]]; then
        _filedir
    fi
} &&
    complete -F _cadrelo_cli cadrelo-cli
