# Sourced by the other scripts: the Debian 13 packages that the build, the tests, the sandbox,
# the demo and the Debian package need, and where Qt Creator's headers are kept.
VZM_PACKAGES=(
    build-essential cmake ninja-build pkg-config xz-utils ca-certificates
    qtcreator qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-qpa-plugins
    qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libgl-dev libxkbcommon-dev
    qt6-translations-l10n
    debhelper lintian
    openssh-server openssh-client util-linux procps psmisc iproute2
    zypper createrepo-c rpm
    xvfb xauth xdotool x11-apps x11-utils imagemagick fonts-dejavu-core
    python3
    ansible-core debootstrap ccache bash-completion zsh
)
# The IDE the plugin is built for, and where the headers of its source package go.
VZM_QTC_VERSION=16.0.1
VZM_QTC_HEADERS=/usr/local/src/qtcreator-$VZM_QTC_VERSION
VZM_MIRROR=${VZM_MIRROR:-http://deb.debian.org/debian}

# Installs what is missing. On the user's own machine no service of a package may start, now
# or at the next boot: the sandbox needs sshd's program, never the system's sshd on port 22.
vzm_install_packages() {
    local missing=() p
    for p in "${VZM_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local before
    before=$(vzm_installed_packages)
    apt-get update -q
    vzm_without_services env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}"
    vzm_disable_services_of $(comm -13 <(echo "$before") <(vzm_installed_packages))
}

# Packages on the system, whatever their state (a trigger still pending included).
vzm_installed_packages() {
    dpkg-query -W -f='${db:Status-Status} ${Package}\n' \
        | awk '$1 != "not-installed" && $1 != "config-files" { print $2 }' | sort
}

# Runs a command with invoke-rc.d and deb-systemd-invoke refusing every start: both ask
# /usr/sbin/policy-rc.d. An administrator's own policy file stays untouched: ours covers it in
# a private mount namespace. Where there is none, ours is there only while the command runs.
vzm_without_services() {
    local policy=/usr/sbin/policy-rc.d ours status=0
    ours=$(mktemp /tmp/vzm-policy-rc.d.XXXXXX)
    printf '%s\n' '#!/bin/sh' '# Written by the Vessan ZUL scripts while they install packages.' \
        'exit 101' >"$ours"
    chmod 755 "$ours"
    if [ -e "$policy" ] || [ -L "$policy" ]; then
        unshare --mount --propagation private bash -c \
            'mount --bind "$1" "$2" && shift 2 && exec "$@"' _ "$ours" "$policy" "$@" \
            || status=$?
    else
        # Gone again however the command ends; the subshell's trap also covers Ctrl-C.
        (
            trap 'rm -f "$policy"' EXIT
            trap 'exit 130' INT TERM HUP
            cp "$ours" "$policy"
            "$@"
        ) || status=$?
    fi
    rm -f "$ours"
    return "$status"
}

# The maintainer scripts of packages installed just now enabled their services for the next
# boot (openssh-server: sshd on port 22); those are disabled again, as an administrator does
# with systemctl disable, which the maintainer scripts respect on later upgrades. Services of
# packages that were there before stay as they are. Without systemctl no unit starts at boot.
vzm_disable_services_of() {
    local package file name
    for package in "$@"; do
        while read -r file; do
            name=${file##*/}
            case $file in
            */systemd/system/*.service | */systemd/system/*.socket | */systemd/system/*.timer)
                command -v systemctl >/dev/null || continue
                if [ "$(systemctl is-enabled "$name" 2>/dev/null)" = enabled ]; then
                    echo "disabling $name of $package (installed just now)"
                    systemctl --no-reload disable "$name" 2>&1 | grep -v '^Removed ' || true
                fi ;;
            /etc/init.d/*)
                if ls /etc/rc[2-5].d/S??"$name" >/dev/null 2>&1; then
                    echo "disabling /etc/init.d/$name of $package (installed just now)"
                    update-rc.d "$name" disable >/dev/null 2>&1 || true
                fi ;;
            esac
        done < <(dpkg-query -L "$package" 2>/dev/null)
    done
}

# What a root made from this list holds; a root with another stamp is remade.
vzm_root_stamp() {
    local dir
    dir=$(dirname "${BASH_SOURCE[0]}")
    cat "$dir/packages.sh" "$dir/qtcreator-headers" | sha256sum | cut -c1-16
}
