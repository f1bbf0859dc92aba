# Sourced by run.sh and test.sh: installs the Debian 12 packages that are missing.
# Usage: tarnivo_install_missing PACKAGE...

tarnivo_install_missing() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building and running the program needs.
TARNIVO_BUILD_PACKAGES=(
    build-essential cmake
    qt6-base-dev qt6-webengine-dev libgl-dev
    fonts-noto-cjk fonts-arphic-uming fonts-arphic-ukai qt6-translations-l10n
)

tarnivo_jobs() {
    nproc 2>/dev/null || echo 2
}
