// Codec throughput against glibc iconv(3) on the same bytes in the same run:
// decoding to UTF-16 and encoding from UTF-16 of a generated 50 MB Japanese
// text in Shift_JIS (CP932), EUC-JP and UTF-8, and detection of a 64 KB
// sample. Both sides run in two pairings, each like with like: "reuse" (the
// output buffer of the previous round is written again, its memory already
// mapped) and "fresh" (every round writes into newly allocated memory).
// Ours and iconv take turns on each case for three rounds (ours, iconv, ours,
// iconv ...); prints the median MB/s of both over the rounds and their ratio
// per pairing at the end.

#include "engine/charcode.h"
#include "engine/codec.h"

#include "benchstats.h"

#include <QRandomGenerator>
#include <QString>

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A lower bound for the encoded bytes: sample() rounds up to whole blocks, so the real size is
// slightly larger and differs between the codes.
constexpr qsizetype kTextBytes = 50 * 1024 * 1024;

struct SCodeInfo {
    int code;
    const char *name;       // our name in the report
    const char *iconvName;  // glibc's name
};

// Both the registration and the summary in main walk this table and build benchmark names from it,
// so an entry added here gets measured and reported without further changes.
const SCodeInfo kCodes[] = {
    {CharCodeSjis, "ShiftJIS", "CP932"},
    {CharCodeEucJp, "EUC-JP", "EUC-JP"},
    {CharCodeUtf8, "UTF-8", "UTF-8"},
};

// About 1 MB of Japanese prose-like lines: kanji of JIS level 1, kana,
// ASCII words and numbers, CR LF line ends.
QString makeBlock()
{
    // The fixed seed gives the same text in every run, so figures from different runs refer to the
    // same input.
    QRandomGenerator rng(20240601);
    QString kanji;
    for (unsigned lead = 0x88; lead <= 0x98; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            // Keeps the pairs from 0x889F to 0x9872, the level 1 range. 0x7F is never a trail byte
            // in Shift_JIS, and the other two tests trim the first and last lead byte.
            if (trail == 0x7F || (lead == 0x88 && trail < 0x9F) || (lead == 0x98 && trail > 0x72))
                continue;
            QByteArray b;
            b.append(char(lead));
            b.append(char(trail));
            SDecodeResult d = decodeText(b, CharCodeSjis);
            // Pairs with no character assigned are left out here, so the kanji string holds only
            // characters that decoded properly. They all lie in the BMP, which lets the code below
            // pick one by a plain index.
            if (d.invalidCount == 0)
                kanji += d.text;
        }
    }
    static const char *words[] = {"int", "return", "value", "buffer", "the", "of", "2024", "x", "=", "+", "//"};
    QString block;
    while (block.size() < 600 * 1024) {
        // A line aims at 20 to 79 UTF-16 units. The last piece may overshoot: at 78 of 79 units,
        // "return " still brings it to 85.
        const int len = int(rng.bounded(20, 80));
        int n = 0;
        while (n < len) {
            // Of the ten values, three give an ASCII word, three kanji, three hiragana and one
            // katakana, so the codecs keep switching between one-byte and multi-byte characters.
            const int kind = int(rng.bounded(10));
            QString piece;
            if (kind < 3) {
                piece = QString::fromLatin1(words[rng.bounded(int(std::size(words)))]) + u' ';
            } else if (kind < 6) {
                for (int i = int(rng.bounded(1, 5)); i > 0; --i)
                    piece += kanji[rng.bounded(int(kanji.size()))];
            } else if (kind < 9) {
                // Yields U+3041 to U+3092, as the upper bound is exclusive; the katakana below run
                // from U+30A1 to U+30F5. Both ranges must stay within what all three codes can
                // express, or the round-trip comparisons would fail.
                for (int i = int(rng.bounded(1, 6)); i > 0; --i)
                    piece += QChar(char16_t(0x3041 + rng.bounded(0x52)));  // hiragana
            } else {
                for (int i = int(rng.bounded(1, 6)); i > 0; --i)
                    piece += QChar(char16_t(0x30A1 + rng.bounded(0x55)));  // katakana
            }
            block += piece;
            n += int(piece.size());
        }
        block += QStringLiteral("\r\n");
    }
    return block;
}

// Each member is the expected result for the other: decoding is checked against text and encoding
// against bytes.
struct SSample {
    QByteArray bytes;  // about 50 MB in the code
    QString text;      // the same text as UTF-16
};

// Builds the sample for a code on first use and keeps it until the program ends. The benchmarks
// call it before their timed loop, so the building is not measured. References stay valid when
// other codes are added, because a std::map does not move its elements.
const SSample &sample(int code)
{
    static std::map<int, SSample> samples;
    auto it = samples.find(code);
    if (it != samples.end())
        return it->second;
    static const QString block = makeBlock();
    const QByteArray blockBytes = encodeText(block, code).bytes;
    SSample s;
    // Rounds up: a block of 1,000,000 bytes would need 53 copies to reach 52,428,800.
    const qsizetype copies = (kTextBytes + blockBytes.size() - 1) / blockBytes.size();
    // Repeating the encoded block equals encoding the repeated text, because these codes carry no
    // shift state from one block into the next.
    s.bytes = blockBytes.repeated(copies);
    s.text = block.repeated(copies);
    return samples.emplace(code, std::move(s)).first->second;
}

// iconv over a whole buffer; returns the bytes written.
size_t iconvRun(iconv_t cd, const char *in, size_t inLen, char *out, size_t outLen)
{
    // A call with null buffers puts the descriptor back into its initial state, so a round does
    // not depend on how the one before it ended.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv takes a non-const input pointer although it does not write to the input. It advances
    // both pointers, and the output length follows from the distance op has moved.
    char *ip = const_cast<char *>(in);
    char *op = out;
    // An error gives size_t(-1), which can't equal an expected length, so the callers' checks
    // after the loop catch it.
    if (iconv(cd, &ip, &inLen, &op, &outLen) == size_t(-1))
        return size_t(-1);
    return size_t(op - out);
}

// How a round gets its output memory; both engines of a row do the same.
enum class Pairing { Reuse, Fresh };
// The word becomes part of the benchmark name and of the key the summary looks up, so both must
// come from here.
const char *pairingName(Pairing p)
{
    return p == Pairing::Reuse ? "reuse" : "fresh";
}

void BM_DecodeOurs(benchmark::State &state, int code, Pairing pairing)
{
    const SSample &s = sample(code);
    QString kept;
    if (pairing == Pairing::Reuse)  // the first round maps the memory the others reuse
        decodeAppend(s.bytes.constData(), s.bytes.constData() + s.bytes.size(), code, kept);
    for (auto _ : state) {
        if (pairing == Pairing::Reuse) {
            kept.resize(0);  // keeps the capacity of the last round
            decodeAppend(s.bytes.constData(), s.bytes.constData() + s.bytes.size(), code, kept);
            benchmark::DoNotOptimize(kept.constData());
        } else {
            // Declared inside the loop so that getting the output memory counts as part of the
            // round.
            QString out;
            decodeAppend(s.bytes.constData(), s.bytes.constData() + s.bytes.size(), code, out);
            benchmark::DoNotOptimize(out.constData());
            state.PauseTiming();
            out = QString();  // freed outside the clock, as iconv's buffer is
            state.ResumeTiming();
        }
    }
    // The fresh outputs are gone by now, so one more decode, outside the timed loop, provides a
    // text to compare.
    if (pairing == Pairing::Fresh)
        decodeAppend(s.bytes.constData(), s.bytes.constData() + s.bytes.size(), code, kept);
    // A wrong result marks the run as failed; the reporter then leaves it out of the rates, so a
    // fast but wrong decode can't show up in the summary.
    if (kept != s.text)
        state.SkipWithError("decoded text differs");
    // Encoded bytes are the measure in both directions and for both engines, so the MB/s figures
    // can be compared with each other.
    state.SetBytesProcessed(int64_t(state.iterations()) * s.bytes.size());
}

void BM_DecodeIconv(benchmark::State &state, int code, const char *iconvName, Pairing pairing)
{
    const SSample &s = sample(code);
    // The byte order is spelled out because glibc's plain "UTF-16" would write a byte order mark
    // and make the output longer than the expected text.
    iconv_t cd = iconv_open("UTF-16LE", iconvName);
    // One input byte yields at most one UTF-16 unit in these codes, so two bytes of output per
    // input byte suffice.
    const size_t capacity = size_t(s.bytes.size()) * 2 + 16;
    std::unique_ptr<char[]> kept(new char[capacity]);
    size_t n = 0;
    if (pairing == Pairing::Reuse)
        iconvRun(cd, s.bytes.constData(), size_t(s.bytes.size()), kept.get(), capacity);
    for (auto _ : state) {
        if (pairing == Pairing::Reuse) {
            n = iconvRun(cd, s.bytes.constData(), size_t(s.bytes.size()), kept.get(), capacity);
            benchmark::DoNotOptimize(kept.get());
        } else {
            // new char[] leaves the memory unset, so its pages are first touched by iconv, inside
            // the clock. std::make_unique would zero the buffer first and add that cost to the
            // round.
            std::unique_ptr<char[]> out(new char[capacity]);
            n = iconvRun(cd, s.bytes.constData(), size_t(s.bytes.size()), out.get(), capacity);
            benchmark::DoNotOptimize(out.get());
            state.PauseTiming();
            out.reset();
            state.ResumeTiming();
        }
    }
    iconv_close(cd);
    // Compares only the length, in bytes, of the last conversion: two for each UTF-16 unit of the
    // expected text.
    if (n != size_t(s.text.size()) * 2)
        state.SkipWithError("iconv output differs in length");
    state.SetBytesProcessed(int64_t(state.iterations()) * s.bytes.size());
}

void BM_EncodeOurs(benchmark::State &state, int code, Pairing pairing)
{
    const SSample &s = sample(code);
    QByteArray kept;
    if (pairing == Pairing::Reuse)
        encodeAppend(s.text, code, kept);
    for (auto _ : state) {
        if (pairing == Pairing::Reuse) {
            kept.resize(0);  // keeps the capacity of the last round
            encodeAppend(s.text, code, kept);
            benchmark::DoNotOptimize(kept.constData());
        } else {
            QByteArray out;
            encodeAppend(s.text, code, out);
            benchmark::DoNotOptimize(out.constData());
            state.PauseTiming();
            out = QByteArray();
            state.ResumeTiming();
        }
    }
    if (pairing == Pairing::Fresh)
        encodeAppend(s.text, code, kept);
    if (kept != s.bytes)
        state.SkipWithError("encoded bytes differ");
    state.SetBytesProcessed(int64_t(state.iterations()) * s.bytes.size());
}

void BM_EncodeIconv(benchmark::State &state, int code, const char *iconvName, Pairing pairing)
{
    const SSample &s = sample(code);
    // iconv_open takes the target code first, so the arguments stand the other way round than in
    // BM_DecodeIconv.
    iconv_t cd = iconv_open(iconvName, "UTF-16LE");
    // Four bytes per UTF-16 unit is more than enough: in UTF-8 and EUC-JP a unit needs three at
    // most.
    const size_t capacity = size_t(s.text.size()) * 4 + 16;
    std::unique_ptr<char[]> kept(new char[capacity]);
    size_t n = 0;
    bool same = true;
    if (pairing == Pairing::Reuse)
        iconvRun(cd, reinterpret_cast<const char *>(s.text.utf16()), size_t(s.text.size()) * 2, kept.get(), capacity);
    for (auto _ : state) {
        if (pairing == Pairing::Reuse) {
            n = iconvRun(
                cd, reinterpret_cast<const char *>(s.text.utf16()), size_t(s.text.size()) * 2, kept.get(), capacity);
            benchmark::DoNotOptimize(kept.get());
        } else {
            std::unique_ptr<char[]> out(new char[capacity]);
            n = iconvRun(
                cd, reinterpret_cast<const char *>(s.text.utf16()), size_t(s.text.size()) * 2, out.get(), capacity);
            benchmark::DoNotOptimize(out.get());
            state.PauseTiming();
            // The comparison has to happen before the buffer is freed, and with the clock stopped.
            // The length is tested first, so a failed conversion never passes size_t(-1) to
            // memcmp. Each round overwrites the result, so the last one decides.
            same = n == size_t(s.bytes.size()) && std::memcmp(out.get(), s.bytes.constData(), n) == 0;
            out.reset();
            state.ResumeTiming();
        }
    }
    iconv_close(cd);
    // The kept buffer outlives the loop, so here one comparison after it is enough.
    if (pairing == Pairing::Reuse)
        same = n == size_t(s.bytes.size()) && std::memcmp(kept.get(), s.bytes.constData(), n) == 0;
    if (!same)
        state.SkipWithError("iconv bytes differ");
    state.SetBytesProcessed(int64_t(state.iterations()) * s.bytes.size());
}

void BM_Detect64K(benchmark::State &state, int code)
{
    const SSample &s = sample(code);
    const char *first = s.bytes.constData();
    int bom = 0;
    CharCode found = CharCodeAuto;
    for (auto _ : state) {
        // Only the first 65,536 bytes are examined. The cut is made by byte count, so the sample
        // may end in the middle of a character.
        found = detectCharCode(0, first, first + 65536, bom);
        benchmark::DoNotOptimize(found);
    }
    if (found != code)
        state.SkipWithError("wrong code detected");
    state.SetBytesProcessed(int64_t(state.iterations()) * 65536);
}

// Keeps the rate of every run for the summary.
class CCollectingReporter : public benchmark::ConsoleReporter {
public:
    // name (without its round) -> bytes per second of each round
    std::map<std::string, std::vector<double>> roundRates;
    // Empty until takeMedians() runs; the summary reads this map, not roundRates.
    std::map<std::string, double> rates;  // the medians, once all have run

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            // The counter exists because the benchmarks call SetBytesProcessed. Failed runs are
            // skipped here but still reach the console through the base class.
            auto it = r.counters.find("bytes_per_second");
            const std::string name = r.benchmark_name();
            // Cuts the round off the name, so "Decode/UTF-8/fresh/ours/round:2" is filed under
            // "Decode/UTF-8/fresh/ours" together with the other rounds. A Detect64K name has no
            // round: rfind then returns npos and substr keeps the whole name.
            if (!r.error_occurred && it != r.counters.end())
                roundRates[name.substr(0, name.rfind("/round:"))].push_back(double(it->second));
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void takeMedians()
    {
        for (const auto &[name, v] : roundRates)
            rates[name] = median(v);
    }
};

constexpr int kRounds = 3;

// ReportRuns searches for this same "/round:" text, so the two must change together.
std::string roundSuffix(int round)
{
    return "/round:" + std::to_string(round);
}

}  // namespace

int main(int argc, char **argv)
{
    for (Pairing pairing : {Pairing::Reuse, Pairing::Fresh}) {
        for (const SCodeInfo &c : kCodes) {
            const std::string n = std::string(c.name) + "/" + pairingName(pairing);
            for (const bool decode : {true, false}) {
                const std::string base = (decode ? "Decode/" : "Encode/") + n;
                // Engine 0 is ours and the other is iconv. Each round is registered as a benchmark
                // of its own, which is what lets the two engines alternate rather than run in two
                // long stretches.
                registerInTurns(1, 2, kRounds, [&](int engine, int, int round) {
                    const std::string name = base + (engine == 0 ? "/ours" : "/iconv") + roundSuffix(round);
                    // Each inner choice is between functions of one signature; the iconv pair
                    // takes the extra name argument, which is why the engines need separate calls.
                    benchmark::internal::Benchmark *b =
                        engine == 0
                            ? benchmark::RegisterBenchmark(
                                name.c_str(), decode ? BM_DecodeOurs : BM_EncodeOurs, c.code, pairing)
                            : benchmark::RegisterBenchmark(
                                name.c_str(), decode ? BM_DecodeIconv : BM_EncodeIconv, c.code, c.iconvName, pairing);
                    b->Unit(benchmark::kMillisecond);
                });
            }
        }
    }
    // Detection has no iconv counterpart and is registered once per code, without rounds.
    for (const SCodeInfo &c : kCodes)
        benchmark::RegisterBenchmark(("Detect64K/" + std::string(c.name)).c_str(), BM_Detect64K, c.code)
            ->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    CCollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Has to follow the run, since it condenses the rates collected while the benchmarks were
    // reported.
    reporter.takeMedians();

    const double mb = 1024.0 * 1024.0;
    std::printf("\n%-8s %-10s %-8s %12s %12s %8s\n", "", "code", "memory", "ours MB/s", "iconv MB/s", "ours/iconv");
    for (const char *dir : {"Decode", "Encode"}) {
        for (const SCodeInfo &c : kCodes) {
            for (Pairing pairing : {Pairing::Reuse, Pairing::Fresh}) {
                // Must spell the name exactly as the registration above does, without the round,
                // or the lookups find nothing.
                const std::string base = std::string(dir) + "/" + c.name + "/" + pairingName(pairing) + "/";
                auto ours = reporter.rates.find(base + "ours");
                auto peer = reporter.rates.find(base + "iconv");
                // A row needs both engines. One may be absent when a command-line filter excluded
                // it or its runs failed, and the row is then dropped.
                if (ours == reporter.rates.end() || peer == reporter.rates.end())
                    continue;
                std::printf("%-8s %-10s %-8s %12.1f %12.1f %8.2f\n",
                            dir,
                            c.name,
                            pairingName(pairing),
                            ours->second / mb,
                            peer->second / mb,
                            ours->second / peer->second);
            }
        }
    }
    for (const SCodeInfo &c : kCodes) {
        auto it = reporter.rates.find(std::string("Detect64K/") + c.name);
        // The time is the sample size over the rate: at 655,360,000 bytes per second, 65,536 bytes
        // take 100 µs, printed beside 625.0 MB/s.
        if (it != reporter.rates.end())
            std::printf("%-8s %-10s %12.1f MB/s, %.1f us per 64 KB sample\n",
                        "Detect",
                        c.name,
                        it->second / mb,
                        65536.0 / it->second * 1e6);
    }
    benchmark::Shutdown();
    return 0;
}
