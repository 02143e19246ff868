# Sourced by the other scripts: installs the Debian 12 packages the build, the tests,
# the sandbox and the demo need, when any is missing.
VZM_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    qt6-base-private-dev libgl-dev libxkbcommon-dev
    openssh-server openssh-client util-linux procps psmisc iproute2
    zypper createrepo-c rpm
    xvfb xauth xdotool x11-apps x11-utils imagemagick fonts-dejavu-core
    python3
)

vzm_install_deps() {
    local missing=()
    local p
    for p in "${VZM_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages: ${missing[*]}; run as root or install them first" >&2
        return 1
    fi
    echo "installing: ${missing[*]}"
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
