#!/usr/bin/env bash
# The Ansible baseline of bench_run, as a team that runs its machines from Ansible registers:
# `vessan-zul inventory` of the sandbox's SDK, then the playbook vessan.zul.register of the
# collection in this tree (its module zul_registration on each machine) over Ansible's own
# ssh connection (`-c ssh`, its multiplexed masters, host keys checked strictly against the
# SDK's known hosts, pipelining), FORKS machines at once. Ansible's masters are closed at the
# end, so every run opens its own, as a cold run of ours does. Exits non-zero unless every
# component is registered (the playbook's last play says so).
# Usage: ansible-module.sh ANSIBLE_PLAYBOOK VESSAN_ZUL SDK_FILE CREDENTIALS_FILE LOG_FILE FORKS
set -euo pipefail

playbook_program=$1 vessan_zul=$2 sdk=$3 credentials=$4 log=$5 forks=$6
here=$(cd "$(dirname "$0")" && pwd)
ansible_root=$(cd "$(dirname "$playbook_program")/.." && pwd)

umask 077
work=$(mktemp -d)
close_masters() {
    local socket
    for socket in "$work"/cp/*; do
        if [ -S "$socket" ]; then
            ssh -S "$socket" -O exit any 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap close_masters EXIT
mkdir -p "$work/cp" "$work/home" "$work/tmp"
: >"$work/ansible.cfg"

"$vessan_zul" inventory --sdk "$sdk" >"$work/inventory.yml"
# The credentials file's two lines as extra variables (JSON is YAML), never as arguments.
python3 -c 'import json, sys
user, password = open(sys.argv[1]).read().split("\n")[:2]
print(json.dumps({"zul_user": user, "zul_password": password}))' "$credentials" \
    >"$work/credentials.json"

export HOME=$work/home
export PYTHONPATH=$ansible_root/lib/python3/dist-packages
export ANSIBLE_CONFIG=$work/ansible.cfg
export ANSIBLE_COLLECTIONS_PATH=$here/../../ansible/collections
export ANSIBLE_SSH_CONTROL_PATH_DIR=$work/cp
export ANSIBLE_LOCAL_TEMP=$work/tmp
export ANSIBLE_NOCOLOR=1
export ANSIBLE_FORKS=$forks
python3 "$playbook_program" -i "$work/inventory.yml" vessan.zul.register \
    -e "@$work/credentials.json" >"$log" 2>&1
