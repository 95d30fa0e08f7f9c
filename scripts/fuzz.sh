#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs
# each for SECONDS (default 60), seeded from the tests' fixtures. Fails when
# a target crashes, hangs or breaks a round trip; the input that did it is
# left in build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${ZN_FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZN_FUZZ=ON \
    -DZN_BUILD_BENCH=OFF -DBUILD_TESTING=OFF
targets=(codec loadsave settings ppeval handover regex)
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

# Seeds: the fixtures the tests use, per target.
seed() {
    local target=$1 dir=$2
    mkdir -p "$dir"
    case $target in
        codec|loadsave)
            for f in engine/tests/data/* search/tests/data/*; do [ -f "$f" ] && cp "$f" "$dir/" ; done ;;
        settings)
            for f in settings/tests/golden/* data/keyword/*; do [ -f "$f" ] && cp "$f" "$dir/"; done ;;
        ppeval)
            printf '#if defined(A) && (B || !C)\n' > "$dir/if1"; printf '0x7fffffff >= 12 || (1)' > "$dir/if2" ;;
        handover)
            printf 'f\0=\0/\0t\0m\0p\0/\0a\0\0\0\0\0' > "$dir/tokens" ;;
        regex)
            printf '\001a(b|c)*\\d+[^x-z]$\nabbbc123\n' > "$dir/re1" ;;
    esac
    # Never empty: libFuzzer starts from nothing otherwise.
    printf 'seed\n' > "$dir/plain"
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
failed=0
for t in "${targets[@]}"; do
    corpus="$build/corpus/$t"
    findings="$build/findings/$t"
    [ -d "$corpus" ] || seed "$t" "$corpus"
    mkdir -p "$findings"
    echo "== fuzz_$t for ${seconds}s"
    if ! "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
            -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" > "$build/fuzz_$t.log" 2>&1; then
        echo "fuzz_$t FAILED: see $build/fuzz_$t.log and $findings/"
        tail -n 30 "$build/fuzz_$t.log"
        failed=1
    fi
done
exit $failed
