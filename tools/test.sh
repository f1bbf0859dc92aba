#!/usr/bin/env bash
# Installs what is missing (Xvfb and clang too), then:
#   1. the toolkit-free libraries and their tests under AddressSanitizer and UBSan, and the
#      address fuzzer for a fixed budget (clang);
#   2. the program and the whole test suite on a virtual display, ending with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup.sh
tarnivo_install_missing "${TARNIVO_BUILD_PACKAGES[@]}" xvfb xauth libxcb1-dev clang desktop-file-utils appstream \
    dbus-daemon

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake --preset sanitize -DTARNIVO_FUZZ_SECONDS="${TARNIVO_FUZZ_SECONDS:-60}"
cmake --build build/sanitize -j "$(tarnivo_jobs)"
ctest --test-dir build/sanitize --output-on-failure -j "$(tarnivo_jobs)"

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
cmake --build build/test -j "$(tarnivo_jobs)"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build/test --output-on-failure -j 4 --timeout 300
