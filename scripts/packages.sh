# Sourced by the other scripts: the Debian 13 packages that the build, the tests, the sandbox
# and the demo need, and where Qt Creator's headers are kept.
VZM_PACKAGES=(
    build-essential cmake ninja-build pkg-config xz-utils ca-certificates
    qtcreator qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-qpa-plugins
    qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libgl-dev libxkbcommon-dev
    openssh-server openssh-client util-linux procps psmisc iproute2
    zypper createrepo-c rpm
    xvfb xauth xdotool x11-apps x11-utils imagemagick fonts-dejavu-core
    python3
)
# The IDE the plugin is built for, and where the headers of its source package go.
VZM_QTC_VERSION=16.0.1
VZM_QTC_HEADERS=/usr/local/src/qtcreator-$VZM_QTC_VERSION
VZM_MIRROR=${VZM_MIRROR:-http://deb.debian.org/debian}

vzm_install_packages() {
    local missing=() p
    for p in "${VZM_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    # No service of a package is started: in a build root there is nothing to start it for.
    if [ ! -e /usr/sbin/policy-rc.d ] && [ ! -d /run/systemd/system ]; then
        printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
        chmod 755 /usr/sbin/policy-rc.d
    fi
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# What a root made from this list holds; a root with another stamp is remade.
vzm_root_stamp() {
    local dir
    dir=$(dirname "${BASH_SOURCE[0]}")
    cat "$dir/packages.sh" "$dir/qtcreator-headers" | sha256sum | cut -c1-16
}
