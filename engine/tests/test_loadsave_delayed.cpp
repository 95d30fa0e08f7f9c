// Reading large files in the background: the first lines at once, the whole
// text after the merge, the same lines as a load read at once, and nothing
// lost when the read is stopped, saved during, reloaded or destroyed.

#include "test_loadsave_support.h"

#include <QCoreApplication>
#include <QObject>

using namespace loadsave_test;

namespace {

class DelayedRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        services.threshold = 4096;
        services.bufferUnit = 1000;
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    // Writes the text in the code and returns the bytes.
    QByteArray writeText(const QString &name, const QString &text, int code, bool bom = false)
    {
        const SEncodeResult enc = encodeText(text, code, bom);
        EXPECT_EQ(enc.unmappableCount, 0);
        EXPECT_TRUE(writeBytes(path(name), enc.bytes));
        return enc.bytes;
    }

    QTemporaryDir dir;
    CFakeServices services;
    SServicesGuard guard{&services};
    CFakeNotify notify;
};

// The first 100 lines are there when the load returns; the rest arrives with
// the merge on the user-interface thread, with progress on the way.
TEST_F(DelayedRead, FirstLinesAtOnceWholeTextAfterMerge)
{
    const QString text = sampleText(3000, QStringLiteral("\r\n"));
    writeText(QStringLiteral("big.txt"), text, CharCodeSjis);
    CEditEngine e;
    ASSERT_TRUE(e.resetAndLoad(&notify, path(QStringLiteral("big.txt")), CharCodeAuto));
    EXPECT_EQ(e.lineCount(), 100);
    EXPECT_TRUE(e.isDelayedReadRunning());
    EXPECT_FALSE(e.isEditable());
    EXPECT_EQ(e.charCode(), CharCodeSjis);
    const std::vector<QString> want = referenceLines(text);
    EXPECT_EQ(e.lineString(100), want[99]);

    ASSERT_TRUE(notify.waitForMerge());
    EXPECT_EQ(e.lineCount(), 100);  // nothing moves until the merge runs here
    EXPECT_EQ(notify.runMerges(), 1);
    EXPECT_FALSE(e.isDelayedReadRunning());
    EXPECT_TRUE(e.isEditable());
    EXPECT_EQ(engineLines(e), want);
    EXPECT_EQ(e.newlineCode(), NewlineCrLf);
    ASSERT_EQ(notify.done.size(), 1u);
    EXPECT_EQ(notify.done[0], &e);
    for (int l = 1; l <= e.lineCount(); l += 500)
        EXPECT_FALSE(e.isLineChanged(l)) << l;

    const std::vector<QString> texts = notify.statusTexts();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], QStringLiteral("遅延リード実行中..."));
    EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("遅延リード実行中...(100%)")), texts.end());
    EXPECT_TRUE(texts.back().startsWith(QStringLiteral("遅延リード終了しました。(")));

    // Saved, the bytes are those of the file.
    ASSERT_TRUE(e.saveWholeFile(path(QStringLiteral("copy.txt")), true));
    EXPECT_EQ(readBytes(path(QStringLiteral("copy.txt"))), readBytes(path(QStringLiteral("big.txt"))));
}

// Both ways of reading cut the same lines and give back the same bytes, in
// every code, for every newline, invalid bytes included.
TEST_F(DelayedRead, SameLinesAsAReadAtOnce)
{
    const struct {
        int code;
        bool bom;
    } codes[] = {{CharCodeSjis, false},
                 {CharCodeEucJp, false},
                 {CharCodeJis, false},
                 {CharCodeUtf16Le, true},
                 {CharCodeUtf16Be, true},
                 {CharCodeUtf8, false}};
    for (const auto &c : codes) {
        for (const char *nl : {"\r\n", "\n", "\r"}) {
            SCOPED_TRACE(testing::Message() << "code " << c.code << " nl " << int(nl[0]));
            // Stray CRs and LFs of the other kinds sit in the text too.
            QString text = sampleText(600, QString::fromLatin1(nl));
            text.insert(2000, QStringLiteral("lone\rcr"));
            text.insert(9000, QStringLiteral("lone\nlf"));
            QByteArray bytes = encodeText(text, c.code, c.bom).bytes;
            if (c.code != CharCodeUtf16Le && c.code != CharCodeUtf16Be && c.code != CharCodeJis)
                bytes.insert(bytes.size() / 2 - (bytes.size() / 2) % 2, QByteArray("\xff\xfe", 2));
            ASSERT_TRUE(writeBytes(path(QStringLiteral("f.txt")), bytes));

            CEditEngine now;
            ASSERT_TRUE(now.resetAndLoad(nullptr, path(QStringLiteral("f.txt")), c.code));
            CEditEngine later;
            ASSERT_TRUE(later.resetAndLoad(&notify, path(QStringLiteral("f.txt")), c.code));
            ASSERT_TRUE(later.isDelayedReadRunning());
            ASSERT_TRUE(notify.waitForMerge());
            notify.runMerges();
            EXPECT_EQ(engineLines(later), engineLines(now));
            EXPECT_EQ(later.invalidByteCount(), now.invalidByteCount());
            if (later.invalidByteCount() > 0) {  // the user hears of them
                EXPECT_TRUE(notify.statusTexts().back().startsWith(QString::number(later.invalidByteCount())));
            }
            EXPECT_EQ(later.hasBom(), c.bom);
            ASSERT_TRUE(later.saveWholeFile(path(QStringLiteral("g.txt")), true));
            EXPECT_EQ(readBytes(path(QStringLiteral("g.txt"))), bytes);
        }
    }
}

// The lines that are conditional directives, by a scan of the text as it is.
std::vector<int> scannedDirectives(const CEditEngine &e)
{
    std::vector<int> lines;
    for (int l = 1; l <= e.lineCount(); ++l) {
        int len = 0;
        const QChar *t = e.getLineText(l, len);
        if (isConditionalDirective(t, len))
            lines.push_back(l);
    }
    return lines;
}

std::vector<int> indexedDirectives(const CEditEngine &e)
{
    std::vector<int> lines;
    for (const SDirectiveEntry &d : e.directiveLines())
        lines.push_back(d.line);
    return lines;
}

// Both reads put the lines in at once, in runs written by several threads:
// the directive index is the one a scan gives, a last line without line end
// stays so, and after the background read no line is marked changed (the
// first lines read before it included).
TEST_F(DelayedRead, LinesWrittenInRunsKeepTheDirectiveIndexAndMarks)
{
    struct Case {
        int lines;
        qint64 bufferUnit;
        bool finalNewline;
    };
    // 150000 lines are enough for several threads to share the records.
    const Case cases[] = {{3000, 1000, true}, {3000, 1000, false}, {150000, 64 << 10, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, final newline " << c.finalNewline);
        services.bufferUnit = c.bufferUnit;
        QString text;
        for (int i = 1; i <= c.lines; ++i) {
            // Directives at the first line, inside the first 100, at chunk
            // edges and at the last line; near misses in between.
            if (i == 1 || i == 50 || i % 997 == 0 || i == c.lines)
                text += i % 2 ? QStringLiteral("  #  ifdef X") : QStringLiteral("#endif");
            else if (i % 331 == 0)
                text += QStringLiteral("#define Y 1");
            else
                text += QStringLiteral("%1 行目 ｶﾅ").arg(i);
            if (i < c.lines || c.finalNewline)
                text += QStringLiteral("\n");
        }
        writeText(QStringLiteral("d.txt"), text, CharCodeSjis);

        CEditEngine now;
        ASSERT_TRUE(now.resetAndLoad(nullptr, path(QStringLiteral("d.txt")), CharCodeSjis));
        CEditEngine later;
        ASSERT_TRUE(later.resetAndLoad(&notify, path(QStringLiteral("d.txt")), CharCodeSjis));
        ASSERT_TRUE(later.isDelayedReadRunning());
        ASSERT_TRUE(notify.waitForMerge());
        notify.runMerges();

        const std::vector<QString> want = referenceLines(text);
        for (CEditEngine *e : {&now, &later}) {
            EXPECT_EQ(engineLines(*e), want);
            EXPECT_EQ(e->endsWithNewline(), c.finalNewline);
            EXPECT_EQ(indexedDirectives(*e), scannedDirectives(*e));
        }
        EXPECT_GE(indexedDirectives(later).size(), 4u);
        for (int l = 1; l <= later.lineCount(); ++l)
            ASSERT_FALSE(later.isLineChanged(l)) << l;
        ASSERT_TRUE(later.saveWholeFile(path(QStringLiteral("e.txt")), true));
        EXPECT_EQ(readBytes(path(QStringLiteral("e.txt"))), readBytes(path(QStringLiteral("d.txt"))));
    }
}

// Where the background read starts: at the threshold, never below it, never
// with the setting off or without a notify target (and then never again).
TEST_F(DelayedRead, Threshold)
{
    const QByteArray line("0123456789abcde\n");  // 16 bytes
    QByteArray bytes;
    while (bytes.size() < 4096)
        bytes += line;
    const struct {
        qint64 size;
        qint64 threshold;
        bool withNotify;
        bool delayed;
    } cases[] = {
        {4096, 4096, true, true},
        {4095, 4096, true, false},
        {4096, 0, true, false},
        {4096, 4096, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.threshold << " " << c.withNotify);
        services.threshold = c.threshold;
        ASSERT_TRUE(writeBytes(path(QStringLiteral("t.txt")), bytes.left(c.size)));
        CEditEngine e;
        ASSERT_TRUE(e.loadFile(c.withNotify ? &notify : nullptr, 0, path(QStringLiteral("t.txt")), 0, true));
        EXPECT_EQ(e.isDelayedReadRunning(), c.delayed);
        if (c.delayed) {
            ASSERT_TRUE(notify.waitForMerge());
            notify.runMerges();
        }
        EXPECT_EQ(e.text(), QString::fromLatin1(bytes.left(c.size)));
        if (!c.withNotify) {
            EXPECT_TRUE(e.noDelayedRead());
            ASSERT_TRUE(e.resetAndLoad(&notify, path(QStringLiteral("t.txt")), 0));
            EXPECT_FALSE(e.isDelayedReadRunning());
        }
    }
    // Without a settings manager nothing is read in the background.
    services.manager = false;
    CEditEngine e;
    ASSERT_TRUE(e.resetAndLoad(&notify, path(QStringLiteral("t.txt")), 0));
    EXPECT_FALSE(e.isDelayedReadRunning());
}

// Stopping keeps the first lines and what was converted, marks the text
// partial and read-only, tells the user, and no save writes it over the file.
TEST_F(DelayedRead, AbortLeavesAPartialReadOnlyText)
{
    const QString text = sampleText(3000, QStringLiteral("\n"));
    const QByteArray bytes = writeText(QStringLiteral("a.txt"), text, CharCodeUtf8);
    CEditEngine e;
    notify.holdUntil = &e.delayedReadAbortFlag();  // the reader waits at its first step
    ASSERT_TRUE(e.resetAndLoad(&notify, path(QStringLiteral("a.txt")), CharCodeUtf8));
    ASSERT_TRUE(e.isDelayedReadRunning());
    for (int i = 0; i < 20000 && !notify.holding; ++i)
        QThread::msleep(1);
    ASSERT_TRUE(notify.holding);
    e.abortDelayedRead();
    EXPECT_FALSE(e.isDelayedReadRunning());
    EXPECT_EQ(notify.runMerges(), 0);
    EXPECT_TRUE(notify.done.empty());
    EXPECT_GT(e.lineCount(), 100);
    EXPECT_LT(e.lineCount(), 3000);
    const std::vector<QString> want = referenceLines(text);
    const std::vector<QString> got = engineLines(e);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin()));
    EXPECT_TRUE(e.partialText());
    EXPECT_TRUE(e.readOnly());
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0], partialTextMessage());
    EXPECT_TRUE(notify.statusTexts().back().startsWith(QStringLiteral("遅延リードを中断しました。(")));

    EXPECT_FALSE(e.saveWholeFile(path(QStringLiteral("a.txt")), true));
    e.setReadOnly(false);  // even with the protection lifted by hand
    EXPECT_FALSE(e.saveWholeFile(path(QStringLiteral("a.txt")), true));
    EXPECT_EQ(readBytes(path(QStringLiteral("a.txt"))), bytes);

    // Once the user accepts the partial text, it may be saved.
    e.confirmPartialText();
    EXPECT_FALSE(e.readOnly());
    ASSERT_TRUE(e.saveWholeFile(path(QStringLiteral("part.txt")), true));
    EXPECT_TRUE(bytes.startsWith(readBytes(path(QStringLiteral("part.txt")))));

    // A reload after an abort reads the whole file again.
    notify.holdUntil = nullptr;
    ASSERT_TRUE(e.resetAndLoad(&notify, path(QStringLiteral("a.txt")), CharCodeUtf8));
    EXPECT_FALSE(e.partialText());
    ASSERT_TRUE(notify.waitForMerge());
    notify.runMerges();
    EXPECT_EQ(engineLines(e), want);
}

// The quiet stop (a view being destroyed) leaves the same partial,
// protected text but raises no box: its loop would run inside the teardown.
TEST_F(DelayedRead, QuietAbortRaisesNoBox)
{
    const QString text = sampleText(3000, QStringLiteral("\n"));
    const QByteArray bytes = writeText(QStringLiteral("a.txt"), text, CharCodeUtf8);
    CEditEngine e;
    notify.holdUntil = &e.delayedReadAbortFlag();
    ASSERT_TRUE(e.resetAndLoad(&notify, path(QStringLiteral("a.txt")), CharCodeUtf8));
    for (int i = 0; i < 20000 && !notify.holding; ++i)
        QThread::msleep(1);
    ASSERT_TRUE(notify.holding);
    e.abortDelayedReadQuietly();
    EXPECT_FALSE(e.isDelayedReadRunning());
    EXPECT_TRUE(e.partialText());
    EXPECT_TRUE(e.readOnly());
    EXPECT_TRUE(services.messages.empty());
    EXPECT_TRUE(notify.statusTexts().back().startsWith(QStringLiteral("遅延リードを中断しました。(")));
    EXPECT_FALSE(e.saveWholeFile(path(QStringLiteral("a.txt")), true));
    EXPECT_EQ(readBytes(path(QStringLiteral("a.txt"))), bytes);
}

// The program ending drops a running read at once: the first lines stay,
// partial and protected, with no box and nothing merged later.
TEST_F(DelayedRead, AbandonKeepsOnlyTheFirstLinesProtected)
{
    const QString text = sampleText(3000, QStringLiteral("\n"));
    const QByteArray bytes = writeText(QStringLiteral("a.txt"), text, CharCodeUtf8);
    CEditEngine e;
    notify.holdUntil = &e.delayedReadAbortFlag();
    ASSERT_TRUE(e.resetAndLoad(&notify, path(QStringLiteral("a.txt")), CharCodeUtf8));
    for (int i = 0; i < 20000 && !notify.holding; ++i)
        QThread::msleep(1);
    ASSERT_TRUE(notify.holding);
    e.abandonDelayedRead();
    EXPECT_FALSE(e.isDelayedReadRunning());
    EXPECT_EQ(e.lineCount(), 100);
    EXPECT_EQ(notify.runMerges(), 0);
    EXPECT_TRUE(e.partialText());
    EXPECT_TRUE(e.readOnly());
    EXPECT_TRUE(services.messages.empty());
    EXPECT_FALSE(e.saveWholeFile(path(QStringLiteral("a.txt")), true));
    EXPECT_EQ(readBytes(path(QStringLiteral("a.txt"))), bytes);
}

// A file cut short by another program while it is read: the reader stops
// before the missing bytes, and the text is partial and protected.
TEST_F(DelayedRead, FileCutShortDuringTheRead)
{
    const QString text = sampleText(3000, QStringLiteral("\n"));
    const QByteArray bytes = writeText(QStringLiteral("c.txt"), text, CharCodeUtf8);
    std::atomic<bool> release{false};
    notify.holdUntil = &release;
    CEditEngine e;
    ASSERT_TRUE(e.resetAndLoad(&notify, path(QStringLiteral("c.txt")), CharCodeUtf8));
    for (int i = 0; i < 20000 && !notify.holding; ++i)
        QThread::msleep(1);
    ASSERT_TRUE(notify.holding);
    ASSERT_TRUE(QFile::resize(path(QStringLiteral("c.txt")), bytes.size() / 3));
    release = true;
    ASSERT_TRUE(notify.waitForMerge());
    notify.runMerges();
    EXPECT_FALSE(e.isDelayedReadRunning());
    EXPECT_TRUE(e.partialText());
    EXPECT_TRUE(e.readOnly());
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0], fileShrankMessage());
    EXPECT_GT(e.lineCount(), 100);
    EXPECT_LT(e.lineCount(), 3000);
    EXPECT_TRUE(notify.done.empty());
}

// A save during the read waits for the reader and writes the whole text;
// the merge queued for later then does nothing.
TEST_F(DelayedRead, SaveDuringReadWritesTheWholeText)
{
    const QString text = sampleText(5000, QStringLiteral("\r\n"));
    const QByteArray bytes = writeText(QStringLiteral("s.txt"), text, CharCodeEucJp);
    CEditEngine e;
    ASSERT_TRUE(e.resetAndLoad(&notify, path(QStringLiteral("s.txt")), CharCodeEucJp));
    ASSERT_TRUE(e.isDelayedReadRunning());
    ASSERT_TRUE(e.saveWholeFile(path(QStringLiteral("s.txt")), true));
    EXPECT_EQ(readBytes(path(QStringLiteral("s.txt"))), bytes);
    EXPECT_EQ(e.lineCount(), 5000);
    notify.waitForMerge();
    notify.runMerges();
    EXPECT_EQ(e.lineCount(), 5000);
    EXPECT_EQ(engineLines(e), referenceLines(text));
}

// Reloading or destroying the engine during the read is safe, and a merge
// queued for an engine that is gone does nothing.
TEST_F(DelayedRead, ReloadAndDestroyDuringRead)
{
    const QString text = sampleText(4000, QStringLiteral("\n"));
    writeText(QStringLiteral("r.txt"), text, CharCodeUtf8);
    const std::vector<QString> want = referenceLines(text);
    {
        CEditEngine e;
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(e.resetAndLoad(&notify, path(QStringLiteral("r.txt")), CharCodeUtf8));
        // Earlier reads handed over merges for texts that were replaced.
        ASSERT_TRUE(notify.waitForMerge());
        for (int i = 0; i < 200 && e.isDelayedReadRunning(); ++i) {
            notify.runMerges();
            QThread::msleep(5);
        }
        EXPECT_FALSE(e.isDelayedReadRunning());
        EXPECT_EQ(engineLines(e), want);
    }
    for (int i = 0; i < 5; ++i) {
        auto e = std::make_unique<CEditEngine>();
        ASSERT_TRUE(e->resetAndLoad(&notify, path(QStringLiteral("r.txt")), CharCodeUtf8));
        if (i % 2)
            QThread::msleep(2);
        e.reset();
    }
    QThread::msleep(20);
    notify.runMerges();  // merges for destroyed engines: nothing happens
    EXPECT_EQ(notify.done.size(), 1u);
}

// The lines of a text in memory read in the background come from a copy,
// so the caller may free its bytes at once.
TEST_F(DelayedRead, FromMemoryTheReaderKeepsItsOwnCopy)
{
    const QString text = sampleText(2000, QStringLiteral("\n"));
    QByteArray *bytes = new QByteArray(encodeText(text, CharCodeUtf8).bytes);
    CEditEngine e;
    ASSERT_TRUE(e.loadFromMemory(&notify, 0, bytes->constData(), bytes->size(), CharCodeUtf8, true, nullptr));
    ASSERT_TRUE(e.isDelayedReadRunning());
    bytes->fill('X');
    delete bytes;
    ASSERT_TRUE(notify.waitForMerge());
    notify.runMerges();
    EXPECT_EQ(engineLines(e), referenceLines(text));
}

// The queued notify target: status texts and the merge reach the thread of
// the context object through its event loop, as in the application.
TEST_F(DelayedRead, QueuedNotifyOnAnEventLoop)
{
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QObject frame;
    std::vector<QString> texts;
    std::vector<CEditEngine *> done;
    CQueuedDelayedReadNotify queued(
        &frame, [&](const QString &t) { texts.push_back(t); }, [&](CEditEngine *e) { done.push_back(e); });
    const QString text = sampleText(3000, QStringLiteral("\n"));
    writeText(QStringLiteral("q.txt"), text, CharCodeUtf8);
    CEditEngine e;
    ASSERT_TRUE(e.resetAndLoad(&queued, path(QStringLiteral("q.txt")), CharCodeUtf8));
    EXPECT_EQ(e.lineCount(), 100);
    for (int i = 0; i < 20000 && e.isDelayedReadRunning(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(e.isDelayedReadRunning());
    EXPECT_EQ(engineLines(e), referenceLines(text));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], &e);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), QStringLiteral("遅延リード実行中..."));
    EXPECT_TRUE(texts.back().startsWith(QStringLiteral("遅延リード終了しました。(")));
}

}  // namespace
