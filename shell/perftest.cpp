/*
 * Times bulk copies and appends and prints each result as seconds. Each measurement prints its
 * title, takes a stamp, does the work and prints the difference, so preparing data and writing the
 * title stay outside the time. The containers live in narrow scopes to free their memory before
 * the next step, and the two halves catch allocation failure separately so that one can fail
 * without stopping the other.
 */
#include "shell/perftest.h"

#include "engine/editbuffer.h"
#include "engine/engineedit.h"
#include "engine/engineside.h"
#include "engine/gap_vector.h"

#include <chrono>
#include <new>
#include <vector>

qint64 clockStamp()
{
    using namespace std::chrono;
    // A steady clock does not jump when the system time is set; its values mean something only as
    // differences.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double elapsedSeconds(qint64 stamp)
{
    // Whole milliseconds become seconds: 1234 gives 1.234.
    return int(clockStamp() - stamp) / 1000.0;
}

namespace {

constexpr std::size_t kArraySize = 100000000;
constexpr int kLines = 10000;
// Includes the line feed, so the text is 10,000 * 100 = 1,000,000 units.
constexpr int kLineLength = 100;

// 10,000 lines of 99 '0' and a line feed.
std::vector<char16_t> makeLines()
{
    std::vector<char16_t> text;
    text.reserve(std::size_t(kLines) * kLineLength);
    for (int i = 0; i < kLines; ++i) {
        text.insert(text.end(), kLineLength - 1, u'0');
        text.push_back(u'\n');
    }
    return text;
}

void printTime(COutputStream &out, qint64 stamp)
{
    // The time is computed before anything is printed, so this output is not counted.
    appOutputReal(out, elapsedSeconds(stamp));
    appOutputString(out, QStringLiteral("\n"));
}

bool timeCopies(COutputStream &out)
{
    // Allocated and filled before the first stamp. It stays alive through both copies, while the
    // first copy is freed before the second starts.
    std::vector<char> source(kArraySize, 0);
    {
        appOutputString(out, QStringLiteral("std::vector<char>::assign(first, last)\n"));
        std::vector<char> v;
        const qint64 t = clockStamp();
        v.assign(source.begin(), source.end());
        printTime(out, t);
    }
    {
        appOutputString(out, QStringLiteral("std::gap_vector<char>::assign(first, last)\n"));
        gap_vector<char> g;
        const qint64 t = clockStamp();
        g.assign(source.begin(), source.end());
        printTime(out, t);
    }
    return true;
}

}  // namespace

bool performanceTest(COutputStream &out)
{
    appOutputString(out, QStringLiteral("performance testing...\n"));
    try {
        timeCopies(out);
    } catch (const std::bad_alloc &) {
        appOutputString(out, QStringLiteral("メモリを確保できませんでした。\n"));
    }
    try {
        std::vector<char16_t> text = makeLines();
        {
            CEditBuffer buffer;
            appOutputString(out, QStringLiteral("CEditBuffer 1行100文字＊1万行 追加："));
            qint64 t = clockStamp();
            buffer.append(text.data(), text.data() + text.size());
            printTime(out, t);

            CEngineOwner engine;
            appOutputString(out, QStringLiteral("CEditEngine 1行100文字＊1万行 追加："));
            t = clockStamp();
            // QChar holds one 16-bit unit, as char16_t does, and a million units fit in an int.
            engine.edit().appendText(reinterpret_cast<const QChar *>(text.data()), int(text.size()));
            printTime(out, t);
        }
        text.clear();
        // clear alone keeps the capacity; this asks for the memory back before the text is built
        // again.
        text.shrink_to_fit();

        appOutputString(out, QStringLiteral("シーケンシャルアクセル時間：\n"));
        text = makeLines();
        CEditBuffer buffer;
        buffer.append(text.data(), text.data() + text.size());
        for (int line = 1; line < buffer.lineCount(); ++line) {
            int length = 0;
            buffer.getLine(line, length);
        }
    } catch (const std::bad_alloc &) {
        appOutputString(out, QStringLiteral("メモリを確保できませんでした。\n"));
    }
    // Printed after a failed allocation too, and the result is still true.
    appOutputString(out, QStringLiteral("finished performance testing\n"));
    return true;
}
