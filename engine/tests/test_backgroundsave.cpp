// A save in the background: the call returns before the bytes are written,
// they are written on another thread from the text as it was at the call
// (a change meanwhile goes on while the writing is held and leaves the text
// modified, undo back to the saved text clears that), and the result is
// told afterwards on the calling thread; a save that
// fails leaves the file as it was and tells why; a failed save leaves no
// empty folder for its generation backup.

#include "test_loadsave_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace loadsave_test;

namespace {

// The system's writer, held at one of its writes (the first unless set)
// until released or 10 s passed (a test that goes wrong never waits for
// ever); it notes the thread that writes and whether the writing went on,
// and can fail the writing.
class CGatedWriter : public ISaveFileWriter {
public:
    struct SShared {
        std::mutex mutex;
        std::condition_variable cv;
        int holdAt = 1;  // the write held
        int writes = 0;
        bool open = false;
        bool reached = false;
        bool passed = false;
        bool fail = false;
        // The threads that opened the file, wrote it, put it in place or
        // removed it, and let the writer go (its journal entry with it).
        std::thread::id opener, writer, finisher, ender;
        void release()
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
            cv.notify_all();
        }
    };
    explicit CGatedWriter(std::shared_ptr<SShared> shared) : m_shared(std::move(shared)) {}
    ~CGatedWriter() override
    {
        m_inner.reset();
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->ender = std::this_thread::get_id();
    }

    bool open(const QString &path) override
    {
        note(m_shared->opener);
        return m_inner->open(path);
    }
    bool write(const char *data, qint64 size) override
    {
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        m_shared->writer = std::this_thread::get_id();
        if (++m_shared->writes < m_shared->holdAt)
            return m_inner->write(data, size);
        m_shared->reached = true;
        m_shared->cv.notify_all();
        m_shared->cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_shared->open; });
        m_shared->passed = true;
        if (m_shared->fail) {
            m_error = QStringLiteral("デバイスに空き領域がありません");
            return false;
        }
        return m_inner->write(data, size);
    }
    bool commit() override
    {
        note(m_shared->finisher);
        return m_inner->commit();
    }
    void cancel() override
    {
        note(m_shared->finisher);
        m_inner->cancel();
    }
    QString errorString() const override { return m_error.isEmpty() ? m_inner->errorString() : m_error; }
    bool syncWritten() override { return m_inner->syncWritten(); }
    bool keepTargetAside(QString &kept) override { return m_inner->keepTargetAside(kept); }

private:
    void note(std::thread::id &which)
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        which = std::this_thread::get_id();
    }
    std::shared_ptr<SShared> m_shared;
    std::unique_ptr<ISaveFileWriter> m_inner = [] {
        setSaveFileWriterFactory(nullptr);
        return makeSaveFileWriter();
    }();
    QString m_error;
};

class BackgroundSave : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            s_app = new QCoreApplication(argc, argv);
    }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { setSaveFileWriterFactory(nullptr); }

    void useGatedWriter()
    {
        setSaveFileWriterFactory([shared = gate] { return std::make_unique<CGatedWriter>(shared); });
    }
    // Runs the window's events until `done` or 10 s.
    static void runEventsUntil(const std::function<bool()> &done)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    static QCoreApplication *s_app;
    QTemporaryDir dir;
    CFakeServices services;
    SServicesGuard guard{&services};
    std::shared_ptr<CGatedWriter::SShared> gate = std::make_shared<CGatedWriter::SShared>();
};
QCoreApplication *BackgroundSave::s_app = nullptr;

TEST_F(BackgroundSave, WritesOffTheWindowThreadAndReportsAfter)
{
    STextPos cursor, from, to;
    const auto undo = [&](CEditEngine &e) { EXPECT_TRUE(e.undo(cursor, from, to)); };
    const auto redo = [&](CEditEngine &e) { EXPECT_TRUE(e.redo(cursor, from, to)); };
    const auto edit = [](CEditEngine &e) {
        STextPos end(2, 3);
        e.insertText(end, QStringLiteral(" later"));
    };
    const struct {
        const char *name;
        // What the user does while the file is written (the writing held).
        std::function<void(CEditEngine &)> meanwhile;
        bool failWrite;
        QByteArray file;  // afterwards
        bool modified;
        // Modified after one more undo, once the save has reported.
        bool modifiedAfterUndo;
    } cases[] = {
        {"plain", nullptr, false, "one\ntwo\n", false, true},
        {"edited meanwhile", edit, false, "one\ntwo\n", true, false},
        {"edited and undone meanwhile",
         [&](CEditEngine &e) {
             edit(e);
             undo(e);
         },
         false,
         "one\ntwo\n",
         false,
         true},
        {"edited, undone and redone",
         [&](CEditEngine &e) {
             edit(e);
             undo(e);
             redo(e);
         },
         false,
         "one\ntwo\n",
         true,
         false},
        {"undone below the saved text", undo, false, "one\ntwo\n", true, true},
        {"undone below and edited",
         [&](CEditEngine &e) {
             undo(e);
             edit(e);
         },
         false,
         "one\ntwo\n",
         true,
         true},
        {"write fails", nullptr, true, "old\n", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".txt"));
        ASSERT_TRUE(writeBytes(target, "old\n"));
        gate = std::make_shared<CGatedWriter::SShared>();
        gate->fail = c.failWrite;
        useGatedWriter();
        const QString text = QStringLiteral("ne\ntwo\n");
        CEditEngine e(text.constData(), int(text.size()));
        e.setCharCode(CharCodeUtf8);
        e.setHasBom(false);
        // An edit: the text is modified.
        STextPos at(1, 0);
        e.insertText(at, QStringLiteral("o"));
        ASSERT_TRUE(e.isModified());

        int reports = 0;
        bool reported = false;
        ASSERT_TRUE(e.startSaveWholeFile(target, true, QString(), nullptr, [&](bool ok) {
            ++reports;
            reported = ok;
        }));
        // Back before a byte is written; the writer is another thread.
        {
            std::unique_lock<std::mutex> lock(gate->mutex);
            ASSERT_TRUE(gate->cv.wait_for(lock, std::chrono::seconds(10), [&] { return gate->reached; }));
        }
        EXPECT_NE(gate->writer, std::this_thread::get_id());
        EXPECT_TRUE(e.backgroundSaveRunning());
        EXPECT_EQ(readBytes(target), QByteArray("old\n"));
        EXPECT_TRUE(e.isModified());
        // The save writes from its own copy of the lines: the text is
        // editable, and a change goes on while the writing is held.
        EXPECT_TRUE(e.isEditable());
        if (c.meanwhile) {
            c.meanwhile(e);
            EXPECT_TRUE(e.backgroundSaveRunning());
            std::lock_guard<std::mutex> lock(gate->mutex);
            EXPECT_FALSE(gate->passed);
        }
        EXPECT_EQ(reports, 0);
        gate->release();
        // Told once, on this thread, when the events run.
        runEventsUntil([&] { return reports > 0; });
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(reported, !c.failWrite);
        EXPECT_FALSE(e.backgroundSaveRunning());
        EXPECT_EQ(readBytes(target), c.file);
        EXPECT_EQ(e.isModified(), c.modified);
        EXPECT_EQ(e.lastSaveError().isEmpty(), !c.failWrite) << e.lastSaveError().toStdString();
        if (c.failWrite) {
            EXPECT_TRUE(e.lastSaveError().contains(QStringLiteral("デバイスに空き領域がありません")));
        }
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral(".*.zn-*")}, QDir::Files | QDir::Hidden), QStringList());
        // Nothing of the save went to the disk on this thread: the file
        // opened, put in place or removed, its journal entry dropped.
        EXPECT_NE(gate->opener, std::this_thread::get_id());
        EXPECT_NE(gate->finisher, std::thread::id());
        EXPECT_NE(gate->finisher, std::this_thread::get_id());
        EXPECT_NE(gate->ender, std::thread::id());
        EXPECT_NE(gate->ender, std::this_thread::get_id());
        if (e.undoManager()->canUndo()) {
            undo(e);
            EXPECT_EQ(e.isModified(), c.modifiedAfterUndo);
        }
    }
}

// Another save, a load and the engine's end wait for a save still writing.
TEST_F(BackgroundSave, LaterStepsWaitForTheWrite)
{
    const struct {
        const char *name;
        std::function<void(CEditEngine &, const QString &)> step;
    } cases[] = {
        {"save", [](CEditEngine &e, const QString &p) { EXPECT_TRUE(e.saveWholeFile(p, true)); }},
        {"load", [](CEditEngine &e, const QString &p) { EXPECT_TRUE(e.resetAndLoad(nullptr, p, CharCodeUtf8)); }},
        {"end", [](CEditEngine &, const QString &) {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".txt"));
        gate = std::make_shared<CGatedWriter::SShared>();
        useGatedWriter();
        const QString text = QStringLiteral("written\n");
        auto e = std::make_unique<CEditEngine>(text.constData(), int(text.size()));
        e->setCharCode(CharCodeUtf8);
        int reports = 0;
        ASSERT_TRUE(e->startSaveWholeFile(target, true, QString(), nullptr, [&](bool) { ++reports; }));
        std::thread opener([g = gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            g->release();
        });
        c.step(*e, target);
        if (std::string(c.name) == "end")
            e.reset();
        opener.join();
        EXPECT_EQ(readBytes(target), QByteArray("written\n"));
        if (e) {
            EXPECT_EQ(reports, 1);
            EXPECT_EQ(e->lineString(1), QStringLiteral("written\n"));
        }
    }
}

// A save that fails makes no folder for its backup log, and one it made
// goes again.
TEST_F(BackgroundSave, FailedSaveLeavesNoEmptyLogFolder)
{
    class CFolderServices : public CFakeServices {
    public:
        QString diffLogPathOf(const QString &path) override
        {
            // As the settings do: the log's folder is made when asked for.
            const QFileInfo info(path);
            const QString folder = info.absolutePath() + QStringLiteral("/difflog");
            QDir().mkpath(folder);
            return folder + u'/' + info.fileName().left(100) + QStringLiteral(".difflog");
        }
    } logServices;
    logServices.globalStrings[QStringLiteral("diffLogExt")] = QStringLiteral("difflog");
    SServicesGuard useLog{&logServices};
    const struct {
        const char *name;
        QString file;
        bool failWrite;
    } cases[] = {
        {"name too long", QString(300, u'n'), false},
        {"write fails", QStringLiteral("a.txt"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.filePath(QStringLiteral("difflog"))).removeRecursively();
        gate = std::make_shared<CGatedWriter::SShared>();
        gate->fail = c.failWrite;
        gate->release();
        useGatedWriter();
        const QString text = QStringLiteral("x\n");
        CEditEngine e(text.constData(), int(text.size()));
        e.setCharCode(CharCodeUtf8);
        e.setBackupAllowed(true);
        EXPECT_FALSE(e.saveWholeFile(dir.filePath(c.file), true));
        EXPECT_FALSE(e.lastSaveError().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("difflog"))));
    }
}

// Edits while a save in the background is part way through the lines (its
// writing held at a write in the middle of a text of many blocks) go on at
// once, wherever they fall: the file gets the text as it was when the save
// began, so does a generation backup after the save or one prepared beside
// the writing, and the text keeps the edit.
TEST_F(BackgroundSave, EditsWhileTheLinesAreWrittenGoOnAndTheSaveKeepsItsText)
{
    // About 1.4 MB of UTF-8: six blocks of writing.
    QString loaded;
    for (int i = 1; i <= 60000; ++i)
        loaded += QStringLiteral("line %1 行の文字\n").arg(i, 5, 10, QLatin1Char('0'));
    STextPos cursor, from, to;
    const auto insertAt = [](int line) {
        return [line](CEditEngine &e) {
            STextPos at(line, 2);
            EXPECT_TRUE(e.insertText(at, QStringLiteral("挿入")));
        };
    };
    const auto takeOut = [](int first, int end) {
        return [first, end](CEditEngine &e) { EXPECT_TRUE(e.deleteText(STextPos(first, 0), STextPos(end, 0))); };
    };
    // Every line taken out: the pages the writing was reading go.
    const auto clear = [](CEditEngine &e) {
        const int last = e.lineCount();
        EXPECT_TRUE(e.deleteText(STextPos(1, 0), STextPos(last, e.lineLength(last))));
        EXPECT_LE(e.lineCount(), 1);
    };
    enum EBackup { NoBackup, AfterTheSave, BesideTheWriting };
    const struct {
        const char *name;
        int holdAt;
        EBackup backup;
        std::function<void(CEditEngine &)> meanwhile;
        bool modified;  // once the save has reported
    } cases[] = {
        {"nothing", 2, NoBackup, nullptr, false},
        {"a line ahead of the writing", 1, NoBackup, insertAt(59000), true},
        {"a line behind the writing", 4, NoBackup, insertAt(2), true},
        {"lines taken out across the rest", 2, NoBackup, takeOut(20000, 59990), true},
        {"every line taken out", 1, NoBackup, clear, true},
        {"edited and undone",
         3,
         NoBackup,
         [&](CEditEngine &e) {
             insertAt(40000)(e);
             takeOut(100, 50000)(e);
             EXPECT_TRUE(e.undo(cursor, from, to));
             EXPECT_TRUE(e.undo(cursor, from, to));
         },
         false},
        {"nothing, backup after the save", 2, AfterTheSave, nullptr, false},
        {"a line ahead, backup after the save", 1, AfterTheSave, insertAt(59000), true},
        {"every line taken out, backup after the save", 3, AfterTheSave, clear, true},
        {"a line ahead, backup beside the writing", 1, BesideTheWriting, insertAt(59000), true},
    };
    const QString log = dir.filePath(QStringLiteral("t.txt.difflog"));
    services.globalStrings[QStringLiteral("diffLogExt")] = QStringLiteral("difflog");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = dir.filePath(QStringLiteral("t.txt"));
        ASSERT_TRUE(writeBytes(target, "old\n"));
        gate = std::make_shared<CGatedWriter::SShared>();
        gate->holdAt = c.holdAt;
        useGatedWriter();
        // The text the backup records, as it gets it.
        std::mutex backupMutex;
        QString backup;
        int backups = 0;
        setGenerationBackupTask(c.backup == AfterTheSave ? GenerationBackupTask(
                                    [&](const SGenerationBackupJob &job, const std::atomic<bool> &) {
                                        std::lock_guard<std::mutex> lock(backupMutex);
                                        backup = job.text->text();
                                        ++backups;
                                    })
                                                         : GenerationBackupTask());
        setGenerationBackupWriter(c.backup == BesideTheWriting ? GenerationBackupWriter([&](CEditEngine &e,
                                                                                            const QString &,
                                                                                            int first,
                                                                                            int last,
                                                                                            const QString &,
                                                                                            const QDateTime &,
                                                                                            const QString &) {
            std::lock_guard<std::mutex> lock(backupMutex);
            backup.clear();
            for (int line = first; line <= last; ++line)
                backup += e.lineString(line);
            ++backups;
            return GenerationBackupFinish();
        })
                                                               : GenerationBackupWriter());
        services.diffLogPath = c.backup == NoBackup ? QString() : log;

        CEditEngine e(loaded.constData(), int(loaded.size()));
        e.setCharCode(CharCodeUtf8);
        e.setHasBom(false);
        e.setBackupAllowed(c.backup != NoBackup);
        // Lines of their own among the loaded ones.
        for (int line : {1, 3, 20000, 45000, 59999}) {
            STextPos at(line, 0);
            ASSERT_TRUE(e.insertText(at, QStringLiteral("编")));
        }
        const QString saved = e.text();
        ASSERT_TRUE(e.startSaveWholeFile(target, true, QString(), nullptr, [](bool) {}));
        {
            std::unique_lock<std::mutex> lock(gate->mutex);
            ASSERT_TRUE(gate->cv.wait_for(lock, std::chrono::seconds(10), [&] { return gate->reached; }));
        }
        QString edited = saved;
        if (c.meanwhile) {
            c.meanwhile(e);
            edited = e.text();
            std::lock_guard<std::mutex> lock(gate->mutex);
            EXPECT_FALSE(gate->passed) << "the edit waited for the writing";
        }
        EXPECT_NE(edited == saved, c.modified);
        gate->release();
        runEventsUntil([&] { return !e.backgroundSaveRunning(); });
        ASSERT_FALSE(e.backgroundSaveRunning());
        EXPECT_TRUE(waitForGenerationBackups());
        EXPECT_TRUE(readBytes(target) == saved.toUtf8()) << "the file is not the text of the save";
        EXPECT_TRUE(e.text() == edited) << "the edit was not kept";
        EXPECT_EQ(e.isModified(), c.modified);
        std::lock_guard<std::mutex> lock(backupMutex);
        EXPECT_EQ(backups, c.backup == NoBackup ? 0 : 1);
        if (c.backup != NoBackup) {
            EXPECT_TRUE(backup == saved) << "the backup is not the text of the save";
        }
    }
    setGenerationBackupTask(nullptr);
    setGenerationBackupWriter(nullptr);
}

}  // namespace
