#!/usr/bin/env bash
# The Ansible baseline of bench_run for many machines, as Ansible runs hosts in parallel: the
# engines' and their targets' commands as plays over all machines at once (forks=5, the
# default linear strategy: each task on every host before the next), each machine still
# taking its engine, then its targets one after another. The same places, users, keys and
# known hosts as the other runs; Ansible's masters are closed at the end.
# Usage: ansible-forks.sh ANSIBLE_PLAYBOOK KNOWN_HOSTS CREDENTIALS_FILE LOG_FILE MACHINE...
#   MACHINE is PORT:ROOT_KEY:YODSDK_KEY:TARGET,TARGET,... (every machine the same number of
#   targets; names without "{{", "{%", "," or white space).
set -euo pipefail

playbook_program=$1 known_hosts=$2 credentials=$3 log=$4
shift 4
ansible_root=$(cd "$(dirname "$playbook_program")/../.." && pwd)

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
mkdir -p "$work/cp" "$work/home"

inventory=$work/inventory.ini
playbook=$work/registration.yml
cat >"$inventory" <<VARS
[all:vars]
ansible_host=127.0.0.1
ansible_connection=ssh
ansible_python_interpreter=/usr/bin/python3
ansible_ssh_common_args='-F /dev/null -o IdentitiesOnly=yes -o BatchMode=yes -o StrictHostKeyChecking=accept-new -o UserKnownHostsFile=$known_hosts'
VARS
engines="[engines]"
targets="[targets]"
count=0
for machine in "$@"; do
    IFS=: read -r port root_key yodsdk_key names <<<"$machine"
    IFS=, read -ra list <<<"$names"
    count=${#list[@]}
    engines+=$'\n'"root-$port ansible_user=root ansible_port=$port"
    engines+=" ansible_ssh_private_key_file=$root_key"
    targets+=$'\n'"yodsdk-$port ansible_user=yodsdk ansible_port=$port"
    targets+=" ansible_ssh_private_key_file=$yodsdk_key"
    for i in "${!list[@]}"; do
        targets+=" t$i=${list[$i]}"
    done
done
printf '%s\n%s\n' "$engines" "$targets" >>"$inventory"

cat >"$playbook" <<PLAY
- hosts: engines
  gather_facts: false
  vars:
    credentials: "{{ lookup('file', '$credentials') }}"
  tasks:
    - shell: zul register
      args: {stdin: '{{ credentials }}'}
    - shell: zul updaterepos
    - shell: zypper refresh
- hosts: targets
  gather_facts: false
  vars:
    credentials: "{{ lookup('file', '$credentials') }}"
  tasks:
PLAY
for ((i = 0; i < count; ++i)); do
    cat >>"$playbook" <<TASKS
    - shell: "sb2 -t {{ t$i | quote }} -R zul register"
      args: {stdin: '{{ credentials }}'}
    - shell: "sb2 -t {{ t$i | quote }} -R zul updaterepos"
    - shell: "sb2 -t {{ t$i | quote }} -R zypper refresh"
TASKS
done

export HOME=$work/home
export PYTHONPATH=$ansible_root/usr/lib/python3/dist-packages
export ANSIBLE_SSH_CONTROL_PATH_DIR=$work/cp
export ANSIBLE_PIPELINING=true
export ANSIBLE_REMOTE_TMP=/tmp/.ansible-remote
export ANSIBLE_HOST_KEY_CHECKING=true
export ANSIBLE_NOCOLOR=1
export ANSIBLE_FORKS=5
python3 "$playbook_program" -i "$inventory" "$playbook" >"$log" 2>&1
