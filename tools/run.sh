#!/usr/bin/env bash
# Installs what is missing, builds Tarnivo in Release and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup.sh
tarnivo_install_for_build
cmake --preset release
cmake --build --preset release -j "$(tarnivo_jobs)"
exec build/release/src/app/tarnivo
