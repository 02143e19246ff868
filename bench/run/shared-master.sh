#!/usr/bin/env bash
# The baseline of bench_run: the commands of a whole registration run, as a user would script
# them with OpenSSH alone. One master connection per machine and user (ssh -M), every command
# over it (ssh -S), the credentials file (user name and password lines) on the standard input
# of each `zul register`. Stops at the first command that fails.
# Usage: shared-master.sh KNOWN_HOSTS CREDENTIALS_FILE LOG_FILE COMPONENT...
#   COMPONENT is emulator:PORT:KEY, engine:PORT:KEY or target:PORT:KEY:NAME; emulators and
#   engines are reached as root, targets as yodsdk (KEY is that user's key).
# With VZM_MASTER_SOCKETS set to a folder, the masters found there (USER-PORT) are used and
# left open: the commands' own time, without the handshakes.
set -euo pipefail

known_hosts=$1 credentials=$2 log=$3
shift 3

if [ -n "${VZM_MASTER_SOCKETS:-}" ]; then
    sockets=$VZM_MASTER_SOCKETS
else
    sockets=$(mktemp -d)
    trap close_masters EXIT
fi
close_masters() {
    local socket
    for socket in "$sockets"/*; do
        if [ -S "$socket" ]; then
            ssh -S "$socket" -O exit any 2>/dev/null || true
        fi
    done
    rm -rf "$sockets"
}

options=(-F /dev/null -o BatchMode=yes -o IdentitiesOnly=yes -o LogLevel=ERROR
         -o StrictHostKeyChecking=accept-new -o UserKnownHostsFile="$known_hosts")

# remote USER PORT KEY COMMAND...: runs COMMAND over the master for USER at PORT, opening the
# master on first use; the command's output goes to the log, its stdin is the caller's.
remote() {
    local user=$1 port=$2 key=$3
    shift 3
    local socket=$sockets/$user-$port
    if [ ! -S "$socket" ]; then
        ssh "${options[@]}" -i "$key" -p "$port" -M -S "$socket" -f -N "$user@127.0.0.1"
    fi
    echo "\$ $*" >>"$log"
    ssh "${options[@]}" -S "$socket" -p "$port" "$user@127.0.0.1" "$@" >>"$log" 2>&1
}

register_emulator() {
    local port=$1 key=$2 status=0
    remote root "$port" "$key" zul register <"$credentials"
    remote root "$port" "$key" zul updaterepos </dev/null
    remote root "$port" "$key" zypper --non-interactive refresh </dev/null || status=$?
    if [ "$status" -eq 127 ]; then
        # No zypper on this emulator: install it with pkcon, then the repositories again.
        remote root "$port" "$key" pkcon refresh </dev/null
        remote root "$port" "$key" pkcon install -y zypper </dev/null
        remote root "$port" "$key" zul updaterepos </dev/null
        remote root "$port" "$key" zypper --non-interactive refresh </dev/null
    elif [ "$status" -ne 0 ]; then
        return "$status"
    fi
}

register_engine() {
    local port=$1 key=$2
    remote root "$port" "$key" zul register <"$credentials"
    remote root "$port" "$key" zul updaterepos </dev/null
    remote root "$port" "$key" zypper refresh </dev/null
}

register_target() {
    local port=$1 key=$2 target
    target=$(printf '%q' "$3")
    remote yodsdk "$port" "$key" sb2 -t "$target" -R zul register <"$credentials"
    remote yodsdk "$port" "$key" sb2 -t "$target" -R zul updaterepos </dev/null
    remote yodsdk "$port" "$key" sb2 -t "$target" -R zypper refresh </dev/null
}

for component in "$@"; do
    IFS=: read -r kind port key name <<<"$component"
    case "$kind" in
        emulator) register_emulator "$port" "$key" ;;
        engine) register_engine "$port" "$key" ;;
        target) register_target "$port" "$key" "$name" ;;
        *) echo "unknown component: $component" >&2; exit 2 ;;
    esac
done
