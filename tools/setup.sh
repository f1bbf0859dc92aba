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

# Every package the scripts use is listed here, so that a fresh Debian 12 (debootstrap's minbase)
# gets it; tools/fresh-root.sh proves that nothing else is needed. One package per line.

# What building and running the program needs.
TARNIVO_BUILD_PACKAGES=(
    build-essential
    cmake
    qt6-base-dev
    qt6-base-private-dev    # Qt's accessibility bridge, to follow a screen reader started later
    qt6-webengine-dev
    libgl-dev
    fonts-noto-cjk
    fonts-arphic-uming
    fonts-arphic-ukai       # the About title's decorative face
    qt6-translations-l10n   # Qt's own dialogs in Chinese
)

# What tools/test.sh needs on top: the virtual display, the sanitizer build and fuzzer, the
# package test's tools.
TARNIVO_TEST_PACKAGES=(
    xvfb
    xauth
    libxcb1-dev
    libxcb-xtest0-dev       # the tests' X helper presses keys and buttons as a user would
    clang
    libclang-rt-14-dev      # AddressSanitizer, UBSan and libFuzzer runtimes
    file                    # CPackDeb reads the program's type with it
    desktop-file-utils
    appstream
    lintian
    man-db                  # the manual page as man formats it, in the package test
    openssl                 # the privacy test's TLS server makes its certificate with it
    # The accessibility bus as a screen reader reads it, and real key presses.
    dbus-daemon
    at-spi2-core
    python3-gi
    gir1.2-atspi-2.0
    xdotool
    # A screen reader listening (its speech read from its debug file; speech-dispatcher comes
    # with it, no speech server needs to run).
    orca
    # Other window systems: a window manager, a Wayland compositor, and Win32 under Wine.
    openbox
    x11-utils
    weston
    qt6-wayland
    wine64
    g++-mingw-w64-x86-64-posix
)

# What tools/fresh-root.sh and .ci/run need on the host to make a pristine Debian 12 root.
TARNIVO_FRESH_ROOT_PACKAGES=(
    debootstrap
    git
)

# TARNIVO_JOBS caps parallel builds on a shared machine.
tarnivo_jobs() {
    echo "${TARNIVO_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}
