# Shared by the machine's tools. VZM_MACHINE is the machine's folder (set by login),
# VZM_STATE the folder of the package state in use (the machine's, or a target's inside sb2).
: "${VZM_MACHINE:?not inside a sandbox machine}"
: "${VZM_STATE:=$VZM_MACHINE/state}"

vzm_get() { # KEY: prints the behaviour value, nothing when unset
    [ -f "$VZM_MACHINE/behaviour/$1" ] && cat "$VZM_MACHINE/behaviour/$1"
    return 0
}

# What every tool does first: the configured delay, a hang on stdin, injected output.
vzm_prologue() { # TOOL SUBCOMMAND
    vzm_d=$(vzm_get delay)
    [ -n "$vzm_d" ] && sleep "$vzm_d"
    vzm_d=$(vzm_get "$1.delay")
    [ -n "$vzm_d" ] && sleep "$vzm_d"
    vzm_h=$(vzm_get hang)
    if [ -n "$vzm_h" ] && { [ "$vzm_h" = all ] || [ "$vzm_h" = "$1" ] \
                                || [ "$vzm_h" = "$1.$2" ]; }; then
        cat >/dev/null
        echo "$1: standard input closed" >&2
        exit 1
    fi
    vzm_e=$(vzm_get endless)
    if [ -n "$vzm_e" ] && { [ "$vzm_e" = all ] || [ "$vzm_e" = "$1" ] \
                                || [ "$vzm_e" = "$1.$2" ]; }; then
        exec yes "$1: endless output"
    fi
    [ -f "$VZM_MACHINE/inject/$1.stdout" ] && cat "$VZM_MACHINE/inject/$1.stdout"
    [ -f "$VZM_MACHINE/inject/$1.stderr" ] && cat "$VZM_MACHINE/inject/$1.stderr" >&2
    return 0
}

vzm_forced_exit() { # KEY: exits with the forced code when one is set
    vzm_c=$(vzm_get "$1")
    [ -n "$vzm_c" ] && exit "$vzm_c"
    return 0
}
