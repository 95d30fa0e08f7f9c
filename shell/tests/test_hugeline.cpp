// A file that is one huge line: once it is loaded, the keys that move to its
// end, delete a character and enter insert mode each answer at once, and
// their cost does not grow with the line.
//
// Disabled while x still reads the whole line after the edit: the fold mark
// of the caret's line (CZnView::getFoldRangeEnd) scans it for a bracket and
// the ruled-line positions (nextRuledPos) walk it. The column of the line's
// end no longer does (CColumnIndex).

#include "apptestutil.h"
#include "engine/editengine.h"
#include "shell/zndoc.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

struct SKeyTimes {
    qint64 dollar = 0, x = 0, i = 0;
};

// Opens a file of one line of `units` letters (word-like, so the words
// around the caret are one huge word) and times $, x and i.
SKeyTimes timeKeys(CZnApp *a, QTemporaryDir &dir, int units)
{
    SKeyTimes t;
    const QString path = dir.filePath(QStringLiteral("line%1.txt").arg(units));
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray chunk(1 << 20, 'a');
        for (int left = units; left > 0; left -= int(chunk.size()))
            f.write(chunk.constData(), qMin<qsizetype>(left, chunk.size()));
    }
    CZnDoc *doc = CDocManager::instance()->openPath(path);
    EXPECT_TRUE(doc);
    if (!doc)
        return t;
    CDocManager::instance()->activate(doc);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return doc->engine()->lineCount() >= 1 && doc->engine()->lineLength(1) >= units; }, 60000));
    QApplication::processEvents();
    doc->recordWordEdits = true;
    auto timed = [&](const QString &keys) {
        QElapsedTimer clock;
        clock.start();
        a->runViCommandKeys(keys);
        QApplication::processEvents();
        return clock.elapsed();
    };
    timed(QStringLiteral("0"));
    t.dollar = timed(QStringLiteral("$"));
    timed(QStringLiteral("0"));
    for (int k = 0; k < 3; ++k)
        timed(QStringLiteral("l"));
    t.x = timed(QStringLiteral("x"));
    t.i = timed(QStringLiteral("i"));
    a->runViCommandKeys(QStringLiteral("\x1b"));
    EXPECT_EQ(doc->engine()->lineLength(1), units - 1);
    doc->setModifiedFlag(false);
    CDocManager::instance()->closeDocument(doc, false);
    QApplication::processEvents();
    return t;
}

}  // namespace

TEST(HugeLine, DISABLED_DollarXAndIAnswerAtOnceWhateverTheLineLength)
{
    CZnApp *a = testApp("shell_test_hugeline", 900, 600);
    QTemporaryDir dir;
    const SKeyTimes small = timeKeys(a, dir, 1 << 16);
    const SKeyTimes big = timeKeys(a, dir, 24 << 20);
    const struct {
        const char *key;
        qint64 small, big;
    } rows[] = {{"$", small.dollar, big.dollar}, {"x", small.x, big.x}, {"i", small.i, big.i}};
    for (const auto &r : rows) {
        EXPECT_LT(r.big, 100) << r.key << " on 24 M units: " << r.big << " ms";
        // Four hundred times the line, not four hundred times the cost.
        EXPECT_LT(r.big, 10 * r.small + 50) << r.key << ": " << r.small << " ms -> " << r.big << " ms";
    }
}
