#!/usr/bin/env bash
# Installs what is missing (Xvfb and clang too), then:
#   1. the toolkit-free libraries and their tests under AddressSanitizer and UBSan, the address
#      fuzzer for a fixed budget (clang), and the sources' layout (clang-format-19);
#   2. the program and the whole test suite on a virtual display, ending with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup.sh
tarnivo_install_for_tests

cmake --preset sanitize -DTARNIVO_FUZZ_SECONDS="${TARNIVO_FUZZ_SECONDS:-60}"
cmake --build --preset sanitize -j "$(tarnivo_jobs)"
ctest --preset sanitize -j "$(tarnivo_jobs)"

cmake --preset test
cmake --build --preset test -j "$(tarnivo_jobs)"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset test -j 4
