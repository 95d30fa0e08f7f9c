// Writing generation-backup logs: the exact form of new revisions, comments
// and tags on an unchanged text, dates within one second, the disk text as
// revision 1.0, a file in the log's place that is not a log, old logs,
// deleting revisions, and random saves through the real saver where every
// revision must rebuild to what its save wrote.

#include "search/difflog.h"

#include "search/linediff.h"

#include "engine/editengine.h"
#include "engine/fileload.h"
#include "engine/tests/peakrss.h"
#include "engine/tests/test_loadsave_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using namespace loadsave_test;

const QDateTime kTime(QDate(2024, 5, 6), QTime(7, 8, 9));

// Lines cut as a loaded file's are: after CR LF, LF and a lone CR.
std::unique_ptr<CEditEngine> engineOf(const QString &text)
{
    auto e = std::make_unique<CEditEngine>();
    STextPos pos = e->endPosition();
    e->insertRaw(pos, text, true);
    return e;
}

QString logText(const QString &path)
{
    QString text;
    EXPECT_TRUE(readDiffLogText(path, text));
    return text;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString revisionText(const QString &log, const QString &number)
{
    CEditEngine e;
    EXPECT_TRUE(loadRevisionText(e, log, QString(), number));
    return e.text();
}

class DiffLogWrite : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString log = dir.filePath(QStringLiteral("a.txt.difflog"));
    QString doc = dir.filePath(QStringLiteral("a.txt"));

    bool save(const QString &text, const QDateTime &time, const QString &comment = {}, const QString &tag = {})
    {
        auto e = engineOf(text);
        return writeDiffLog(*e, log, 1, e->lineCount(), doc, time, comment, tag);
    }
};

}  // namespace

TEST_F(DiffLogWrite, TwoSavesOfANewDocument)
{
    ASSERT_TRUE(save(QStringLiteral("a\nb\nc\n"), kTime));
    ASSERT_TRUE(save(QStringLiteral("a\nb\nc\nd\n"), kTime.addSecs(60)));
    EXPECT_EQ(logText(log),
              QStringLiteral("# diffLog ver 0.3 charset=UTF16\r\n"
                             "\r\n# 2024/05/06 07:08:09 1.1\r\n"
                             "3a4\r\n> d\n"
                             "\r\n# 2024/05/06 07:09:09 1.2\r\n"
                             "# latest\r\na\nb\nc\nd\n"));
    EXPECT_EQ(revisionText(log, QStringLiteral("1.1")), QStringLiteral("a\nb\nc\n"));
    EXPECT_FALSE(QFileInfo::exists(log + QStringLiteral(".tmp")));
}

TEST_F(DiffLogWrite, UnchangedTextTakesOnlyACommentOrTag)
{
    ASSERT_TRUE(save(QStringLiteral("x\n"), kTime));
    const QString before = logText(log);
    EXPECT_FALSE(save(QStringLiteral("x\n"), kTime.addSecs(5)));
    EXPECT_EQ(logText(log), before);
    ASSERT_TRUE(save(QStringLiteral("x\n"), kTime.addSecs(5), QStringLiteral("why")));
    ASSERT_TRUE(save(QStringLiteral("x\n"), kTime.addSecs(6), QString(), QStringLiteral("v1")));
    EXPECT_EQ(logText(log),
              QStringLiteral("# diffLog ver 0.3 charset=UTF16\r\n\r\n# 2024/05/06 07:08:09 1.1\r\n"
                             "## why\r\n# Tag=v1\r\n# latest\r\nx\n"));
    CEditEngine e;
    QString date;
    // The tag is found whichever way it was written.
    EXPECT_TRUE(loadRevisionAsOf(e, log, false, QStringLiteral("v1"), date));
    EXPECT_EQ(date, QStringLiteral("2024/05/06 07:08:09"));
}

// Logs far larger than the block the writer writes them in: a change to
// every line, a save with nothing new, then one with only a comment. Every
// revision rebuilds, and a save that writes nothing leaves no file behind.
TEST_F(DiffLogWrite, LogsLargerThanOneWriteBlock)
{
    auto textOf = [](const char *word, int lines) {
        QString t;
        for (int i = 0; i < lines; ++i)
            t += QStringLiteral("%1 line %2 漢字\n").arg(QLatin1String(word)).arg(i);
        return t;
    };
    const QString a = textOf("alpha", 40000), b = textOf("beta", 40000);
    ASSERT_GT(a.size(), 1 << 19);
    ASSERT_TRUE(save(a, kTime));
    ASSERT_TRUE(save(b, kTime.addSecs(60)));
    EXPECT_FALSE(save(b, kTime.addSecs(90)));
    EXPECT_FALSE(QFile::exists(log + QStringLiteral(".tmp")));
    ASSERT_TRUE(save(b, kTime.addSecs(120), QStringLiteral("why")));
    EXPECT_FALSE(QFile::exists(log + QStringLiteral(".tmp")));
    const QString text = logText(log);
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("# diffLog ver 0.3 charset=UTF16\r\n\r\n# 2024/05/06 07:08:09 1.1\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n# 2024/05/06 07:09:09 1.2\r\n## why\r\n# latest\r\n") + b));
    EXPECT_EQ(revisionText(log, QStringLiteral("1.1")), a);
    EXPECT_EQ(revisionText(log, QStringLiteral("1.2")), b);
}

// Revisions that differ only in their line ends are revisions of their own
// and rebuild with them.
TEST_F(DiffLogWrite, LineEndChangesAreKept)
{
    const QString texts[] = {
        QStringLiteral("a\r\nb\n"),
        QStringLiteral("a\nb\n"),
        QStringLiteral("a\rb\n"),
        QStringLiteral("a\rb\r\n"),
        QStringLiteral("a\rb"),
        QStringLiteral("a\rb\r"),
        QStringLiteral("\r\n\n\r"),
        QStringLiteral("\n\r\n\r"),
    };
    int seconds = 0;
    for (const QString &t : texts)
        ASSERT_TRUE(save(t, kTime.addSecs(seconds++))) << seconds;
    CDiffLogReader r;
    ASSERT_TRUE(r.open(log));
    ASSERT_EQ(r.headers().size(), std::size(texts));
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(revisionText(log, r.headers()[i].number), texts[i]) << i;
}

TEST_F(DiffLogWrite, DatesAlwaysGrow)
{
    ASSERT_TRUE(save(QStringLiteral("1\n"), kTime));
    ASSERT_TRUE(save(QStringLiteral("2\n"), kTime));
    ASSERT_TRUE(save(QStringLiteral("3\n"), kTime.addSecs(-100)));
    CDiffLogReader r;
    ASSERT_TRUE(r.open(log));
    ASSERT_EQ(r.headers().size(), 3u);
    EXPECT_EQ(r.headers()[1].date, QStringLiteral("2024/05/06 07:08:10"));
    EXPECT_EQ(r.headers()[2].date, QStringLiteral("2024/05/06 07:08:11"));
    EXPECT_EQ(r.headers()[2].number, QStringLiteral("1.3"));
    // A header whose date cannot be read does not hold the writer up.
    EXPECT_EQ(nextRevisionDate(kTime, QStringLiteral("9zzzzzzzzzzzzzzzzzz")), QStringLiteral("2024/05/06 07:08:09"));
    EXPECT_EQ(nextRevisionNumber(QStringLiteral("1.9")), QStringLiteral("1.10"));
    EXPECT_EQ(nextRevisionNumber(QStringLiteral("1.0")), QStringLiteral("1.1"));
}

TEST_F(DiffLogWrite, DiskTextBecomesRevisionOneZero)
{
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old\n");
    f.close();
    ASSERT_TRUE(save(QStringLiteral("new\n"), kTime));
    const QString text = logText(log);
    EXPECT_TRUE(text.startsWith(QStringLiteral("# diffLog ver 0.3 charset=UTF16\r\n# 2024/05/06 07:08:09 1.0\r\n"
                                               "## before saved by Zuno\r\n1c1\r\n< old\n---\r\n> new\n"
                                               "\r\n# 2024/05/06 07:08:10 1.1\r\n")))
        << text.toStdString();
    EXPECT_EQ(revisionText(log, QStringLiteral("1.0")), QStringLiteral("old\n"));
}

// The disk file's revision 1.0 is read a piece at a time: its log is the
// one made from the file loaded whole into an engine (the hunks of the
// engine-held comparison), for each code, line end and size, a file that
// equals the new text and one that shares most of its lines across
// several pieces.
TEST_F(DiffLogWrite, DiskRevisionIsTheOneOfTheWholeLoadedFile)
{
    QString big, bigEdited;
    for (int i = 0; big.size() < 5 * (1 << 19); ++i) {
        const QString line = i % 7 == 0    ? QStringLiteral("\n")
                             : i % 11 == 0 ? QStringLiteral("}\r\n")
                                           : QStringLiteral("行 %1\n").arg(i);
        big += line;
        bigEdited += i % 997 == 0 ? QStringLiteral("edited %1\n").arg(i) : i % 1499 == 0 ? QString() : line;
    }
    struct SCase {
        const char *name;
        QByteArray disk;
        QString text;
    } cases[] = {
        {"line ends", QByteArray("a\r\nb\rc\n\n\rlast"), QStringLiteral("a\nb\rc\n\n\rlast\n")},
        {"shift_jis", QByteArray("\x93\xfa\x96\x7b\r\n\x82\xa0\r\nx\r\n"), QStringLiteral("日本\r\nx\r\n")},
        {"invalid bytes", QByteArray("ok\nbad\x80\xff\nok\n"), QStringLiteral("ok\nok\n")},
        {"utf-16le",
         QByteArray("\xFF\xFE"
                    "a\0\n\0b\0\n\0",
                    10),
         QStringLiteral("a\nc\nb\n")},
        {"unchanged", QByteArray("same\n"), QStringLiteral("same\n")},
        {"empty file", QByteArray(), QStringLiteral("new\n")},
        {"several pieces", big.toUtf8(), bigEdited},
        {"several pieces, fewer lines", bigEdited.toUtf8(), big},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(log);
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.disk);
        f.close();
        CEditEngine disk;
        ASSERT_TRUE(disk.loadFile(nullptr, 0, doc, 0, false));
        auto next = engineOf(c.text);
        bool tooMany = false;
        SDiffMatch *list = diffDocuments(DiffCompareLineEnds, disk, *next, tooMany);
        QString hunks;
        const int count = writeDocumentDiffListing(list, disk, *next, [&](QStringView s) { hunks += s; });
        freeDiffMatchList(list);
        QString want = QStringLiteral("# diffLog ver 0.3 charset=UTF16\r\n");
        QString date = QStringLiteral("2024/05/06 07:08:09");
        if (count > 0) {
            want += QStringLiteral("# 2024/05/06 07:08:09 1.0\r\n## before saved by Zuno\r\n") + hunks;
            date = QStringLiteral("2024/05/06 07:08:10");
        }
        want += QStringLiteral("\r\n# ") + date + QStringLiteral(" 1.1\r\n# latest\r\n") + c.text;
        ASSERT_TRUE(save(c.text, kTime));
        EXPECT_EQ(logText(log), want);
    }
}

TEST_F(DiffLogWrite, AFileThatIsNotALogIsKept)
{
    for (const char *name : {"a.txt.difflog", "a.txt.difflog.bak"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("precious ") + name);
    }
    ASSERT_TRUE(save(QStringLiteral("a\n"), kTime));
    EXPECT_EQ(fileBytes(log + QStringLiteral(".bak")), QByteArray("precious a.txt.difflog.bak"));
    EXPECT_EQ(fileBytes(log + QStringLiteral(".1.bak")), QByteArray("precious a.txt.difflog"));
    EXPECT_TRUE(logText(log).startsWith(QStringLiteral("# diffLog ver 0.3")));
}

TEST_F(DiffLogWrite, OldFormatIsNumberedOnTheNextSave)
{
    ASSERT_TRUE(writeDiffLogText(log,
                                 QStringLiteral("# diffLog ver 0.2 charset=UTF16\r\n"
                                                "\r\n# 2020/01/01 00:00:00 first try\r\n1d0\r\n< a\n"
                                                "\r\n# 2020/01/02 00:00:00\r\n# latest\r\n")));
    ASSERT_TRUE(save(QStringLiteral("b\n"), kTime));
    EXPECT_EQ(logText(log),
              QStringLiteral("# diffLog ver 0.3 charset=UTF16\r\n"
                             "\r\n# 2020/01/01 00:00:00 1.1\r\n## first try\r\n1d0\r\n< a\n"
                             "\r\n# 2020/01/02 00:00:00 1.2\r\n0a1\r\n> b\n"
                             "\r\n# 2024/05/06 07:08:09 1.3\r\n# latest\r\nb\n"))
        << logText(log).replace(u'\r', QStringLiteral("<CR>")).toStdString();
    EXPECT_EQ(revisionText(log, QStringLiteral("1.1")), QStringLiteral("a\n"));
}

TEST_F(DiffLogWrite, DeletingRevisions)
{
    const QStringList texts = {"1\n", "1\n2\n", "1\n2\n3\n", "0\n2\n3\n", "0\n3\n"};
    for (int i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(save(texts[i], kTime.addSecs(i), i == 1 ? QStringLiteral("second") : QString()));
    CDiffLogReader r;
    ASSERT_TRUE(r.open(log));
    const QString newest = r.headers().back().date, middle = r.headers()[2].date;
    EXPECT_FALSE(deleteRevision(log, newest));
    EXPECT_FALSE(deleteRevision(log, r.headers()[0].date));
    ASSERT_TRUE(deleteRevision(log, middle));
    ASSERT_TRUE(r.open(log));
    ASSERT_EQ(r.headers().size(), 4u);
    const char *numbers[] = {"1.1", "1.2", "1.4", "1.5"};
    const int textOf[] = {0, 1, 3, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(revisionText(log, QString::fromLatin1(numbers[i])), texts[textOf[i]]) << numbers[i];
    EXPECT_TRUE(logText(log).contains(QStringLiteral("1.2\r\n## second\r\n")));
    ASSERT_TRUE(deleteOldestRevision(log));
    ASSERT_TRUE(r.open(log));
    EXPECT_EQ(r.headers().front().number, QStringLiteral("1.2"));
    EXPECT_EQ(revisionText(log, QStringLiteral("1.2")), texts[1]);
}

TEST_F(DiffLogWrite, RowsAndLineLabels)
{
    ASSERT_TRUE(save(QStringLiteral("a\nb\n"), kTime, QStringLiteral("one")));
    ASSERT_TRUE(save(QStringLiteral("a\nc\nb\n"), kTime.addDays(1), QString(), QStringLiteral("t")));
    QStringList rows;
    ASSERT_TRUE(listRevisionsInRange(
        rows, QStringLiteral("2024/05/06"), QStringLiteral("2024/05/07"), log, QStringLiteral("a.txt")));
    EXPECT_EQ(rows,
              (QStringList{"1.1     2024/05/06 07:08:09 a.txt\tone", "1.2     2024/05/07 07:08:09 a.txt\tTag=\"t\""}));
    QStringList labels, lines;
    ASSERT_TRUE(collectLineRevisions(log, labels, lines));
    EXPECT_EQ(lines, (QStringList{"a\n", "c\n", "b\n"}));
    EXPECT_EQ(
        labels,
        (QStringList{"1.1     2024/05/06 07:08:09", "1.2     2024/05/07 07:08:09", "1.1     2024/05/06 07:08:09"}));
}

// ---- through the saver ----

namespace {

// Fails every write: the save fails after the backup was prepared.
class CFailingWriter : public ISaveFileWriter {
public:
    bool open(const QString &) override { return true; }
    bool write(const char *, qint64) override { return false; }
    bool commit() override { return false; }
    void cancel() override {}
    QString errorString() const override { return QStringLiteral("injected"); }
};

QString randomEdit(QRandomGenerator &rng, QString text)
{
    static const QString pieces[] = {QStringLiteral("line\r\n"),
                                     QStringLiteral("x\n"),
                                     QStringLiteral("y\r"),
                                     QStringLiteral("日本語\n"),
                                     QStringLiteral("# 2024/01/01 00:00:00 9.9\n"),
                                     QStringLiteral("< lt\n"),
                                     QStringLiteral("$ dollar\n"),
                                     QStringLiteral("no end"),
                                     QStringLiteral("\n"),
                                     QStringLiteral("## c\r\n")};
    switch (rng.bounded(4)) {
    case 0:
        return QString();
    case 1: {
        const int at = text.isEmpty() ? 0 : rng.bounded(int(text.size()) + 1);
        text.insert(at, pieces[rng.bounded(int(std::size(pieces)))]);
        return text;
    }
    case 2:
        if (!text.isEmpty()) {
            const int at = rng.bounded(int(text.size()));
            text.remove(at, rng.bounded(1, 8));
        }
        return text;
    default:
        return text + pieces[rng.bounded(int(std::size(pieces)))];
    }
}

}  // namespace

TEST_F(DiffLogWrite, RandomSavesRebuildEveryRevision)
{
    CFakeServices services;
    SServicesGuard guard(&services);
    services.diffLogPath = log;
    services.globalStrings[QStringLiteral("diffLogExt")] = QStringLiteral("difflog");
    services.typeEnums[QStringLiteral("diffLogUpdate")] = 1;
    installDiffLogBackupWriter();

    QRandomGenerator rng(4242);
    std::vector<std::pair<QString, QByteArray>> saved;  // (number, file bytes)
    QString text = QStringLiteral("start\n");
    int tags = 0;
    for (int round = 0; round < 60; ++round) {
        text = rng.bounded(5) == 0 ? text : randomEdit(rng, text);
        // Fixed: line ends are kept as the text has them.
        auto e = engineOf(text);
        e->setCharCode(CharCodeUtf8);
        e->setHasBom(false);
        const QString comment = rng.bounded(6) == 0 ? QStringLiteral("note %1").arg(round) : QString();
        if (rng.bounded(8) == 0) {
            const QByteArray before = fileBytes(log);
            setSaveFileWriterFactory([] { return std::make_unique<CFailingWriter>(); });
            EXPECT_FALSE(e->saveWholeFile(doc, true, comment));
            setSaveFileWriterFactory(nullptr);
            EXPECT_EQ(fileBytes(log), before) << "round " << round;
            EXPECT_FALSE(QFileInfo::exists(log + QStringLiteral(".tmp")));
            continue;
        }
        ASSERT_TRUE(e->saveWholeFile(doc, true, comment)) << round;
        CDiffLogReader r;
        ASSERT_TRUE(r.open(log)) << round;
        const QString number = r.headers().back().number;
        if (saved.empty() || saved.back().first != number)
            saved.emplace_back(number, fileBytes(doc));
        if (rng.bounded(8) == 0) {
            // A tag on the file as it is on disk.
            ASSERT_TRUE(backupFileRevision(doc, log, QStringLiteral("tag %1").arg(round))) << round;
            CDiffLogReader tagged;
            ASSERT_TRUE(tagged.open(log));
            // Without a change since the last revision the tag joins it.
            const SDiffLogHeader &last = tagged.headers().back();
            ASSERT_EQ(last.tags.back(), QStringLiteral("tag %1").arg(round));
            if (saved.back().first != last.number)
                saved.emplace_back(last.number, fileBytes(doc));
            ++tags;
        }
        if (rng.bounded(10) == 0 && r.headers().size() > 3) {
            // Delete a middle revision; its text is no longer asked for.
            const size_t k = 1 + size_t(rng.bounded(int(r.headers().size()) - 2));
            const QString gone = r.headers()[k].number;
            ASSERT_TRUE(deleteRevision(log, r.headers()[k].date));
            std::erase_if(saved, [&](const auto &s) { return s.first == gone; });
        }
    }
    setGenerationBackupWriter(nullptr);
    ASSERT_GT(saved.size(), 20u);
    ASSERT_GT(tags, 2);
    for (const auto &[number, bytes] : saved) {
        CEditEngine e;
        ASSERT_TRUE(loadRevisionText(e, log, QString(), number)) << number.toStdString();
        EXPECT_EQ(e.text().toUtf8(), bytes) << number.toStdString();
    }
}

namespace {

// A log of one older revision whose block is `olderHunks`, the newest
// revision 1.2 (commented when asked) and its text.
QString logOf(const QString &olderHunks, const QString &newest, bool commented = false)
{
    return QStringLiteral("# diffLog ver 0.3 charset=UTF16\r\n\r\n# 2024/05/01 10:00:00 1.1\r\n") + olderHunks
           + QStringLiteral("\r\n# 2024/05/02 10:00:00 1.2\r\n")
           + (commented ? QStringLiteral("## older note\r\n") : QString()) + QStringLiteral("# latest\r\n") + newest;
}

// The next revision as the whole log read into memory makes it: the head
// kept, then the hunks that turn the new text back into the newest one.
QString expectedNextLog(const QString &logText, const QString &text, const QString &comment)
{
    const qsizetype latest = logText.indexOf(QStringLiteral("# latest\r\n"));
    const QString head = logText.left(latest);
    const QString newest = logText.mid(latest + 10);
    QString hunks;
    bool tooMany = false;
    auto a = engineOf(newest), b = engineOf(text);
    SDiffMatch *list = diffDocuments(DiffCompareLineEnds, *a, *b, tooMany);
    const int count = writeDocumentDiffListing(list, *a, *b, [&](QStringView s) { hunks += s; });
    freeDiffMatchList(list);
    if (count == 0)
        return head + QStringLiteral("## ") + comment + QStringLiteral("\r\n# latest\r\n") + text;
    return head + hunks + QStringLiteral("\r\n# 2024/05/06 07:08:09 1.3\r\n")
           + (comment.isEmpty() ? QString() : QStringLiteral("## ") + comment + QStringLiteral("\r\n"))
           + QStringLiteral("# latest\r\n") + text;
}

QString linesOf(int count, const std::function<QString(int)> &line)
{
    QString t;
    for (int i = 0; i < count; ++i)
        t += line(i);
    return t;
}

// Lines moved to the top as :g/alpha/m0 moves them (every `step`-th line,
// the last moved first).
QString movedToTop(const QString &text, int step)
{
    QStringList lines = text.split(u'\n');
    const QString rest = lines.takeLast();
    QStringList moved, kept;
    for (int i = 0; i < lines.size(); ++i)
        (i % step == 0 ? moved : kept).append(lines[i] + u'\n');
    std::reverse(moved.begin(), moved.end());
    return moved.join(QString()) + kept.join(QString()) + rest;
}

}  // namespace

// The next revision of an existing log lists its hunks against the log's
// whole newest text, whose lines the log is read in pieces for: lines cut
// across pieces (a CR LF, a lone CR, a line longer than a piece), texts
// reordered within the comparison's limit and past it, a newest text that
// is empty or has no last line end, a large older block, an unchanged text
// with a comment. The bytes are those of the whole log read at once.
TEST_F(DiffLogWrite, NextRevisionIsTheOneOfTheWholeLogInMemory)
{
    constexpr int kPiece = 1 << 19;  // units in the reader's piece of 1 MB
    const QString numbered =
        linesOf(4000, [](int i) { return QStringLiteral("row %1 %2\n").arg(i).arg(i % 3 ? "beta" : "alpha"); });
    // The newest text is read in pieces from its start: a line end falls on
    // the first piece's last unit.
    const QString crLfAcross = QString(kPiece - 1, u'a') + QStringLiteral("\r\nnext\r\nlast\r\n");
    const QString crAcross =
        QString(kPiece - 1, u'b') + QStringLiteral("\r") + QString(10, u'c') + QStringLiteral("\rtail");
    const QString longLine = QString(3 * kPiece + 7, u'漢') + QStringLiteral("\nshort\n");
    const QString bigOlder = linesOf(60000, [](int i) { return QStringLiteral("< old line %1 かな\r\n").arg(i); });
    struct SCase {
        const char *name;
        QString log;
        QString text;
        QString comment;
    } cases[] = {
        {"a changed line", logOf({}, QStringLiteral("a\nb\nc\n")), QStringLiteral("a\nB\nc\n"), {}},
        {"reordered within the limit", logOf({}, numbered), movedToTop(numbered, 40), QStringLiteral("moved")},
        {"reordered past the limit", logOf({}, numbered), movedToTop(numbered, 3), {}},
        {"cr lf across a piece", logOf({}, crLfAcross), QStringLiteral("next\r\nlast\r\n") + crLfAcross, {}},
        {"lone cr across a piece", logOf({}, crAcross), crAcross + QStringLiteral("\n"), {}},
        {"line longer than a piece", logOf({}, longLine), QStringLiteral("short\n") + longLine, {}},
        {"empty newest text", logOf({}, QString()), QStringLiteral("first\n"), {}},
        {"no last line end", logOf({}, QStringLiteral("x\ny")), QStringLiteral("x\ny\n"), {}},
        {"large older block", logOf(bigOlder, QStringLiteral("p\nq\n")), QStringLiteral("p\n"), {}},
        {"unchanged, a comment",
         logOf(bigOlder, QStringLiteral("p\nq\n"), true),
         QStringLiteral("p\nq\n"),
         QStringLiteral("now")},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeDiffLogText(log, c.log));
        auto e = engineOf(c.text);
        CDiffLogWrite w;
        ASSERT_TRUE(w.prepare(*e, log, 1, e->lineCount(), doc, kTime, c.comment, QString())) << w.error().toStdString();
        ASSERT_TRUE(w.commit());
        EXPECT_EQ(logText(log), expectedNextLog(c.log, c.text, c.comment));
        EXPECT_EQ(revisionText(log, QStringLiteral("1.2")), c.log.mid(c.log.indexOf(u"# latest\r\n") + 10));
    }
}

// A revision over a log of a long text (the newest text reordered, as after
// :g/alpha/m0, past the comparison's limit) does not hold the log in memory:
// the peak grows by the comparison's tables, far less than the log.
TEST_F(DiffLogWrite, ARevisionOverALargeLogDoesNotHoldItInMemory)
{
    if (!peakrss_test::canResetPeak())
        GTEST_SKIP() << "the peak resident size cannot be reset here";
    std::unique_ptr<CEditEngine> e;
    {
        const QString newest = linesOf(400000, [](int i) {
            return QStringLiteral("line %1 of the text %2\n").arg(i).arg(i % 2 ? "beta" : "alpha");
        });
        ASSERT_TRUE(writeDiffLogText(log, logOf(QStringLiteral("1d0\r\n< gone\n"), newest)));
        e = engineOf(movedToTop(newest, 2));
    }
    const long logKb = long(QFileInfo(log).size() / 1024);
    ASSERT_GT(logKb, 20 * 1024);
    ASSERT_TRUE(peakrss_test::resetPeak());
    const long before = peakrss_test::statusKb("VmRSS:");
    {
        CDiffLogWrite w;
        ASSERT_TRUE(w.prepare(*e, log, 1, e->lineCount(), doc, kTime, QString(), QString()));
        ASSERT_TRUE(w.commit());
    }
    const long peak = peakrss_test::statusKb("VmHWM:");
    ASSERT_GT(before, 0);
    EXPECT_LT(peak - before, logKb * 3 / 4) << "KB more at the peak than before, for a log of " << logKb << " KB";
    EXPECT_EQ(revisionText(log, QStringLiteral("1.3")), e->text());
}

// A log damaged on disk (cut short, a unit changed, a line lost or a stray
// hunk header put in) never takes the save's revision down with it: the
// save either writes a newest revision that reads back as the saved text, or
// fails and leaves the damaged log's bytes as they were. Revisions read from
// the damaged log come back or are refused, without a fault.
TEST_F(DiffLogWrite, ADamagedLogIsContinuedOrLeftAsItWas)
{
    QRandomGenerator rng(909);
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("line %1 あいう\n").arg(i);
    for (int i = 0; i < 4; ++i) {
        text.replace(QStringLiteral("line %1 ").arg(i * 3), QStringLiteral("changed %1 ").arg(i));
        text += QStringLiteral("added %1\n").arg(i);
        ASSERT_TRUE(save(text, kTime.addSecs(i))) << i;
    }
    const QByteArray good = fileBytes(log);
    ASSERT_GT(good.size(), 200);
    const char16_t stray[] = {u'\r', u'\n', u'#', u'<', u'>', u'1', u'9', u'a', u'c', u'd', u',', u'-', u' ', 0xFFFF};
    const char *hunks[] = {"99999999a1\r\n", "3,1d2\r\n", "0c0\r\n", "2,2147483647d1\r\n", "1a\r\n"};
    for (int round = 0; round < 300; ++round) {
        QByteArray bad = good;
        const qsizetype units = bad.size() / 2;
        const qsizetype at = 2 * qsizetype(rng.bounded(int(units)));
        switch (rng.bounded(4)) {
        case 0:  // cut short
            bad.truncate(at);
            break;
        case 1: {  // one unit changed
            const char16_t c = stray[rng.bounded(int(std::size(stray)))];
            bad[at] = char(c & 0xFF);
            bad[at + 1] = char(c >> 8);
            break;
        }
        case 2: {  // a line lost
            const qsizetype end = bad.indexOf(QByteArray("\n\0", 2), at);
            if (end >= 0)
                bad.remove(at, end + 2 - at);
            break;
        }
        default: {  // a stray hunk header
            const QString h = QString::fromLatin1(hunks[rng.bounded(int(std::size(hunks)))]);
            bad.insert(at, reinterpret_cast<const char *>(h.utf16()), h.size() * 2);
            break;
        }
        }
        ASSERT_TRUE(writeDiffLogText(log, QString()));
        {
            QFile f(log);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(bad), bad.size());
        }
        // What the damaged log still gives back must not be lost by the save.
        std::vector<std::pair<QString, QString>> readable;
        for (const QString &n : {QStringLiteral("1.1"), QStringLiteral("1.2"), QStringLiteral("1.3")}) {
            CEditEngine e;
            if (loadRevisionText(e, log, QString(), n))
                readable.emplace_back(n, e.text());
        }
        const QString saved = text + QStringLiteral("saved %1\n").arg(round);
        if (save(saved, kTime.addDays(1))) {
            CDiffLogReader r;
            ASSERT_TRUE(r.open(log)) << "round " << round;
            ASSERT_FALSE(r.headers().empty()) << "round " << round;
            EXPECT_EQ(revisionText(log, r.headers().back().number), saved) << "round " << round;
            const QString bak = log + QStringLiteral(".bak");
            for (const auto &[n, t] : readable) {
                CEditEngine inLog, inBak;
                const bool kept = (loadRevisionText(inLog, log, QString(), n) && inLog.text() == t)
                                  || (loadRevisionText(inBak, bak, QString(), n) && inBak.text() == t);
                EXPECT_TRUE(kept) << "round " << round << ": revision " << n.toStdString() << " lost";
            }
        } else {
            EXPECT_EQ(fileBytes(log), bad) << "round " << round;
        }
        QDir d(dir.path());
        for (const QString &name : d.entryList({QStringLiteral("*.bak")}, QDir::Files))
            d.remove(name);
    }
}
