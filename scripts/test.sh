#!/usr/bin/env bash
# Runs every test of a build made by setup.sh: GoogleTest suites and the
# editor's built-in self tests (zuno -unittest), all through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$(nproc)"
