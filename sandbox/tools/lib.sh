# Shared by the machine's tools. VZM_MACHINE is the machine's folder (set by login),
# VZM_STATE the folder of the package state in use (the machine's, or a target's inside sb2).
: "${VZM_MACHINE:?not inside a sandbox machine}"
: "${VZM_STATE:=$VZM_MACHINE/state}"

vzm_get() { # KEY: prints the behaviour value, nothing when unset
    [ -f "$VZM_MACHINE/behaviour/$1" ] && cat "$VZM_MACHINE/behaviour/$1"
    return 0
}

vzm_applies() { # KEY TOOL SUBCOMMAND: whether the key names all, the tool or tool.subcommand
    vzm_v=$(vzm_get "$1")
    [ -n "$vzm_v" ] && { [ "$vzm_v" = all ] || [ "$vzm_v" = "$2" ] || [ "$vzm_v" = "$2.$3" ]; }
}

# What every tool does first: the configured delay, a hang, injected output, a question.
vzm_prologue() { # TOOL SUBCOMMAND
    vzm_d=$(vzm_get delay)
    [ -n "$vzm_d" ] && sleep "$vzm_d"
    vzm_d=$(vzm_get "$1.delay")
    [ -n "$vzm_d" ] && sleep "$vzm_d"
    if vzm_applies hang "$1" "$2"; then
        # Reads whatever comes, and goes on waiting after end-of-file: only a kill ends it.
        cat >/dev/null
        while :; do sleep 3600; done
    fi
    if vzm_applies endless "$1" "$2"; then
        exec yes "$1: endless output"
    fi
    [ -f "$VZM_MACHINE/inject/$1.stdout" ] && cat "$VZM_MACHINE/inject/$1.stdout"
    [ -f "$VZM_MACHINE/inject/$1.stderr" ] && cat "$VZM_MACHINE/inject/$1.stderr" >&2
    # zul register asks once it has read the credentials.
    [ "$1.$2" = zul.register ] || vzm_ask "$1" "$2"
    return 0
}

# A question whose answer is read from stdin, as zypper asks whether to trust a key;
# end-of-file or any answer but y is a no, and the tool gives up.
vzm_ask() { # TOOL SUBCOMMAND
    vzm_applies ask "$1" "$2" || return 0
    printf '%s: Continue? [y/n] (n): ' "$1"
    if ! IFS= read -r vzm_answer; then
        echo
        echo "$1: end of input, taking the default answer (n)" >&2
        exit 1
    fi
    [ "$vzm_answer" = y ] && return 0
    echo "$1: not continuing" >&2
    exit 1
}

vzm_forced_exit() { # KEY: exits with the forced code when one is set
    vzm_c=$(vzm_get "$1")
    [ -n "$vzm_c" ] && exit "$vzm_c"
    return 0
}
