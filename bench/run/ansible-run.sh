#!/usr/bin/env bash
# The Ansible baseline of bench_run: the commands of a whole registration run as an Ansible
# playbook over Ansible's own ssh connection (`-c ssh`, its default multiplexed masters), with
# the same places, users, keys and known hosts as the other runs: one host per machine and
# user, one play per component in the run's order, each command a `shell` task (the credentials
# file's lines on the standard input of `zul register`), the same branch (zypper's 127 leads to
# pkcon). Ansible's masters are closed at the end, so every run opens its own.
# Usage: ansible-run.sh ANSIBLE_PLAYBOOK KNOWN_HOSTS CREDENTIALS_FILE LOG_FILE COMPONENT...
#   COMPONENT as for shared-master.sh: emulator:PORT:KEY, engine:PORT:KEY, target:PORT:KEY:NAME.
#   Ansible templates task text: a target name holding "{{" or "{%" would be read as Jinja
#   (the bench's names hold neither).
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
echo "[machines]" >"$work/hosts.ini"
echo "[all:vars]" >"$inventory"
cat >>"$inventory" <<VARS
ansible_host=127.0.0.1
ansible_connection=ssh
ansible_python_interpreter=/usr/bin/python3
ansible_ssh_common_args='-F /dev/null -o IdentitiesOnly=yes -o BatchMode=yes -o StrictHostKeyChecking=accept-new -o UserKnownHostsFile=$known_hosts'
VARS
echo "- hosts: localhost" >"$playbook"
echo "  gather_facts: false" >>"$playbook"
echo "  tasks: []" >>"$playbook"

declare -A hosts=()
play_on() { # USER PORT KEY: starts a play on that place, added to the inventory on first use
    local name=$1-$2
    if [ -z "${hosts[$name]:-}" ]; then
        hosts[$name]=1
        echo "$name ansible_user=$1 ansible_port=$2 ansible_ssh_private_key_file=$3" \
            >>"$work/hosts.ini"
    fi
    play "$name"
}
play() { # HOST: starts a play on that host
    cat >>"$playbook" <<PLAY
- hosts: $1
  gather_facts: false
  vars:
    credentials: "{{ lookup('file', '$credentials') }}"
  tasks:
PLAY
}
task() { # COMMAND [EXTRA LINES...]
    local command=$1
    shift
    printf '    - shell: %s\n' "$command" >>"$playbook"
    local line
    for line in "$@"; do
        printf '      %s\n' "$line" >>"$playbook"
    done
}
quote_yaml() { # a shell word as a YAML single-quoted scalar
    local text=${1//\'/\'\'}
    printf "'%s'" "$text"
}

for component in "$@"; do
    IFS=: read -r kind port key name <<<"$component"
    case "$kind" in
        emulator)
            play_on root "$port" "$key"
            task "zul register" "args: {stdin: '{{ credentials }}'}"
            task "zul updaterepos"
            task "zypper --non-interactive refresh" "register: refreshed" \
                "failed_when: refreshed.rc not in [0, 127]"
            for command in "pkcon refresh" "pkcon install -y zypper" "zul updaterepos" \
                           "zypper --non-interactive refresh"; do
                task "$command" "when: refreshed.rc == 127"
            done
            ;;
        engine)
            play_on root "$port" "$key"
            task "zul register" "args: {stdin: '{{ credentials }}'}"
            task "zul updaterepos"
            task "zypper refresh"
            ;;
        target)
            play_on yodsdk "$port" "$key"
            target=$(printf '%q' "$name")
            task "$(quote_yaml "sb2 -t $target -R zul register")" \
                "args: {stdin: '{{ credentials }}'}"
            task "$(quote_yaml "sb2 -t $target -R zul updaterepos")"
            task "$(quote_yaml "sb2 -t $target -R zypper refresh")"
            ;;
        *) echo "unknown component: $component" >&2; exit 2 ;;
    esac
done

cat "$work/hosts.ini" >>"$inventory"
export HOME=$work/home
export PYTHONPATH=$ansible_root/usr/lib/python3/dist-packages
export ANSIBLE_SSH_CONTROL_PATH_DIR=$work/cp
export ANSIBLE_PIPELINING=true
export ANSIBLE_REMOTE_TMP=/tmp/.ansible-remote
export ANSIBLE_HOST_KEY_CHECKING=true
export ANSIBLE_NOCOLOR=1
python3 "$playbook_program" -i "$inventory" "$playbook" >"$log" 2>&1
