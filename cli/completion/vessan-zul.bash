# bash completion for vessan-zul: its commands, each command's options, and for --only the
# component names of the SDK file that the command line names (or the default one).

# A word as typed, without its quotes (never evaluated: it may hold anything).
_vessan_zul_dequote()
{
    local word=$1
    case $word in
    \'*\') word=${word:1:${#word}-2} ;;
    \"*\") word=${word:1:${#word}-2} ;;
    *) word=${word//\\/} ;;
    esac
    [[ $word == "~"/* ]] && word=$HOME/${word#"~"/}
    printf '%s' "$word"
}

_vessan_zul_component_names()
{
    local sdk name
    sdk=$(_vessan_zul_dequote "$1")
    local -a arguments=(list --names)
    [[ -n $sdk ]] && arguments+=(--sdk "$sdk")
    local typed
    typed=$(_vessan_zul_dequote "$2")
    while IFS= read -r name; do
        [[ $name == "$typed"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
    done < <("${COMP_WORDS[0]}" "${arguments[@]}" 2>/dev/null)
}

_vessan_zul()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local valued='--sdk --user --password-file --only --jobs --log --recap-json --retry --format'
    local command='' sdk='' i word
    COMPREPLY=()

    # The command is the first word that is neither an option nor an option's value.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ " $valued " == *" $word "* ]]; then
            [[ $word == --sdk ]] && sdk=${COMP_WORDS[i + 1]}
            ((i++))
        elif [[ $word != -* && -z $command ]]; then
            command=$word
        fi
    done

    case $prev in
    --sdk | --password-file | --log | --recap-json | --retry)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
    --only)
        _vessan_zul_component_names "$sdk" "$cur"
        return
        ;;
    --user | --jobs)
        return
        ;;
    --format)
        # The register's output, or the inventory's language.
        if [[ $command == inventory ]]; then
            mapfile -t COMPREPLY < <(compgen -W 'yaml json' -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W 'text jsonl' -- "$cur")
        fi
        return
        ;;
    esac

    local words
    case $command in
    '')
        words='register list check inventory help --help --version'
        ;;
    help)
        words='register list check inventory help'
        ;;
    register)
        words='--sdk --user --password-file --password-stdin --only --jobs --keep-going --quiet
               --format --with-lines --log --recap-json --retry --help'
        ;;
    list)
        words='--sdk --json --names --help'
        ;;
    check)
        words='--sdk --only --start --json --help'
        ;;
    inventory)
        words='--sdk --format --help'
        ;;
    *)
        return
        ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
}

complete -F _vessan_zul vessan-zul
