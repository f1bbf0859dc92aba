# Sourced by run.sh and test.sh: installs the Debian packages that are missing, on Debian 12
# (Qt 6.4) and Debian 13 (Qt 6.8) alike.
# Usage: tarnivo_install_for_build, tarnivo_install_for_tests, or tarnivo_install_missing PACKAGE...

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

# Every package the scripts use is listed here, so that a fresh Debian 12 or 13 (debootstrap's
# minbase) gets it; tools/fresh-root.sh proves that nothing else is needed. One package per line,
# by a name that both releases have; the few whose name depends on the release are found below
# from what the release installed.

# What building and running the program needs.
TARNIVO_BUILD_PACKAGES=(
    build-essential
    cmake
    qt6-base-dev
    qt6-webengine-dev
    libgl-dev
    fonts-noto-cjk
    fonts-arphic-uming
    fonts-arphic-ukai       # the About title's decorative face
    qt6-translations-l10n   # Qt's own dialogs in Chinese
    xdg-utils               # xdg-open: 作者网站 and the links open in the default browser
)

# What tools/test.sh needs on top: the virtual display, the sanitizer build and fuzzer, the
# package test's tools.
TARNIVO_TEST_PACKAGES=(
    xvfb
    xauth
    libxcb1-dev
    libxcb-xtest0-dev       # the tests' X helper presses keys and buttons as a user would
    clang
    clang-format-19         # the layout check; Debian 12 and 13 both have this version
    file                    # CPackDeb reads the program's type with it
    desktop-file-utils
    appstream
    lintian
    man-db                  # the manual page as man formats it, in the package test
    openssl                 # the privacy test's TLS server makes its certificates with it
    libnss3-tools           # certutil: the privacy test trusts its authority in ~/.pki/nssdb
    x11-session-utils       # xsm, a real session manager for the program test to register with
    x11-xserver-utils       # iceauth, with which xsm writes its ICE authority file
    # The accessibility bus as a screen reader reads it, and real key presses.
    dbus-daemon
    at-spi2-core
    python3-gi
    gir1.2-atspi-2.0
    libglib2.0-bin          # gdbus: the screen reader test asks the session bus with it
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

# What tools/fresh-root.sh and .ci/run need on the host to make a pristine Debian root.
TARNIVO_FRESH_ROOT_PACKAGES=(
    debootstrap
    git
)

# What building needs on top, by what the release installed: Qt 6.4's private headers, to reach
# Qt's accessibility bridge (a screen reader started after the program; Qt 6.8 follows it itself).
tarnivo_release_build_packages() {
    local qt
    qt=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null) || return 0
    if dpkg --compare-versions "$qt" lt 6.8; then echo qt6-base-private-dev; fi
}

# What the tests need on top: the AddressSanitizer, UBSan and libFuzzer runtimes of the clang the
# release installs as `clang` (Debian 12's is 14, Debian 13's 19).
tarnivo_release_test_packages() {
    local version
    version=$(clang -dumpversion 2>/dev/null | cut -d. -f1)
    [ -z "$version" ] || echo "libclang-rt-$version-dev"
}

tarnivo_install_for_build() {
    tarnivo_install_missing "${TARNIVO_BUILD_PACKAGES[@]}"
    # shellcheck disable=SC2046 # one word a package
    tarnivo_install_missing $(tarnivo_release_build_packages)
}

tarnivo_install_for_tests() {
    tarnivo_install_missing "${TARNIVO_BUILD_PACKAGES[@]}" "${TARNIVO_TEST_PACKAGES[@]}"
    # shellcheck disable=SC2046 # one word a package
    tarnivo_install_missing $(tarnivo_release_build_packages) $(tarnivo_release_test_packages)
}

# TARNIVO_JOBS caps parallel builds on a shared machine.
tarnivo_jobs() {
    echo "${TARNIVO_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}
