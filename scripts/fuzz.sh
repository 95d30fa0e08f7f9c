#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs
# each for SECONDS (default 60), seeded from fuzz/seeds.list. Fails when
# a target crashes, hangs or breaks a round trip; the input that did it is
# left in build-fuzz/findings/<target>/.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# ZN_FUZZ_JOBS targets run at once (default 3), at nice 10; ZN_JOBS bounds
# the build jobs (default: every core). Warnings do not fail this build
# (clang and the instrumentation warn differently from the CI compiler).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=${ZN_FUZZ_BUILD:-build-fuzz}
parallel=${ZN_FUZZ_JOBS:-3}
all=(codec loadsave settings stg ppeval display handover regex archive sourcereader outline project webreply
     script excmd tags csv)
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all[@]}"); fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZN_FUZZ=ON \
    -DZN_BUILD_BENCH=OFF -DBUILD_TESTING=OFF -DZN_WERROR=OFF
cmake --build "$build" -j "${ZN_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

# Seeds: the groups of fuzz/seeds.list that name the target (the files the
# fuzz_seeds_* tests run), each file with its group's first byte in front.
seed() {
    local target=$1 dir=$2 which byte pattern f n=0
    mkdir -p "$dir"
    while read -r which byte pattern; do
        case $which in ''|'#'*|'!'*) continue ;; esac   # '!': the seed tests' only
        [[ $which == '*' || ,$which, == *,$target,* ]] || continue
        for f in $pattern; do
            [ -f "$f" ] || continue
            n=$((n + 1))
            if [ "$byte" = - ]; then
                cp "$f" "$dir/$n-$(basename "$f")"
            else
                { printf "\\$(printf '%03o' "$byte")"; cat "$f"; } > "$dir/$n-$(basename "$f")"
            fi
        done
    done < fuzz/seeds.list
}

# libFuzzer's options for every target: leaks are not looked for (see
# ASAN_OPTIONS), so libFuzzer need not run an input a second time when its
# allocations and frees differ in number; no other process writes to a
# target's corpus while it runs, so it is not read again every few seconds.
common=(-timeout=10 -rss_limit_mb=2048 -detect_leaks=0 -reload=0)
# A target's own, where its profile asks for them. -entropic=0: the entropic
# schedule counts every feature of every run, which cost the targets that
# run the most code per input a third of their time.
declare -A own=(
    [excmd]="-entropic=0"
    [display]="-entropic=0"
)
# A target's own sanitizer options. malloc_context_size: each allocation
# records the stack it came from, 30 frames deep by default, and the ex
# target allocates for every key it types (a tenth of its time went to
# those records); two frames still name the allocating function and its
# caller, and a finding run again by hand (build-fuzz/fuzz/fuzz_<target>
# FILE, without these options) shows the whole stacks.
declare -A ownAsan=(
    [excmd]="malloc_context_size=2"
)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
run() {
    local t=$1 corpus="$build/corpus/$1" findings="$build/findings/$1"
    seed "$t" "$corpus"   # the seeds join what earlier runs found
    mkdir -p "$findings"
    # shellcheck disable=SC2086  # a target's own options are words
    ASAN_OPTIONS="$ASAN_OPTIONS${ownAsan[$t]:+:${ownAsan[$t]}}" \
        nice -n 10 "$build/fuzz/fuzz_$t" -max_total_time="$seconds" "${common[@]}" ${own[$t]:-} \
        -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" > "$build/fuzz_$t.log" 2>&1
}
figure() {   # one of libFuzzer's final figures of a target's run
    grep -o "stat::$1: *[0-9]*" "$build/fuzz_$2.log" | grep -o '[0-9]*$' || echo '?'
}
declare -A pids=()
failed=0
finish() {   # waits for one running target and reports it
    local pid=$1 t=${pids[$1]}
    if wait "$pid"; then
        echo "fuzz_$t passed ($(figure number_of_executed_units "$t") runs, $(figure average_exec_per_sec "$t") a second)"
    else
        echo "fuzz_$t FAILED: see $build/fuzz_$t.log and $build/findings/$t/"
        tail -n 30 "$build/fuzz_$t.log"
        failed=1
    fi
    unset "pids[$pid]"
}
for t in "${targets[@]}"; do
    while [ ${#pids[@]} -ge "$parallel" ]; do
        wait -n || true
        for pid in "${!pids[@]}"; do
            kill -0 "$pid" 2>/dev/null || finish "$pid"
        done
    done
    echo "== fuzz_$t for ${seconds}s"
    run "$t" &
    pids[$!]=$t
done
for pid in "${!pids[@]}"; do finish "$pid"; done
exit $failed
