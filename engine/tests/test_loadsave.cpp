// Loading files read at once and saving documents: every code, newline and
// byte-order mark round-trips to the same bytes, invalid bytes survive,
// save-time rules go through undo, failed writes leave the file alone.

#include "test_loadsave_support.h"

#include "engine/loadstate.h"

#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

using namespace loadsave_test;

namespace {

struct SCodeCase {
    int code;
    bool bom;
};

const SCodeCase kCodeCases[] = {
    {CharCodeSjis, false},
    {CharCodeEucJp, false},
    {CharCodeJis, false},
    {CharCodeUtf16Le, false},
    {CharCodeUtf16Le, true},
    {CharCodeUtf16Be, false},
    {CharCodeUtf16Be, true},
    {CharCodeUtf8, false},
    {CharCodeUtf8, true},
};

const struct {
    quint8 code;
    const char *text;
} kNewlines[] = {{NewlineCrLf, "\r\n"}, {NewlineLf, "\n"}, {NewlineCr, "\r"}};

class LoadSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        services.bufferUnit = 1 << 20;
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    CFakeServices services;
    SServicesGuard guard{&services};
};

// Each code, newline and mark: the lines come back split as written, the
// codes are recorded, and saving writes the very same bytes. Small chunks
// make every file cross several chunk boundaries.
TEST_F(LoadSave, RoundTripEveryCodeNewlineAndMark)
{
    for (qint64 unit : {qint64(1) << 20, qint64(97)}) {
        services.bufferUnit = unit;
        for (const SCodeCase &c : kCodeCases) {
            for (const auto &nl : kNewlines) {
                for (bool finalNewline : {true, false}) {
                    SCOPED_TRACE(testing::Message() << "code " << c.code << " bom " << c.bom << " nl " << int(nl.code)
                                                    << " final " << finalNewline << " unit " << unit);
                    const QString text = sampleText(40, QString::fromLatin1(nl.text), finalNewline);
                    const SEncodeResult enc = encodeText(text, c.code, c.bom);
                    ASSERT_EQ(enc.unmappableCount, 0);
                    const QString src = path(QStringLiteral("src.txt"));
                    ASSERT_TRUE(writeBytes(src, enc.bytes));

                    CEditEngine e;
                    ASSERT_TRUE(e.resetAndLoad(nullptr, src, c.code));
                    EXPECT_EQ(e.charCode(), c.code);
                    EXPECT_EQ(e.hasBom(), c.bom);
                    EXPECT_EQ(e.newlineCode(), nl.code);
                    EXPECT_EQ(engineLines(e), referenceLines(text));
                    EXPECT_EQ(e.invalidByteCount(), 0);

                    const QString out = path(QStringLiteral("out.txt"));
                    ASSERT_TRUE(e.saveWholeFile(out, true)) << e.lastSaveError().toStdString();
                    EXPECT_EQ(readBytes(out), enc.bytes);
                    EXPECT_FALSE(e.isModified());
                }
            }
        }
    }
}

// Detection picks the code and the mark when none is given.
TEST_F(LoadSave, DetectsCodeAndMark)
{
    const QString text = sampleText(30, QStringLiteral("\r\n"));
    for (const SCodeCase &c : {SCodeCase{CharCodeSjis, false},
                               SCodeCase{CharCodeEucJp, false},
                               SCodeCase{CharCodeJis, false},
                               SCodeCase{CharCodeUtf8, false},
                               SCodeCase{CharCodeUtf8, true},
                               SCodeCase{CharCodeUtf16Le, true},
                               SCodeCase{CharCodeUtf16Be, true}}) {
        SCOPED_TRACE(c.code);
        const SEncodeResult enc = encodeText(text, c.code, c.bom);
        ASSERT_TRUE(writeBytes(path(QStringLiteral("d.txt")), enc.bytes));
        CEditEngine e;
        ASSERT_TRUE(e.resetAndLoad(nullptr, path(QStringLiteral("d.txt")), CharCodeAuto));
        EXPECT_EQ(e.charCode(), c.code);
        EXPECT_EQ(e.hasBom(), c.bom);
        // The mark never shows in the first line.
        EXPECT_EQ(e.lineString(1), referenceLines(text).front());
    }
}

// One splitter: CR, LF and CR LF each end a line, in one file, across chunks.
TEST_F(LoadSave, MixedNewlinesEachEndALine)
{
    const QByteArray bytes("a\rb\nc\r\nd\r\r\ne\n\rf");
    for (qint64 unit : {qint64(1) << 20, qint64(2), qint64(3)}) {
        services.bufferUnit = unit;
        ASSERT_TRUE(writeBytes(path(QStringLiteral("m.txt")), bytes));
        CEditEngine e;
        ASSERT_TRUE(e.resetAndLoad(nullptr, path(QStringLiteral("m.txt")), CharCodeSjis));
        const std::vector<QString> want{QStringLiteral("a\r"),
                                        QStringLiteral("b\n"),
                                        QStringLiteral("c\r\n"),
                                        QStringLiteral("d\r"),
                                        QStringLiteral("\r\n"),
                                        QStringLiteral("e\n"),
                                        QStringLiteral("\r"),
                                        QStringLiteral("f")};
        EXPECT_EQ(engineLines(e), want) << unit;
        ASSERT_TRUE(e.saveWholeFile(path(QStringLiteral("m2.txt")), true));
        EXPECT_EQ(readBytes(path(QStringLiteral("m2.txt"))), bytes);
    }
}

// A text of one conversion unit or less that is still large is converted
// in several pieces side by side: lines of Japanese and mixed newlines come
// back as written, in every code that reads bytes, and save to the same bytes.
TEST_F(LoadSave, ALargeTextOfOneUnitComesBackWhole)
{
    services.bufferUnit = qint64(4) << 20;
    QString text;
    std::vector<QString> want;
    for (int i = 0; text.size() < 700000; ++i) {
        const QString line = QStringLiteral("%1 日本語の行 alpha ｶﾅ %2").arg(i).arg(QString(i % 37, u'x'))
                             + (i % 3 == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
        text += line;
        want.push_back(line);
    }
    for (const int code : {CharCodeUtf8, CharCodeSjis, CharCodeEucJp, CharCodeJis, CharCodeUtf16Le, CharCodeUtf16Be}) {
        CTextEncoder encoder(code);
        QByteArray bytes;
        encoder.encode(text, bytes);
        encoder.finish(bytes);
        ASSERT_GT(bytes.size(), 768 << 10) << code;
        ASSERT_TRUE(writeBytes(path(QStringLiteral("big.txt")), bytes));
        CEditEngine e;
        ASSERT_TRUE(e.resetAndLoad(nullptr, path(QStringLiteral("big.txt")), code));
        EXPECT_EQ(e.charCode(), code);
        EXPECT_GT(loadState(e).chunkBuffers.size(), size_t(1)) << code;
        EXPECT_TRUE(engineLines(e) == want) << code << ": " << e.lineCount() << " lines of " << want.size();
        ASSERT_TRUE(e.saveWholeFile(path(QStringLiteral("big2.txt")), true));
        EXPECT_TRUE(readBytes(path(QStringLiteral("big2.txt"))) == bytes) << code;
    }
}

// Bytes that are not valid in the file's code are kept and written back
// unchanged; the user hears how many there were.
TEST_F(LoadSave, InvalidBytesSurviveARoundTrip)
{
    const struct {
        int code;
        QByteArray bytes;
    } cases[] = {
        {CharCodeSjis, QByteArray("ok \x82\xa0 bad \xff\x80 end\r\nlead\x81\r\n", 25)},
        {CharCodeUtf8, QByteArray("\xe3\x81\x82 \xc3\x28 \xff\n\xed\xa0\x80x\n", 14)},
        {CharCodeEucJp, QByteArray("\xa4\xa2 \xff\xfe\n", 6)},
        {CharCodeUtf16Le,
         QByteArray("a\0\x00\xd8"
                    "b\0\n\0",
                    8)},
        {CharCodeUtf16Be, QByteArray("\0a\xdc\x00\0\n\0", 7)},
        {CharCodeJis, QByteArray("a\xff\x1b$B\x24\x22\x1b(Bb\x80\n", 14)},
    };
    for (qint64 unit : {qint64(1) << 20, qint64(5)}) {
        services.bufferUnit = unit;
        for (const auto &c : cases) {
            SCOPED_TRACE(c.code);
            const qint64 invalid = decodeText(c.bytes, c.code).invalidCount;
            ASSERT_GT(invalid, 0);
            services.statusTexts.clear();
            ASSERT_TRUE(writeBytes(path(QStringLiteral("i.txt")), c.bytes));
            CEditEngine e;
            ASSERT_TRUE(e.resetAndLoad(nullptr, path(QStringLiteral("i.txt")), c.code));
            EXPECT_EQ(e.invalidByteCount(), invalid);
            // The count of invalid bytes is told (a hint that the file looks
            // binary may follow it).
            const QString told = QString::number(invalid) + QStringLiteral(" バイト");
            EXPECT_TRUE(std::any_of(services.statusTexts.begin(), services.statusTexts.end(), [&](const QString &t) {
                return t.startsWith(told);
            })) << services.statusTexts.back().toStdString();
            ASSERT_TRUE(e.saveWholeFile(path(QStringLiteral("i2.txt")), true)) << e.lastSaveError().toStdString();
            EXPECT_EQ(readBytes(path(QStringLiteral("i2.txt"))), c.bytes);
        }
    }
}

// Characters the target code cannot hold stop the save with a count,
// unless the caller agrees; the target is not touched before that.
TEST_F(LoadSave, UnmappableCharactersAreReportedNotSilentlyReplaced)
{
    const QString target = path(QStringLiteral("u.txt"));
    ASSERT_TRUE(writeBytes(target, QByteArray("old contents\n")));
    const QString text = QStringLiteral("漢字 😀 and ✓\n");
    CEditEngine e(text.constData(), int(text.size()));
    e.setCharCode(CharCodeSjis);
    e.setHasBom(false);

    EXPECT_FALSE(e.saveWholeFile(target, true));
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0], QStringLiteral("2 文字は Shift_JIS で保存できません。"));
    EXPECT_EQ(e.lastSaveError(), services.messages[0]);
    EXPECT_EQ(readBytes(target), QByteArray("old contents\n"));

    // The callback is asked; refusing keeps the file, agreeing writes it.
    qint64 asked = -1;
    SSaveOptions refuse;
    refuse.confirmUnmappable = [&](qint64 n, const QString &) {
        asked = n;
        return false;
    };
    EXPECT_FALSE(e.saveWholeFile(target, true, QString(), &refuse));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(readBytes(target), QByteArray("old contents\n"));
    EXPECT_EQ(services.messages.size(), 1u);  // the caller showed it

    SSaveOptions allow;
    allow.allowUnmappable = true;
    ASSERT_TRUE(e.saveWholeFile(target, true, QString(), &allow));
    EXPECT_EQ(decodeText(readBytes(target), CharCodeSjis).text, QStringLiteral("漢字 ? and ?\n"));

    // Kept bytes of a Shift_JIS file cannot go into UTF-8 unnoticed.
    ASSERT_TRUE(writeBytes(path(QStringLiteral("k.txt")), QByteArray("a\xff\n")));
    CEditEngine k;
    ASSERT_TRUE(k.resetAndLoad(nullptr, path(QStringLiteral("k.txt")), CharCodeSjis));
    k.setCharCode(CharCodeUtf8);
    EXPECT_FALSE(k.saveWholeFile(path(QStringLiteral("k8.txt")), true));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("k8.txt"))));
}

// JIS lines end their two-byte run before the newline; UTF-16 marks.
TEST_F(LoadSave, SaveLayoutPerCode)
{
    const QString text = QStringLiteral("あa\r\nあ\r\n");
    CEditEngine e(text.constData(), int(text.size()));
    e.setCharCode(CharCodeJis);
    e.setHasBom(false);
    ASSERT_TRUE(e.saveWholeFile(path(QStringLiteral("j.txt")), true));
    EXPECT_EQ(readBytes(path(QStringLiteral("j.txt"))),
              QByteArray("\x1b$B\x24\x22\x1b(Ba\r\n\x1b$B\x24\x22\x1b(B\r\n"));

    e.setCharCode(CharCodeUtf16Le);
    e.setHasBom(true);
    ASSERT_TRUE(e.saveWholeFile(path(QStringLiteral("w.txt")), true));
    EXPECT_TRUE(readBytes(path(QStringLiteral("w.txt"))).startsWith(QByteArray("\xff\xfe\x42\x30", 4)));
    e.setHasBom(false);
    ASSERT_TRUE(e.saveWholeFile(path(QStringLiteral("w.txt")), true));
    EXPECT_TRUE(readBytes(path(QStringLiteral("w.txt"))).startsWith(QByteArray("\x42\x30", 2)));
}

TEST_F(LoadSave, EmptyFile)
{
    ASSERT_TRUE(writeBytes(path(QStringLiteral("e.txt")), QByteArray()));
    CEditEngine e;
    e.setCharCode(CharCodeUtf8);
    e.setHasBom(true);
    ASSERT_TRUE(e.resetAndLoad(nullptr, path(QStringLiteral("e.txt")), CharCodeAuto));
    EXPECT_EQ(e.lineCount(), 0);
    EXPECT_EQ(e.charCode(), CharCodeUnknown);
    EXPECT_FALSE(e.hasBom());
    EXPECT_TRUE(e.hasFileTime());
    // Typed text of an unsettled code is saved in the default code, not raw UTF-16.
    STextPos p(1, 0);
    ASSERT_TRUE(e.insertText(p, QStringLiteral("あ\n")));
    ASSERT_TRUE(e.saveWholeFile(path(QStringLiteral("e.txt")), true));
    EXPECT_EQ(readBytes(path(QStringLiteral("e.txt"))), QByteArray("\xe3\x81\x82\n"));
}

// A folder and a file that opens but refuses to be read give the system's
// reason instead of an empty text.
TEST_F(LoadSave, UnreadableFilesSayWhy)
{
    for (const QString &p : {dir.path(), QStringLiteral("/proc/self/mem")}) {
        services.messages.clear();
        CEditEngine e;
        EXPECT_FALSE(e.resetAndLoad(nullptr, p, CharCodeAuto)) << p.toStdString();
        ASSERT_EQ(services.messages.size(), 1u) << p.toStdString();
        // A folder is refused before reading; the other fails in the read.
        const QString why = p == dir.path() ? p + QStringLiteral(" は通常のファイルではないため開けません。")
                                            : QStringLiteral("ファイルを読み込めませんでした: ") + p;
        EXPECT_TRUE(services.messages[0].startsWith(why)) << services.messages[0].toStdString();
    }
}

TEST_F(LoadSave, SavesALineRange)
{
    const QString text = QStringLiteral("1\n2\n3\n4\n5\n");
    CEditEngine e(text.constData(), int(text.size()));
    e.setCharCode(CharCodeUtf8);
    e.setHasBom(false);
    ASSERT_TRUE(e.saveFile(2, 4, path(QStringLiteral("r.txt")), false));
    EXPECT_EQ(readBytes(path(QStringLiteral("r.txt"))), QByteArray("2\n3\n"));
    const std::pair<int, int> bad[] = {{0, 3}, {3, 3}, {4, 2}, {1, 7}};
    for (auto [first, end] : bad)
        EXPECT_FALSE(e.saveFile(first, end, path(QStringLiteral("r.txt")), false)) << first << "," << end;
    EXPECT_TRUE(e.saveFile(1, 6, path(QStringLiteral("r.txt")), false));
    EXPECT_EQ(readBytes(path(QStringLiteral("r.txt"))), QByteArray("1\n2\n3\n4\n5\n"));
}

// Trailing blanks and a changed newline code are fixed at save time through
// the change API, as one undo step that later steps stay consistent with.
TEST_F(LoadSave, SaveTimeRulesAreOneUndoStep)
{
    services.typeBools[QStringLiteral("delTailSpaces")] = true;
    services.globalBools[QStringLiteral("updateNewlineInBuffer")] = true;
    const QString text = QStringLiteral("a  \r\nb\t\r\nc\r\nd \t");
    CEditEngine e(text.constData(), int(text.size()));
    e.setCharCode(CharCodeUtf8);
    e.setHasBom(false);
    e.setNewlineCode(NewlineLf);
    e.setNewlinesChanged(true);
    STextPos p(3, 1);
    ASSERT_TRUE(e.insertText(p, QStringLiteral("X")));  // an edit before the save

    ASSERT_TRUE(e.saveWholeFile(path(QStringLiteral("t.txt")), true));
    EXPECT_TRUE(e.trailingBlanksRemoved());
    EXPECT_FALSE(e.newlinesChanged());
    EXPECT_EQ(readBytes(path(QStringLiteral("t.txt"))), QByteArray("a\nb\ncX\nd"));
    EXPECT_EQ(e.text(), QStringLiteral("a\nb\ncX\nd"));
    EXPECT_FALSE(e.isModified());

    STextPos cur, from, to;
    ASSERT_TRUE(e.undo(cur, from, to));  // the save-time rules, at once
    EXPECT_EQ(e.text(), QStringLiteral("a  \r\nb\t\r\ncX\r\nd \t"));
    EXPECT_TRUE(e.isModified());
    ASSERT_TRUE(e.undo(cur, from, to));  // the edit before them
    EXPECT_EQ(e.text(), text);
    ASSERT_TRUE(e.redo(cur, from, to));
    ASSERT_TRUE(e.redo(cur, from, to));
    EXPECT_EQ(e.text(), QStringLiteral("a\nb\ncX\nd"));
    EXPECT_FALSE(e.isModified());  // back at the save point

    // With the setting off the newlines stay in the text and the file.
    services.globalBools[QStringLiteral("updateNewlineInBuffer")] = false;
    services.typeBools.clear();
    const QString crlf = QStringLiteral("x \r\ny\r\n");
    CEditEngine f(crlf.constData(), int(crlf.size()));
    f.setCharCode(CharCodeUtf8);
    f.setHasBom(false);
    f.setNewlineCode(NewlineLf);
    f.setNewlinesChanged(true);
    ASSERT_TRUE(f.saveWholeFile(path(QStringLiteral("t2.txt")), true));
    EXPECT_EQ(readBytes(path(QStringLiteral("t2.txt"))), QByteArray("x \r\ny\r\n"));
    EXPECT_TRUE(f.newlinesChanged());
    EXPECT_FALSE(f.canUndo());
}

// The generation-backup hook follows "diffLogUpdate" and "diffLogExt".
TEST_F(LoadSave, GenerationBackupHook)
{
    services.diffLogPath = path(QStringLiteral("log.dlg"));
    services.globalStrings[QStringLiteral("diffLogExt")] = QStringLiteral("dlg");
    int calls = 0, finishedSaved = 0;
    QString lastComment;
    setGenerationBackupWriter([&](CEditEngine &,
                                  const QString &log,
                                  int first,
                                  int last,
                                  const QString &,
                                  const QDateTime &,
                                  const QString &comment) {
        ++calls;
        lastComment = comment;
        EXPECT_EQ(log, services.diffLogPath);
        EXPECT_EQ(first, 1);
        EXPECT_EQ(last, 2);
        return GenerationBackupFinish([&](bool saved) { finishedSaved += saved ? 1 : 0; });
    });
    const QString text = QStringLiteral("a\nb\n");
    CEditEngine e(text.constData(), int(text.size()));
    e.setCharCode(CharCodeUtf8);
    e.setHasBom(false);
    const struct {
        int update;
        const char *file;
        const char *comment;
        int calls;
    } cases[] = {
        {1, "a.txt", "", 1},
        {2, "a.txt", "", 0},
        {2, "a.txt", "why", 1},
        {0, "a.txt", "why", 0},
        {1, "a.DLG", "", 0},
    };
    for (const auto &c : cases) {
        calls = 0;
        services.typeEnums[QStringLiteral("diffLogUpdate")] = c.update;
        ASSERT_TRUE(e.saveWholeFile(path(QString::fromLatin1(c.file)), true, QString::fromLatin1(c.comment)));
        EXPECT_EQ(calls, c.calls) << c.update << " " << c.file << " " << c.comment;
    }
    EXPECT_EQ(lastComment, QStringLiteral("why"));
    EXPECT_EQ(finishedSaved, 2);
    e.setBackupAllowed(false);
    calls = 0;
    services.typeEnums[QStringLiteral("diffLogUpdate")] = 1;
    ASSERT_TRUE(e.saveWholeFile(path(QStringLiteral("a.txt")), true));
    EXPECT_EQ(calls, 0);
    setGenerationBackupWriter(nullptr);
}

// A writer that fails part way, or at the final rename.
class CFailingWriter : public ISaveFileWriter {
public:
    CFailingWriter(qint64 failAfter, bool failCommit) : m_failAfter(failAfter), m_failCommit(failCommit) {}
    bool open(const QString &path) override { return m_real->open(path); }
    bool write(const char *data, qint64 size) override
    {
        if (m_written + size > m_failAfter)
            return false;
        m_written += size;
        return m_real->write(data, size);
    }
    bool commit() override
    {
        if (m_failCommit) {
            m_real->cancel();
            return false;
        }
        return m_real->commit();
    }
    void cancel() override { m_real->cancel(); }
    QString errorString() const override { return QStringLiteral("injected"); }

private:
    std::unique_ptr<ISaveFileWriter> m_real = [] {
        setSaveFileWriterFactory(nullptr);
        return makeSaveFileWriter();
    }();
    qint64 m_failAfter;
    bool m_failCommit;
    qint64 m_written = 0;
};

// A failed write leaves the original file, the modified state and the save
// point as they were, and says why; no temporary file stays behind.
TEST_F(LoadSave, WriteFailureLosesNothing)
{
    const QString target = path(QStringLiteral("f.txt"));
    const QByteArray original("original text\n");
    for (bool failCommit : {false, true}) {
        ASSERT_TRUE(writeBytes(target, original));
        QString big;
        for (int i = 0; i < 100000; ++i)
            big += QStringLiteral("line %1\n").arg(i);
        CEditEngine e(big.constData(), int(big.size()));
        e.setCharCode(CharCodeUtf8);
        e.setHasBom(false);
        STextPos p(1, 0);
        ASSERT_TRUE(e.insertText(p, QStringLiteral("x")));
        const qint64 failAfter = failCommit ? (qint64(1) << 40) : 1000;
        setSaveFileWriterFactory([=] { return std::make_unique<CFailingWriter>(failAfter, failCommit); });
        EXPECT_FALSE(e.saveWholeFile(target, true));
        setSaveFileWriterFactory(nullptr);
        EXPECT_FALSE(e.lastSaveError().isEmpty());
        EXPECT_EQ(readBytes(target), original);
        EXPECT_TRUE(e.isModified());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("f.txt")});
        // The next save works.
        ASSERT_TRUE(e.saveWholeFile(target, true));
        EXPECT_EQ(readBytes(target).size(), big.size() + 1);
        EXPECT_FALSE(e.isModified());
    }
}

// The save writes and prepares its backup on threads of its own while the
// calling thread turns the pump; the backup still sees the file's old bytes,
// its finishing step (which goes to the disk) runs off the calling thread
// after the file is in place, and the file holds exactly
// the text (loaded and edited lines alike). A failed write reports as
// before and drops the backup.
TEST_F(LoadSave, SaveRunsBesideThePumpAndWritesTheSameBytes)
{
    const QString target = path(QStringLiteral("big.txt"));
    services.diffLogPath = path(QStringLiteral("big.dlg"));
    QString text;
    for (int i = 0; i < 60000; ++i)
        text += QStringLiteral("行 %1 alpha\n").arg(i);
    const QByteArray old("old bytes\n");
    const Qt::HANDLE caller = QThread::currentThreadId();
    for (bool failWrite : {false, true}) {
        SCOPED_TRACE(failWrite ? "failing write" : "write");
        ASSERT_TRUE(writeBytes(target, old));
        CEditEngine e(text.constData(), int(text.size()));
        e.setCharCode(CharCodeUtf8);
        e.setHasBom(false);
        for (int line : {1, 30000, 60000}) {
            STextPos p(line, 0);
            ASSERT_TRUE(e.insertText(p, QStringLiteral("編集")));
        }
        QByteArray expected;
        for (int l = 1; l <= e.lineCount(); ++l)
            expected += e.lineString(l).toUtf8();
        std::atomic<int> pumps{0};
        std::atomic<bool> pumpOffThread{false};
        setSaveWaitPump([&] {
            ++pumps;
            if (QThread::currentThreadId() != caller)
                pumpOffThread = true;
        });
        Qt::HANDLE backupThread = caller, finishThread = nullptr;
        QByteArray seenByBackup;
        int finishedWith = -1;
        setGenerationBackupWriter(
            [&](CEditEngine &, const QString &, int, int, const QString &docPath, const QDateTime &, const QString &) {
                backupThread = QThread::currentThreadId();
                // Long enough for the pump to turn.
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                seenByBackup = readBytes(docPath);
                return GenerationBackupFinish([&](bool saved) {
                    finishThread = QThread::currentThreadId();
                    finishedWith = saved ? 1 : 0;
                });
            });
        if (failWrite)
            setSaveFileWriterFactory([] { return std::make_unique<CFailingWriter>(1000, false); });
        EXPECT_EQ(e.saveWholeFile(target, true), !failWrite);
        setSaveFileWriterFactory(nullptr);
        setGenerationBackupWriter(nullptr);
        setSaveWaitPump(nullptr);
        EXPECT_GT(pumps.load(), 0);
        EXPECT_FALSE(pumpOffThread.load());
        EXPECT_NE(backupThread, caller);
        EXPECT_NE(finishThread, nullptr);
        EXPECT_NE(finishThread, caller);
        EXPECT_EQ(seenByBackup, old);
        EXPECT_EQ(finishedWith, failWrite ? 0 : 1);
        EXPECT_EQ(readBytes(target), failWrite ? old : expected);
        EXPECT_EQ(e.lastSaveError().isEmpty(), !failWrite);
        EXPECT_EQ(e.isModified(), failWrite);
    }
}

// Saving keeps the file's permissions and replaces it as a whole; a
// read-only document refuses, and so does a folder that cannot be written.
TEST_F(LoadSave, SaveKeepsPermissionsAndRefusesReadOnly)
{
    const QString target = path(QStringLiteral("p.txt"));
    ASSERT_TRUE(writeBytes(target, QByteArray("a\n")));
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ExeOwner;
    ASSERT_TRUE(QFile::setPermissions(target, mode));
    CEditEngine e;
    ASSERT_TRUE(e.resetAndLoad(nullptr, target, CharCodeUtf8));
    STextPos p(1, 0);
    ASSERT_TRUE(e.insertText(p, QStringLiteral("b")));
    ASSERT_TRUE(e.saveWholeFile(target, true));
    EXPECT_EQ(readBytes(target), QByteArray("ba\n"));
    // Owner, group and other bits (the "user" bits describe the caller).
    EXPECT_EQ(QFile::permissions(target) & 0x7077, mode & 0x7077);

    // Through a symbolic link the file it names is replaced; the link stays.
    const QString link = path(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(e.saveWholeFile(link, true));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(target), QByteArray("ba\n"));

    e.setReadOnly(true);
    EXPECT_FALSE(e.saveWholeFile(target, true));
    e.setReadOnly(false);
    EXPECT_FALSE(e.saveWholeFile(path(QStringLiteral("no/such/folder/x.txt")), true));
    EXPECT_FALSE(e.lastSaveError().isEmpty());
    EXPECT_FALSE(e.saveWholeFile(QStringLiteral("http://example.invalid/x.txt"), true));
}

// With "lockOpenedFile" the file stays open after loading and after a save;
// a file another program holds locked is refused with a message.
TEST_F(LoadSave, LockedFiles)
{
    const QString target = path(QStringLiteral("l.txt"));
    ASSERT_TRUE(writeBytes(target, QByteArray("one\ntwo\n")));
    services.globalBools[QStringLiteral("lockOpenedFile")] = true;
    CEditEngine e;
    ASSERT_TRUE(e.resetAndLoad(nullptr, target, CharCodeAuto));
    ASSERT_TRUE(e.holdsOpenFile());
    ASSERT_TRUE(e.saveWholeFile(target, true));
    ASSERT_TRUE(e.holdsOpenFile());
    // A reload uses the kept handle.
    ASSERT_TRUE(e.resetAndLoad(nullptr, target, CharCodeAuto));
    EXPECT_EQ(e.lineCount(), 2);

    services.globalBools[QStringLiteral("lockOpenedFile")] = false;
    // e holds a shared lock on its file; another program locks a second one.
    const QString other = path(QStringLiteral("l2.txt"));
    ASSERT_TRUE(writeBytes(other, QByteArray("x\n")));
    const int fd = ::open(other.toLocal8Bit().constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    CEditEngine f;
    EXPECT_FALSE(f.loadFile(nullptr, 0, other, CharCodeAuto, true));
    ASSERT_FALSE(services.messages.empty());
    EXPECT_EQ(services.messages.back(), QStringLiteral("ファイルはロックされています。"));
    ::close(fd);
    EXPECT_TRUE(f.loadFile(nullptr, 0, other, CharCodeAuto, true));
}

// Loading into the middle of a text keeps the earlier lines' buffers.
TEST_F(LoadSave, InsertsAFileAfterALine)
{
    ASSERT_TRUE(writeBytes(path(QStringLiteral("a.txt")), QByteArray("a1\na2\n")));
    ASSERT_TRUE(writeBytes(path(QStringLiteral("b.txt")), QByteArray("b1\nb2\n")));
    CEditEngine e;
    ASSERT_TRUE(e.resetAndLoad(nullptr, path(QStringLiteral("a.txt")), CharCodeUtf8));
    ASSERT_TRUE(e.loadFile(nullptr, 1, path(QStringLiteral("b.txt")), CharCodeUtf8, false));
    EXPECT_EQ(e.text(), QStringLiteral("a1\nb1\nb2\na2\n"));
    EXPECT_FALSE(e.loadFile(nullptr, 9, path(QStringLiteral("b.txt")), CharCodeUtf8, false));
    EXPECT_FALSE(e.loadFile(nullptr, 0, path(QStringLiteral("missing.txt")), CharCodeUtf8, false));
    EXPECT_EQ(e.text(), QStringLiteral("a1\nb1\nb2\na2\n"));
}

// A text without a line end in its first 64 KB gets the default LF; the read-only
// state is read again from the file on request.
TEST_F(LoadSave, NewlineDefaultAndReadOnlyRefresh)
{
    QByteArray bytes(70000, 'a');
    bytes += "\nb\n";
    ASSERT_TRUE(writeBytes(path(QStringLiteral("n.txt")), bytes));
    CEditEngine e;
    ASSERT_TRUE(e.resetAndLoad(nullptr, path(QStringLiteral("n.txt")), CharCodeSjis));
    EXPECT_EQ(e.newlineCode(), NewlineLf);
    EXPECT_EQ(e.lineCount(), 2);

    EXPECT_FALSE(e.refreshReadOnlyFromFile(path(QStringLiteral("missing.txt"))));
    e.setReadOnly(true);
    EXPECT_TRUE(e.refreshReadOnlyFromFile(path(QStringLiteral("n.txt"))));
    EXPECT_EQ(e.readOnly(), !QFileInfo(path(QStringLiteral("n.txt"))).isWritable());
    e.setReadOnlyForced(true);
    EXPECT_TRUE(e.refreshReadOnlyFromFile(path(QStringLiteral("missing.txt"))));
}

}  // namespace

// A JIS file saved without edits comes back byte for byte: ESC $ @ runs,
// ESC ( J runs, empty runs and 8-bit bytes inside a kanji run stay as read.
// An edit writes the default escapes again.
TEST_F(LoadSave, JisSavedWithoutEditsWritesBackWhatItRead)
{
    const QByteArray inputs[] = {
        QByteArray("a \x1B$@4A;z\x1B(B b\n"),
        QByteArray("yen \x1B(J\\ ~\x1B(B ascii \\\n"),
        QByteArray("x\x1B$B\x1B(By\n"),
        QByteArray("k \x1B$B4A\xB1;z\x1B(B\n"),
    };
    for (const QByteArray &in : inputs) {
        SCOPED_TRACE(in.toHex().toStdString());
        const QString src = path(QStringLiteral("jis.txt")), out = path(QStringLiteral("jis-out.txt"));
        ASSERT_TRUE(writeBytes(src, in));
        CEditEngine e;
        ASSERT_TRUE(e.resetAndLoad(nullptr, src, CharCodeJis));
        SSaveOptions allow;
        allow.allowUnmappable = true;
        ASSERT_TRUE(e.saveWholeFile(out, true, QString(), &allow)) << e.lastSaveError().toStdString();
        EXPECT_EQ(readBytes(out).toHex().toStdString(), in.toHex().toStdString());
        // Edited, the text is written in the encoder's own escapes and reads
        // back as the edited text.
        STextPos at(1, 0);
        ASSERT_TRUE(e.insertText(at, QStringLiteral("漢")));
        ASSERT_TRUE(e.saveWholeFile(out, true, QString(), &allow));
        EXPECT_EQ(decodeText(readBytes(out), CharCodeJis).text, e.text());
    }
}

// Typed characters of the NEC row 13 are asked about on an EUC-JP save as
// unmappable ones are, and what is written holds none of those rows.
TEST_F(LoadSave, TypedNecRow13CharactersAreAskedAboutInEucJp)
{
    const QString text = QStringLiteral("番号 ① と ② です\n");
    CEditEngine e(text.constData(), int(text.size()));
    e.setCharCode(CharCodeEucJp);
    e.setHasBom(false);
    const QString target = path(QStringLiteral("euc.txt"));
    qint64 asked = -1;
    SSaveOptions ask;
    ask.confirmUnmappable = [&](qint64 n, const QString &) {
        asked = n;
        return true;
    };
    ASSERT_TRUE(e.saveWholeFile(target, true, QString(), &ask));
    EXPECT_EQ(asked, 2);
    const QByteArray bytes = readBytes(target);
    EXPECT_FALSE(bytes.contains('\xAD'));
    EXPECT_EQ(decodeText(bytes, CharCodeEucJp).text, QStringLiteral("番号 ? と ? です\n"));

    // Read from a file in that form, they are written back without asking.
    ASSERT_TRUE(writeBytes(target, QByteArray("\xAD\xA1\n")));
    CEditEngine r;
    ASSERT_TRUE(r.resetAndLoad(nullptr, target, CharCodeEucJp));
    asked = -1;
    ASSERT_TRUE(r.saveWholeFile(target, true, QString(), &ask));
    EXPECT_EQ(asked, -1);
    EXPECT_EQ(readBytes(target), QByteArray("\xAD\xA1\n"));
}
