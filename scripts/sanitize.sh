#!/usr/bin/env bash
# Builds the program with AddressSanitizer and UndefinedBehaviorSanitizer in
# its own folder (build-sanitize/) and runs every test there. Any report
# fails the run; the only suppressions are leaks inside the system's
# fontconfig (scripts/lsan.supp) and the strict string check's false report
# inside libxkbcommon-x11 (scripts/asan.supp). Not part of CI: run it before
# closing work that touches parsers, threads or ownership. ZN_JOBS bounds the
# build and test jobs (default: every core); ZN_SANITIZE_TARGETS builds and
# runs only the test programs it names. Warnings do not fail this build: the
# instrumentation changes what the compiler's flow analysis sees.
#
# --thread builds with ThreadSanitizer instead (build-tsan/): only the test
# programs named by ZN_TSAN_TARGETS (default: the programs whose threads run
# beside the user-interface thread: the grep worker, the application's own
# run included, the save in the background, the serial worker, the profile's
# writes aside, the chunk decoders and the delayed read) and runs them. The system's Qt is not instrumented: the
# suppressions in scripts/tsan.supp name what TSan cannot see inside Qt.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZN_JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen
if [ "${1:-}" = "--thread" ]; then
    build=${ZN_SANITIZE_BUILD:-build-tsan}
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZN_TSAN=ON -DZN_BUILD_BENCH=OFF \
        -DZN_WERROR=OFF
    targets=${ZN_TSAN_TARGETS:-search_test_grep search_test_grepdlg shell_test_grepapp shell_test_grepoutput
        engine_test_backgroundsave engine_test_serialworker engine_test_profileaside engine_test_chunkdecode
        engine_test_loadsave_delayed}
    # shellcheck disable=SC2086
    cmake --build "$build" -j "$jobs" --target $targets
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp"
    # Each test in a process of its own, as ctest runs them: once a test has
    # started a process (QProcess forks), TSan loses what it knew of the
    # locks, and a later test's accesses under one lock are reported as races.
    for t in $targets; do
        exe=$(find "$build" -type f -name "$t" -perm -u+x | head -n 1)
        echo "== $t"
        suite=
        while IFS= read -r line; do
            case "$line" in
            " "*) "$exe" --gtest_brief=1 --gtest_filter="$suite${line##* }" ;;
            *) suite=$line ;;
            esac
        done < <("$exe" --gtest_list_tests | sed 's/ *#.*//')
    done
    exit
fi
build=${ZN_SANITIZE_BUILD:-build-sanitize}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZN_SANITIZE=ON -DZN_BUILD_BENCH=OFF \
    -DZN_WERROR=OFF
# allocator_may_return_null: a request no address space can hold fails as
# it does without the sanitizer (malloc answers null, Qt throws bad_alloc),
# so that the paths that take back what an out-of-memory operation did run
# here too, instead of the sanitizer ending the process at the request.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:allocator_may_return_null=1}:suppressions=$PWD/scripts/asan.supp"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
# ZN_SANITIZE_TARGETS names test programs to build and run alone (their
# cases narrowed by GTEST_FILTER as usual).
if [ -n "${ZN_SANITIZE_TARGETS:-}" ]; then
    # shellcheck disable=SC2086
    cmake --build "$build" -j "$jobs" --target $ZN_SANITIZE_TARGETS
    for t in $ZN_SANITIZE_TARGETS; do
        exe=$(find "$build" -type f -name "$t" -perm -u+x | head -n 1)
        echo "== $t"
        "$exe"
    done
    exit
fi
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
