#!/usr/bin/env bash
# Tarnivo beside Chromium and Firefox ESR holding the same eleven pages: start-up, memory,
# click-to-wire, idle CPU and one anchor pass; beside Qt WebEngine alone; forty searches in one run;
# the same with a screen reader on. Installs what is missing (with sudo when not root), builds the
# program in Release if needed, and prints the figures and their ratios. Takes seven to nine minutes.
#
#   bench/run.sh [--runs N] [--program-only] [--program-flags "FLAGS"] ...   (see bench/bench.py --help)
#
# The build goes to build/bench, or to $TARNIVO_BENCH_BUILD.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup.sh
tarnivo_install_missing "${TARNIVO_BUILD_PACKAGES[@]}" python3 xvfb xauth libxcb1-dev libxcb-xtest0-dev \
    chromium firefox-esr xdotool dbus-daemon dbus-bin at-spi2-core
# shellcheck disable=SC2046 # one word a package
tarnivo_install_missing $(tarnivo_release_build_packages)
build=${TARNIVO_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" -j "$(tarnivo_jobs)" --target tarnivo tarnivo_xwindow tarnivo_webenginealone tst_anchorpassbenchmark >/dev/null
exec python3 bench/bench.py --program "$build/src/app/tarnivo" --xwindow "$build/tests/support/tarnivo_xwindow" \
    --layout-benchmark "$build/tests/layout/tst_anchorpassbenchmark" \
    --webengine-alone "$build/bench/webenginealone/tarnivo_webenginealone" --chromium chromium "$@"
