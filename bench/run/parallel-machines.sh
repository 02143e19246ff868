#!/usr/bin/env bash
# A baseline of bench_run for many machines: shared-master.sh once per machine, all at once
# (`&`, then `wait`), as a user would parallelize the script by hand. Fails if any of them did.
# Usage: parallel-machines.sh KNOWN_HOSTS CREDENTIALS_FILE LOG_FILE GROUP...
#   GROUP is one machine's components for shared-master.sh, separated by spaces (so its
#   target names hold none). Each machine's output goes to LOG_FILE.N.
set -uo pipefail

known_hosts=$1 credentials=$2 log=$3
shift 3
here=$(dirname "$0")

pids=()
n=0
for group in "$@"; do
    n=$((n + 1))
    read -ra components <<<"$group"
    "$here/shared-master.sh" "$known_hosts" "$credentials" "$log.$n" "${components[@]}" &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
exit "$status"
