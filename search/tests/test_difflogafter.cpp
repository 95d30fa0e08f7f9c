// Generation backups written after their saves, on the backup thread: the
// log must come out byte for byte as a backup written before the save makes
// it, whatever the code, the line ends, the number of saves, edits made
// while a backup waits, or the document closing meanwhile; the save itself
// is on disk before its backup runs; a failed save leaves the file and the
// log alone; files kept aside never stay behind.

#include "search/difflog.h"

#include "engine/editengine.h"
#include "engine/fileload.h"
#include "engine/keypeek.h"
#include "engine/tests/test_loadsave_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

using namespace loadsave_test;

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The log with its revision dates masked: the two runs save at different
// moments.
QString maskedLog(const QString &path)
{
    QString text;
    if (!readDiffLogText(path, text))
        return QStringLiteral("<no log>");
    static const QRegularExpression date(QStringLiteral("# \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d"));
    return text.replace(date, QStringLiteral("# <date>"));
}

// Holds the backups after saves back until opened.
struct SGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    int ran = 0;

    void set(bool o)
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = o;
        changed.notify_all();
    }
    // Waits until open, or until `cancel` is raised.
    void pass(const std::atomic<bool> *cancel = nullptr)
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!changed.wait_for(lock, std::chrono::milliseconds(5), [this] { return open; }))
            if (cancel && cancel->load())
                return;
        ++ran;
    }
};

enum class EMode {
    Before,   // the backup written before the save reports (nothing queued)
    After,    // written after each save, waited for at once
    Pending,  // every backup held until the last save, the document edited
              // meanwhile and gone before they run
};

struct SCase {
    const char *name;
    int code;
    bool bom;
    QByteArray oldBytes;  // the file before the first save; empty: there is none
    bool loadOld;         // the document is that file loaded, else `start`
    QString start;
    int saves;
    QString comment;
};

// What every save changes first: a word in the first line, a line taken
// out, a line added with a CR LF, the last line's end dropped or given
// back; an unchanged save in between (step 2) writes no revision.
void editForStep(CEditEngine &e, int step)
{
    if (step == 0 || step == 2)
        return;
    STextPos at(1, 0);
    e.insertText(at, QStringLiteral("第%1版 ").arg(step));
    if (e.lineCount() > 4)
        e.deleteText(STextPos(3, 0), STextPos(4, 0));
    STextPos mid(std::max(1, e.lineCount() / 2), 0);
    e.insertText(mid, QStringLiteral("挿入 %1\r\n").arg(step));
    int len = 0;
    const QChar *t = e.getLineText(e.lineCount(), len);
    const bool open = t && len > 0 && t[len - 1] != u'\n' && t[len - 1] != u'\r';
    STextPos end = e.endPosition();
    e.insertText(end, open ? QStringLiteral("\n") : QStringLiteral("末尾 %1").arg(step));
}

QByteArray manyLines(int n, const char *end)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += "行 " + QByteArray::number(i) + " alpha beta" + end;
    return out;
}

class DiffLogAfterSave : public ::testing::Test {
protected:
    CFakeServices services;
    SServicesGuard guard{&services};
    SGate gate;

    void SetUp() override
    {
        services.globalStrings[QStringLiteral("diffLogExt")] = QStringLiteral("difflog");
        services.typeEnums[QStringLiteral("diffLogUpdate")] = 1;
        installDiffLogBackupWriter();
    }
    void TearDown() override
    {
        gate.set(true);
        waitForGenerationBackups();
        setGenerationBackupTask(nullptr);
        setGenerationBackupWriter(nullptr);
    }
    void useMode(EMode mode)
    {
        if (mode == EMode::Before) {
            setGenerationBackupTask(nullptr);
            return;
        }
        setGenerationBackupTask([this](const SGenerationBackupJob &job, const std::atomic<bool> &cancel) {
            gate.pass(&cancel);
            writeGenerationBackupAfterSave(job, cancel);
        });
    }

    // Runs the case's saves in a folder of its own; returns the masked log
    // and the file's last bytes.
    std::pair<QString, QByteArray> run(const SCase &c, EMode mode, const QString &folder)
    {
        const QString doc = folder + QStringLiteral("/a.txt");
        services.diffLogPath = doc + QStringLiteral(".difflog");
        useMode(mode);
        gate.set(mode != EMode::Pending);
        if (!c.oldBytes.isEmpty()) {
            EXPECT_TRUE(writeFile(doc, c.oldBytes));
        }
        auto e = std::make_unique<CEditEngine>();
        if (c.loadOld) {
            EXPECT_TRUE(e->loadFile(nullptr, 0, doc, c.code, true));
        } else {
            STextPos pos = e->endPosition();
            e->insertRaw(pos, c.start, true);
        }
        e->setCharCode(quint8(c.code));
        e->setHasBom(c.bom);
        for (int step = 0; step < c.saves; ++step) {
            editForStep(*e, step);
            EXPECT_TRUE(e->saveWholeFile(doc, true, step == 2 ? c.comment : QString())) << c.name << " " << step;
            if (mode == EMode::Pending) {
                // On disk at once; the log waits.
                EXPECT_GT(pendingGenerationBackups(), 0);
                // The document changes under the waiting backups.
                STextPos first(1, 0);
                e->insertText(first, QStringLiteral("あとの編集 "));
                e->deleteText(STextPos(1, 0), STextPos(1, 6));
            } else {
                EXPECT_TRUE(waitForGenerationBackups());
            }
        }
        const QByteArray saved = fileBytes(doc);
        if (mode == EMode::Pending) {
            e.reset();  // the document closes while its backups wait
            gate.set(true);
            EXPECT_TRUE(waitForGenerationBackups());
        }
        EXPECT_EQ(pendingGenerationBackups(), 0);
        // Nothing kept aside stays.
        const QStringList left =
            QDir(folder).entryList({QStringLiteral(".a.txt.zn-prev-*")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << c.name << " " << left.join(u' ').toStdString();
        return {maskedLog(services.diffLogPath), saved};
    }
};

}  // namespace

TEST_F(DiffLogAfterSave, LogBytesEqualABackupBeforeTheSave)
{
    const SCase cases[] = {
        {"utf8 lf, file on disk",
         CharCodeUtf8,
         false,
         "old\nline two\nthree\nfour\nfive\n",
         false,
         QStringLiteral("new\nline two\nthree\nfour\nfive\nsix\n"),
         4,
         QStringLiteral("comment")},
        {"sjis crlf, loaded",
         CharCodeSjis,
         false,
         QByteArray("\x93\xfa\x96\x7b\r\nabc\r\ndef\r\nghi\r\njkl\r\n"),
         true,
         {},
         4,
         {}},
        {"utf16le bom, cr, no last end",
         CharCodeUtf16Le,
         true,
         {},
         false,
         QStringLiteral("一\r二\r三\r四\r五"),
         4,
         QStringLiteral("why")},
        {"euc-jp mixed ends, new file",
         CharCodeEucJp,
         false,
         {},
         false,
         QStringLiteral("あ\r\nい\nう\rえ\nお\n"),
         3,
         {}},
        {"large loaded utf8", CharCodeUtf8, false, manyLines(70000, "\n"), true, {}, 4, {}},
        {"single save over a file",
         CharCodeUtf8,
         false,
         "x\ny\nz\nw\nv\n",
         false,
         QStringLiteral("x\ny\nz\nw\nv\n"),
         2,
         {}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::pair<QString, QByteArray> runs[3];
        const EMode modes[] = {EMode::Before, EMode::After, EMode::Pending};
        QTemporaryDir dirs[3];
        for (int m = 0; m < 3; ++m)
            runs[m] = run(c, modes[m], dirs[m].path());
        EXPECT_TRUE(runs[0].first.startsWith(QLatin1String("# diffLog ver 0.3")))
            << runs[0].first.left(200).toStdString();
        EXPECT_TRUE(runs[0].first.contains(QLatin1String("# latest")));
        for (int m = 1; m < 3; ++m) {
            EXPECT_EQ(runs[m].first, runs[0].first) << "mode " << m;
            EXPECT_EQ(runs[m].second, runs[0].second) << "mode " << m;
        }
    }
}

// A writer that fails at the last step, after it kept the old file aside.
class CCommitFailingWriter : public ISaveFileWriter {
public:
    bool open(const QString &path) override { return m_real->open(path); }
    bool write(const char *data, qint64 size) override { return m_real->write(data, size); }
    bool commit() override
    {
        m_real->cancel();
        return false;
    }
    void cancel() override { m_real->cancel(); }
    QString errorString() const override { return QStringLiteral("injected"); }
    bool keepTargetAside(QString &kept) override { return m_real->keepTargetAside(kept); }

private:
    std::unique_ptr<ISaveFileWriter> m_real = [] {
        setSaveFileWriterFactory(nullptr);
        return makeSaveFileWriter();
    }();
};

TEST_F(DiffLogAfterSave, FailedSaveLeavesFileAndLogAlone)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("a.txt"));
    services.diffLogPath = doc + QStringLiteral(".difflog");
    useMode(EMode::After);
    ASSERT_TRUE(writeFile(doc, "one\ntwo\n"));
    auto e = std::make_unique<CEditEngine>();
    ASSERT_TRUE(e->loadFile(nullptr, 0, doc, CharCodeUtf8, true));
    STextPos at(1, 0);
    e->insertText(at, QStringLiteral("zero\n"));
    ASSERT_TRUE(e->saveWholeFile(doc, true));
    ASSERT_TRUE(waitForGenerationBackups());
    const QByteArray file = fileBytes(doc), log = fileBytes(services.diffLogPath);
    ASSERT_FALSE(log.isEmpty());
    at = STextPos(1, 0);
    e->insertText(at, QStringLiteral("minus one\n"));
    setSaveFileWriterFactory([] { return std::make_unique<CCommitFailingWriter>(); });
    EXPECT_FALSE(e->saveWholeFile(doc, true));
    setSaveFileWriterFactory(nullptr);
    EXPECT_EQ(pendingGenerationBackups(), 0);
    EXPECT_TRUE(waitForGenerationBackups());
    EXPECT_EQ(fileBytes(doc), file);
    EXPECT_EQ(fileBytes(services.diffLogPath), log);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("a.txt.difflog")}));
}

// The save is on disk and reported before its backup runs; a kept file of a
// process that no longer runs goes at the next save of the same file, other
// files alone; quitting without waiting leaves the log as it was.
TEST_F(DiffLogAfterSave, SaveReportsFirstAndLeftoversGo)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("a.txt"));
    services.diffLogPath = doc + QStringLiteral(".difflog");
    useMode(EMode::After);
    ASSERT_TRUE(writeFile(doc, "one\n"));
    const QString dead = dir.filePath(QStringLiteral(".a.txt.zn-prev-999999999-abcdef"));
    const QString ours =
        dir.filePath(QStringLiteral(".a.txt.zn-prev-%1-abcdef").arg(QCoreApplication::applicationPid()));
    const QString other = dir.filePath(QStringLiteral(".b.txt.zn-prev-999999999-abcdef"));
    const QString notOurs = dir.filePath(QStringLiteral(".a.txt.zn-prev-notes"));
    for (const QString &f : {dead, ours, other, notOurs})
        ASSERT_TRUE(writeFile(f, "x"));
    gate.set(false);
    auto e = std::make_unique<CEditEngine>();
    STextPos pos = e->endPosition();
    e->insertRaw(pos, QStringLiteral("two\n"), true);
    e->setCharCode(CharCodeUtf8);
    ASSERT_TRUE(e->saveWholeFile(doc, true));
    EXPECT_EQ(fileBytes(doc), QByteArray("two\n"));
    EXPECT_FALSE(QFileInfo::exists(services.diffLogPath));
    EXPECT_EQ(pendingGenerationBackups(), 1);
    // A temporary of this process that no save of it holds is left over too.
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_FALSE(QFileInfo::exists(ours));
    for (const QString &f : {other, notOurs})
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
    gate.set(true);
    ASSERT_TRUE(waitForGenerationBackups());
    const QByteArray log = fileBytes(services.diffLogPath);
    EXPECT_FALSE(log.isEmpty());

    // A backup cancelled by quitting: the log keeps its content, the kept
    // file goes.
    std::atomic<bool> cancel{true};
    setGenerationBackupTask([&](const SGenerationBackupJob &job, const std::atomic<bool> &) {
        writeGenerationBackupAfterSave(job, cancel);  // as the quitting wait leaves it
    });
    pos = STextPos(1, 0);
    e->insertText(pos, QStringLiteral("three\n"));
    ASSERT_TRUE(e->saveWholeFile(doc, true));
    ASSERT_TRUE(waitForGenerationBackups());
    EXPECT_EQ(fileBytes(services.diffLogPath), log);
    EXPECT_FALSE(QFileInfo::exists(services.diffLogPath + QStringLiteral(".tmp")));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral(".a.txt.zn-prev-*")}, QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral(".a.txt.zn-prev-notes")}));
}

// Escape ends the wait: a backup left running goes on and is written; one
// the quitting application leaves is dropped, the log keeping its content
// and no kept file staying.
TEST_F(DiffLogAfterSave, EscapeEndsTheWait)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("a.txt"));
    services.diffLogPath = doc + QStringLiteral(".difflog");
    useMode(EMode::After);
    ASSERT_TRUE(writeFile(doc, "one\n"));
    auto e = std::make_unique<CEditEngine>();
    STextPos pos = e->endPosition();
    e->insertRaw(pos, QStringLiteral("two\n"), true);
    e->setCharCode(CharCodeUtf8);
    const auto hidden = QDir::Files | QDir::Hidden;
    const std::function<bool(int)> before = setKeyDownPeeker([](int key) { return key == VK_ESCAPE_KEY; });
    for (bool quitting : {false, true}) {
        SCOPED_TRACE(quitting ? "quitting" : "closing");
        const QByteArray log = fileBytes(services.diffLogPath);
        gate.set(false);
        pos = STextPos(1, 0);
        e->insertText(pos, QStringLiteral("more\n"));
        ASSERT_TRUE(e->saveWholeFile(doc, true));
        EXPECT_FALSE(waitForGenerationBackups(quitting));
        if (!quitting) {
            EXPECT_EQ(pendingGenerationBackups(), 1);
            gate.set(true);
            setKeyDownPeeker(nullptr);
            EXPECT_TRUE(waitForGenerationBackups());
            setKeyDownPeeker([](int key) { return key == VK_ESCAPE_KEY; });
            EXPECT_NE(fileBytes(services.diffLogPath), log);
        } else {
            EXPECT_EQ(pendingGenerationBackups(), 0);
            EXPECT_EQ(fileBytes(services.diffLogPath), log);
            EXPECT_FALSE(QFileInfo::exists(services.diffLogPath + QStringLiteral(".tmp")));
        }
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral(".a.txt.zn-prev-*")}, hidden).isEmpty());
    }
    setKeyDownPeeker(before);
    // A later save is written again.
    gate.set(true);
    pos = STextPos(1, 0);
    e->insertText(pos, QStringLiteral("last\n"));
    ASSERT_TRUE(e->saveWholeFile(doc, true));
    ASSERT_TRUE(waitForGenerationBackups());
    CEditEngine newest;
    ASSERT_TRUE(loadRevisionText(newest, services.diffLogPath, QString(), QStringLiteral("9999")));
    EXPECT_EQ(newest.text(), e->text());
}
