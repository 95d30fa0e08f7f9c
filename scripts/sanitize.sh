#!/usr/bin/env bash
# Builds the program with AddressSanitizer and UndefinedBehaviorSanitizer in
# its own folder (build-sanitize/) and runs every test there. Any report
# fails the run; the only suppressions are leaks inside the system's
# fontconfig (scripts/lsan.supp). Not part of CI: run it before closing work
# that touches parsers, threads or ownership. ZN_JOBS bounds the build and
# test jobs (default: every core). Warnings do not fail this build: the
# instrumentation changes what the compiler's flow analysis sees.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZN_SANITIZE_BUILD:-build-sanitize}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZN_SANITIZE=ON -DZN_BUILD_BENCH=OFF \
    -DZN_WERROR=OFF
jobs=${ZN_JOBS:-$(nproc)}
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
