#!/usr/bin/env bash
# Puts ansible-core from Debian's packages into a folder of its own, for bench_run's Ansible
# baseline: the packages it needs that this system lacks are downloaded (apt-get download, so
# signed by the archive like any install) and unpacked there (dpkg -x); nothing is installed
# into the system. Prints the folder's ansible-playbook. Runs once; later calls only print.
# Usage: ansible-core.sh DEST
set -euo pipefail
dest=$1
# A system that has ansible-core installed already needs no folder.
if [ ! -x "$dest/usr/bin/ansible-playbook" ] && [ -x /usr/bin/ansible-playbook ]; then
    echo /usr/bin/ansible-playbook
    exit 0
fi
if [ ! -x "$dest/usr/bin/ansible-playbook" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    chown _apt "$work" 2>/dev/null || true # apt-get download drops to _apt where it can
    apt-get update -qq >&2
    # The package and whatever it depends on, less what the system has already.
    mapfile -t wanted < <(apt-cache depends --recurse --no-recommends --no-suggests \
        --no-conflicts --no-breaks --no-replaces --no-enhances ansible-core \
        | sed -n 's/^\([a-z0-9][a-z0-9.+-]*\)$/\1/p' | sort -u)
    missing=()
    for package in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$package")
    done
    (cd "$work" && apt-get download -qq "${missing[@]}" >&2)
    mkdir -p "$dest.new"
    for deb in "$work"/*.deb; do
        dpkg -x "$deb" "$dest.new"
    done
    rm -rf "$dest"
    mv "$dest.new" "$dest"
fi
echo "$dest/usr/bin/ansible-playbook"
