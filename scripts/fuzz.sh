#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs
# each for SECONDS (default 60), seeded from the tests' fixtures. Fails when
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

# Seeds: the fixtures the tests use, per target, and a few texts in every
# code. The first byte of a codec or load input chooses the code.
sample='日本語のテキスト ｶﾅ ①髙﨑 abc
second line	tab
'
encoded() {   # code byte, iconv name, file
    { printf "\\$(printf '%03o' "$1")"; printf '%s' "$sample" | iconv -f UTF-8 -t "$2" 2>/dev/null || true; } > "$3"
}
seed() {
    local target=$1 dir=$2
    mkdir -p "$dir"
    case $target in
        codec|loadsave)
            encoded 1 CP932 "$dir/sjis"; encoded 2 EUC-JP-MS "$dir/euc"; encoded 3 ISO-2022-JP "$dir/jis"
            encoded 4 UTF-16LE "$dir/u16le"; encoded 5 UTF-16BE "$dir/u16be"; encoded 6 UTF-8 "$dir/u8"
            printf '\006\357\273\277bom\r\nmixed\rends\n' > "$dir/bom"
            for f in settings/tests/golden/*.txt data/keyword/*; do
                [ -f "$f" ] && { printf '\000'; cat "$f"; } > "$dir/$(basename "$f").seed"
            done ;;
        settings)
            for f in settings/tests/golden/keyword/* data/keyword/*; do
                [ -f "$f" ] && { printf '\004'; cat "$f"; } > "$dir/$(basename "$f").seed"
            done
            printf '\000[keySettings Vicmd]\nF2 = 33308\nCtrl+X = 32797\n' > "$dir/keys"
            printf '\001# Zuno メニュー定義ファイル Ver 1.1\r\n\r\n(\n(POPUP '"'"'a'"'"' P\n(STRING '"'"'S'"'"' 0x8203 x)\n)\n)\n' > "$dir/menu"
            printf '\003[GlobalSettings]\nquoteStr = > \ntabWidth = 4\n' > "$dir/section"
            printf '\004#0000ff,f,keyword/cpp.txt' > "$dir/rule" ;;
        stg)
            printf '# comment\n[Typemap]\ncpp = txt, text\n[GlobalSettings]\nruler = 0\n[TypeSettings CPP]\ntabWidth = 3\nhighlight[0] = #0000ff,f,keyword/cpp.txt\n' > "$dir/stg1" ;;
        ppeval)
            printf '#if defined(A) && (B || !C)\n' > "$dir/if1"; printf '0x7fffffff >= 12 || (1)' > "$dir/if2"
            printf '# elif X ? 1 : 2 << 3' > "$dir/if3" ;;
        sourcereader)
            printf 'class A : public B {\n  int f(int x) /* c */ { return "s\\"}"[0]; }\n};\n' > "$dir/cpp"
            printf '#if 0\na\n#elif X \\\n  more\nb\n#else\nc\n#endif\n// x\n::y 12ab' > "$dir/pp" ;;
        outline)
            # The first byte picks the name and the line of the analysis.
            { printf '\003'; cat outline/tests/data/outline_fixture.cc; } > "$dir/cpp"
            { printf '\001'; cat outline/tests/data/OutlineFixture.java; } > "$dir/java"
            printf '\002class S extends B {\n  function f(a, b) { return a; }\n}\nfunction g() {}\n' > "$dir/script"
            printf '\004p\ta.cpp\t/^CFoo *p; \\/\\/ x$/;"\tv\n' > "$dir/tags" ;;
        project)
            # Even first byte: a project file; 3 modulo 4: a member file
            # scanned for to-do items; other odd bytes: a to-do log.
            for f in views/tests/golden/project/*.prj; do
                [ -f "$f" ] && { printf '\000'; cat "$f"; } > "$dir/$(basename "$f").seed"
            done
            for f in views/tests/golden/project/*.todolog; do
                [ -f "$f" ] && { printf '\001'; cat "$f"; } > "$dir/$(basename "$f").seed"
            done
            printf '\003#define A 1\r\n// TODO: A:B #t x\r/* todo y */\nz // ｔｏｄｏ：w\n' > "$dir/member"
            { printf '\007'; printf '// TODO 日本語\n' | iconv -f UTF-8 -t CP932; } > "$dir/member-sjis" ;;
        webreply)
            printf '<pre>\n1\t12/01 10:00\ttaro\thello\n2\t12/01\tjiro\n</pre>\n' > "$dir/board"
            printf '<pre>\n1\t550\td1\ta\tc\tfirst\tx\n5\t1234\td5\te\tc\tfifth\n</pre>\n' > "$dir/tips"
            printf '<pre>\n26/12/01 10:00 000012 Title one\n</pre>\n' > "$dir/votes"
            printf '<pre>\n000001 000003 vi\n000002 000001 S (Excellent)\n</pre>\nlastVote = 2\n' > "$dir/answers"
            printf 'h\0i\0\n\0\0\0' > "$dir/info" ;;
        display)
            for f in settings/tests/golden/*.txt; do [ -f "$f" ] && cp "$f" "$dir/"; done ;;
        handover)
            printf 'f\0=\0/\0t\0m\0p\0/\0a\0\0\0\0\0' > "$dir/tokens"
            printf '\0\0\0\0\020\0\0\0-\0l\0=\0001\0\0\0a\0\0\0' > "$dir/frame" ;;
        regex)
            printf '\001a(b|c)*\\d+[^x-z]$\nabbbc123\n' > "$dir/re1"
            printf '\000(?<=x)\\w+\\b|[[:alpha:]]{2,}\nxword ab\n' > "$dir/re2" ;;
        script)
            # The first byte: bit 0 digit commas, bit 1 run, bit 2 quote.
            for f in script/tests/corpus/*.js; do
                [ -f "$f" ] && { printf '\003'; cat "$f"; } > "$dir/$(basename "$f").seed"
            done
            printf '\002var a = [1, 2]; function f(x) { return x * 2; } a[0] = f(a[1]) + "s";' > "$dir/small" ;;
        excmd)
            printf '1,$s/a\\(l\\)/X\\1/g\n%%g/alpha/d\nset ts=4\nmap Q dd\n2,3>\n.,+1j\n' > "$dir/lines"
            printf '3\n/gamma/;/eta/m0\nnoh\nundo\n$t0\n1,2co$\n' > "$dir/addresses" ;;
        tags)
            printf '!_TAG_FILE_SORTED\t1\t//\nA\ta.c\t/^class A$/;"\tc\nmain\ta.c\t3;"\tf\tclass:A\n' > "$dir/sorted"
            printf '!_TAG_FILE_SORTED\t2\t//\nb\tb.c\t1\nB\tb.c\t2\n\0main\ta.c\t9\n' > "$dir/update" ;;
        csv)
            printf '\000a,b,c\n1,"2,x",3\n\n#h,i\n4,5\n' > "$dir/comma"
            printf '\005#name\tvalue\nx\t"y""z"\n' > "$dir/tab" ;;
        archive)
            # Two records (one in a folder, one empty), then one naming "..".
            printf '\003\000\000\000zuno\000abc\000\000\000\000data\\readme.txt\000' > "$dir/two"
            printf '\001\000\000\000..\\x\000y' > "$dir/parent"
            gzip -c "$dir/two" > "$dir/two.gz" ;;
    esac
    # Never empty: libFuzzer starts from nothing otherwise.
    printf 'seed\n' > "$dir/plain"
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
run() {
    local t=$1 corpus="$build/corpus/$1" findings="$build/findings/$1"
    [ -d "$corpus" ] || seed "$t" "$corpus"
    mkdir -p "$findings"
    nice -n 10 "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" > "$build/fuzz_$t.log" 2>&1
}
declare -A pids=()
failed=0
finish() {   # waits for one running target and reports it
    local pid=$1 t=${pids[$1]}
    if wait "$pid"; then
        echo "fuzz_$t passed ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz_$t.log" | grep -o '[0-9]*$' || echo '?') runs)"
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
