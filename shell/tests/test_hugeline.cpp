// A file that is one huge line: once it is loaded, the keys that move to its
// end, delete a character, enter insert mode, type a character and leave
// insert mode each answer at once, and their cost does not grow with the
// line: its text is edited where it lies (the side of the line before the
// edit or after it, whichever is shorter, moves), its columns come from
// block summaries mended block by block, a paint reads only what it shows,
// and no listener of the change reads the line. A long text of short lines
// answers a search pattern typed key by key as soon.

#include "apptestutil.h"
#include "edit/viengine.h"
#include "textwin/cmdlinehost.h"
#include "engine/editengine.h"
#include "engine/fileload.h"
#include "shell/ui/mainframe.h"
#include "frame/ui/zstatusbar.h"
#include "document/zndoc.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <time.h>

namespace {

// Processor time of the calling thread in milliseconds: the keys are handled
// and painted on this thread, and a busy machine does not stretch this clock.
qint64 threadMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct SKeyTimes {
    qint64 dollar = 0, x = 0, i = 0, typed = 0, esc = 0;
    // At the line's end: a ':' typed (a key with typing rules), Enter typed
    // and the undo that joins the line again.
    qint64 colon = 0, enter = 0, undo = 0;
    // $ and a letter put over the line's last one in overwrite mode.
    qint64 overwrite = 0;
};

// A file in the folder holding `bytes` written `times` times.
QString writtenFile(QTemporaryDir &dir, const QString &name, const QByteArray &bytes, int times = 1)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    for (int k = 0; k < times; ++k)
        f.write(bytes);
    return path;
}

// Opens and activates a file of one line of `units` letters (word-like, so
// the words around the caret are one huge word), loaded whole.
CZnDoc *openHugeWord(QTemporaryDir &dir, int units)
{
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
        return nullptr;
    CDocManager::instance()->activate(doc);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return doc->engine()->lineCount() >= 1 && doc->engine()->lineLength(1) >= units; }, 60000));
    QApplication::processEvents();
    return doc;
}

// The processor time of the window's thread for a vi key string and the
// paint that follows it.
qint64 timedKeys(CZnApp *a, const QString &keys)
{
    const qint64 start = threadMs();
    a->runViCommandKeys(keys);
    QApplication::processEvents();
    return threadMs() - start;
}

// Times $, x, i, a typed letter and Esc on a huge word, each with the paint
// that follows it, in the processor time of the window's thread.
SKeyTimes timeKeys(CZnApp *a, QTemporaryDir &dir, int units)
{
    SKeyTimes t;
    CZnDoc *doc = openHugeWord(dir, units);
    if (!doc)
        return t;
    doc->recordWordEdits = true;
    auto timed = [&](const QString &keys) { return timedKeys(a, keys); };
    timed(QStringLiteral("0"));
    t.dollar = timed(QStringLiteral("$"));
    timed(QStringLiteral("0"));
    for (int k = 0; k < 3; ++k)
        timed(QStringLiteral("l"));
    t.x = timed(QStringLiteral("x"));
    t.i = timed(QStringLiteral("i"));
    {
        qint64 start = threadMs();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q);
        QApplication::processEvents();
        t.typed = threadMs() - start;
        start = threadMs();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
        t.esc = threadMs() - start;
    }
    EXPECT_EQ(doc->engine()->lineLength(1), units);
    int len = 0;
    const QChar *text = doc->engine()->getLineText(1, len);
    EXPECT_TRUE(text && QString(text, 6) == QStringLiteral("aaaqaa"));
    auto typedKey = [&](auto key) {
        const qint64 start = threadMs();
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
        return threadMs() - start;
    };
    timed(QStringLiteral("$"));
    typedKey('a');
    t.colon = typedKey(':');
    t.enter = typedKey(Qt::Key_Return);
    typedKey(Qt::Key_Escape);
    EXPECT_EQ(doc->engine()->lineCount(), 2);
    EXPECT_EQ(doc->engine()->lineLength(1), units + 2);  // with the ':' and the line end
    t.undo = timed(QStringLiteral("u"));
    EXPECT_EQ(doc->engine()->lineLength(1), units);
    t.overwrite = timed(QStringLiteral("$Rz"));
    EXPECT_EQ(doc->engine()->lineLength(1), units);
    text = doc->engine()->getLineText(1, len);
    EXPECT_TRUE(text && text[units - 1] == QChar(u'z')) << (text ? QString(text + len - 6, 6).toStdString() : "");
    doc->setModifiedFlag(false);
    CDocManager::instance()->closeDocument(doc, false);
    QApplication::processEvents();
    return t;
}

}  // namespace

TEST(HugeLine, DollarXAndIAnswerAtOnceWhateverTheLineLength)
{
    CZnApp *a = testApp("shell_test_hugeline", 900, 600);
    QTemporaryDir dir;
    const SKeyTimes small = timeKeys(a, dir, 1 << 16);
    const SKeyTimes big = timeKeys(a, dir, 64 << 20);
    const struct {
        const char *key;
        qint64 small, big;
    } rows[] = {{"$", small.dollar, big.dollar},
                {"x", small.x, big.x},
                {"i", small.i, big.i},
                {"q typed", small.typed, big.typed},
                {"Esc", small.esc, big.esc},
                {": typed at the end", small.colon, big.colon},
                {"Enter typed at the end", small.enter, big.enter},
                {"u of the two", small.undo, big.undo},
                {"R z at the end", small.overwrite, big.overwrite}};
    for (const auto &r : rows) {
        EXPECT_LT(r.big, 100 * kWorkBoundScale) << r.key << " on 64 M units: " << r.big << " ms";
        // A thousand times the line, not a thousand times the cost.
        EXPECT_LT(r.big, 10 * r.small + 50 * kWorkBoundScale) << r.key << ": " << r.small << " ms -> " << r.big << " ms";
        std::fprintf(stderr, "%s: %lld ms on 64 K units, %lld ms on 64 M units\n", r.key, r.small, r.big);
    }
}

// The word motions cross a huge word in one pass over its text: each of w,
// b, W, B and e over a word of 200 M units (forth and back from its ends)
// answers within a fifth of a second, and lands where it should.
TEST(HugeLine, WordMotionsCrossAHugeWordInOnePass)
{
    CZnApp *a = testApp("shell_test_hugeline", 900, 600);
    QTemporaryDir dir;
    const int units = 200'000'000;
    CZnDoc *doc = openHugeWord(dir, units);
    ASSERT_TRUE(doc);
    const std::vector<CChildFrame *> frames = CDocManager::instance()->framesOf(doc);
    ASSERT_FALSE(frames.empty());
    CZnView *view = frames.front()->activeView()->textView();
    ASSERT_TRUE(view);
    const struct {
        const char *keys;  // the key timed follows the keys that place the caret
        int offset;        // where the caret lands
    } rows[] = {
        {"0w", units - 1},
        {"$b", 0},
        {"0W", units - 1},
        {"$B", 0},
        {"0e", units - 1},
    };
    for (const auto &r : rows) {
        const QString keys = QString::fromLatin1(r.keys);
        timedKeys(a, keys.left(1));
        const qint64 ms = timedKeys(a, keys.mid(1));
        EXPECT_LT(ms, 200) << r.keys << " on " << units << " units: " << ms << " ms";
        EXPECT_EQ(view->viewCore().getCursorPos().offset, r.offset) << r.keys;
        std::fprintf(stderr, "%s: %lld ms on %d units\n", r.keys, ms, units);
    }
    doc->setModifiedFlag(false);
    CDocManager::instance()->closeDocument(doc, false);
    QApplication::processEvents();
}

// A file of NUL bytes (one line that never ends) opens without the window
// stopping for long: the load, the first paint and the next turn of the
// event loop stay within a few seconds for 64 MB, and the status bar tells
// that the file looks binary.
TEST(HugeLine, NulFileOpensSoonWithTheBinaryHint)
{
    CZnApp *a = testApp("shell_test_hugeline", 900, 600);
    QTemporaryDir dir;
    const QString path = writtenFile(dir, QStringLiteral("zeros.bin"), QByteArray(1 << 20, '\0'), 64);
    QElapsedTimer clock;
    clock.start();
    CZnDoc *doc = CDocManager::instance()->openPath(path);
    ASSERT_TRUE(doc);
    CDocManager::instance()->activate(doc);
    QApplication::processEvents();
    QApplication::processEvents();
    const qint64 opened = clock.elapsed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->engine()->lineCount() >= 1; }, 60000));
    EXPECT_LT(opened, 3000) << "64 MB of NUL bytes: " << opened << " ms";
    // The text is read in the background; the hint follows the read.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return a->mainFrame()->zStatusBar()->paneText(ZnPane::Message).contains(binaryLookingMessage()); },
        60000));
    doc->setModifiedFlag(false);
    CDocManager::instance()->closeDocument(doc, false);
    QApplication::processEvents();
}

// A count that repeats an insert ending a line a million times, and its undo,
// each answer within a generous bound of the window thread's processor time:
// the lines go into the line table as one run and out again as one, and the
// window's layout hears one change for them.
TEST(HugeLine, CountedInsertOfAMillionLinesAndItsUndoAnswerSoon)
{
    CZnApp *a = testApp("shell_test_hugeline", 900, 600);
    QTemporaryDir dir;
    const QString path = writtenFile(dir, QStringLiteral("short.txt"), QByteArray("alpha\nbeta\n"));
    CZnDoc *doc = CDocManager::instance()->openPath(path);
    ASSERT_TRUE(doc);
    CDocManager::instance()->activate(doc);
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->engine()->lineCount() == 2; }, 60000));
    QApplication::processEvents();
    // Typed keys are vi commands here.
    CGlobalSettings *gs = a->getGlobalSettings();
    const int keepVi = gs->bools[GB::vi];
    gs->bools[GB::vi] = 1;
    a->commandLineHost()->setMode(CViEngine::ModeCommand);
    timedKeys(a, QStringLiteral("gg"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("999999Ax"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y);
    QApplication::processEvents();
    // Esc puts the repeats in.
    const qint64 start = threadMs();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    const qint64 insert = threadMs() - start;
    EXPECT_EQ(doc->engine()->lineCount(), 1000001);
    EXPECT_EQ(doc->engine()->lineString(1000000), QStringLiteral("y\n"));
    const qint64 undo = timedKeys(a, QStringLiteral("u"));
    EXPECT_EQ(doc->engine()->text(), QStringLiteral("alpha\nbeta\n"));
    EXPECT_LT(insert, 700) << "999999Ax<CR>y<Esc>: " << insert << " ms";
    EXPECT_LT(undo, 500) << "its undo: " << undo << " ms";
    std::fprintf(stderr, "999999Ax<CR>y<Esc>: %lld ms, u: %lld ms\n", insert, undo);
    // The dot command with a count as large repeats an append on one line.
    timedKeys(a, QStringLiteral("Axy\x1b"));
    const qint64 dot = timedKeys(a, QStringLiteral("1000000."));
    EXPECT_EQ(doc->engine()->lineLength(1), QStringLiteral("alpha\n").size() + 2 * 1000001);
    EXPECT_LT(dot, 700) << "Axy<Esc>1000000.: " << dot << " ms";
    std::fprintf(stderr, "Axy<Esc>1000000.: %lld ms\n", dot);
    timedKeys(a, QStringLiteral("uu"));
    EXPECT_EQ(doc->engine()->text(), QStringLiteral("alpha\nbeta\n"));
    // And an open line below.
    timedKeys(a, QStringLiteral("oxy\x1b"));
    const qint64 dotOpen = timedKeys(a, QStringLiteral("1000000."));
    EXPECT_EQ(doc->engine()->lineCount(), 2 + 1000001);
    EXPECT_LT(dotOpen, 700) << "oxy<Esc>1000000.: " << dotOpen << " ms";
    std::fprintf(stderr, "oxy<Esc>1000000.: %lld ms\n", dotOpen);
    timedKeys(a, QStringLiteral("uu"));
    EXPECT_EQ(doc->engine()->text(), QStringLiteral("alpha\nbeta\n"));
    gs->bools[GB::vi] = keepVi;
    doc->setModifiedFlag(false);
    CDocManager::instance()->closeDocument(doc, false);
    QApplication::processEvents();
}

// A search pattern typed key by key over a long text answers each key soon,
// even a costly pattern that is met nowhere: the search shown while typing
// stops at its time bound. Esc puts the caret back; Enter searches the
// whole text.
TEST(HugeLine, TypedSearchKeysAnswerSoonOnALongText)
{
    CZnApp *a = testApp("shell_test_hugeline", 900, 600);
    QTemporaryDir dir;
    const int lines = 1000000;
    const QString path =
        writtenFile(dir, QStringLiteral("long.txt"), QByteArray("line alpha beta gamma delta\n"), lines);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("the Q at the end\n");
    }
    CZnDoc *doc = CDocManager::instance()->openPath(path);
    ASSERT_TRUE(doc);
    CDocManager::instance()->activate(doc);
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->engine()->lineCount() == lines + 1; }, 60000));
    QApplication::processEvents();
    CGlobalSettings *gs = a->getGlobalSettings();
    const int keepVi = gs->bools[GB::vi], keepInc = gs->bools[GB::incSearch];
    gs->bools[GB::vi] = 1;
    gs->bools[GB::incSearch] = 1;
    a->commandLineHost()->setMode(CViEngine::ModeCommand);
    timedKeys(a, QStringLiteral("gg"));
    CZnView *view = CDocManager::instance()->framesOf(doc).front()->activeView()->textView();
    ASSERT_TRUE(view);
    qint64 longest = 0;
    for (QChar k : QStringLiteral("/.*.*.*Qz")) {
        const qint64 start = threadMs();
        QTest::keyClicks(QApplication::focusWidget(), QString(k));
        QApplication::processEvents();
        longest = std::max(longest, threadMs() - start);
    }
    EXPECT_LT(longest, 200 * kWorkBoundScale) << "the longest typed key: " << longest << " ms";
    std::fprintf(stderr, "/.*.*.*Qz typed on %d lines: the longest key %lld ms\n", lines, longest);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(view->viewCore().getCursorPos().line, 1);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("/.*.*.*Q"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(view->viewCore().getCursorPos().line, lines + 1);
    gs->bools[GB::vi] = keepVi;
    gs->bools[GB::incSearch] = keepInc;
    doc->setModifiedFlag(false);
    CDocManager::instance()->closeDocument(doc, false);
    QApplication::processEvents();
}
