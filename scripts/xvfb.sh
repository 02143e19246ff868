# Sourced: starts a virtual display for the IDE. Xvfb chooses a free display itself
# (-displayfd), so two runs never race for one number; DISPLAY is set once the server answers,
# and when it does not, Xvfb's own output is shown and the caller fails.
# vzm_start_xvfb LOG  sets DISPLAY and xvfb_pid.
vzm_start_xvfb() {
    local log=$1 fifo number i
    fifo=$(mktemp -u /tmp/vzm-xvfb-fd.XXXXXX)
    mkfifo -m 600 "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >"$log" 2>&1 &
    xvfb_pid=$!
    number=
    # Xvfb writes the number once it listens; the read gives up if it dies first.
    if ! read -r -t 30 number <"$fifo" || [ -z "$number" ]; then
        rm -f "$fifo"
        echo "Xvfb did not start; its output:" >&2
        cat "$log" >&2
        return 1
    fi
    rm -f "$fifo"
    export DISPLAY=:$number
    for i in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && return 0
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "Xvfb on $DISPLAY does not answer; its output:" >&2
    cat "$log" >&2
    return 1
}
