#!/usr/bin/env bash
# Installs what is missing (Xvfb too), builds Tarnivo and its tests, and runs the whole suite
# on a virtual display. Ends with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup.sh
tarnivo_install_missing "${TARNIVO_BUILD_PACKAGES[@]}" xvfb xauth libxcb1-dev
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
cmake --build build/test -j "$(tarnivo_jobs)"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build/test --output-on-failure -j 4 --timeout 300
