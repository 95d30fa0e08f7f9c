// Generation-backup logs: rebuilding older revisions from the newest text and
// the hunks of each block, selection by date, number and tag.

#include "search/difflog.h"

#include "engine/editengine.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The charset named here must match the bytes that writeLog produces.
const QString kHead = QStringLiteral("# diffLog ver 0.3 charset=UTF16\r\n");

// The hunks that follow a header lead from that revision to the next newer one, so the newest
// revision has none and is followed by "# latest" and its full text.
QString header(const QString &date, const QString &number)
{
    return QStringLiteral("\r\n# %1 %2\r\n").arg(date, number);
}

// Every test gets a temporary folder of its own, but writeLog uses one fixed name in it. A second
// log written in the same test replaces the first, and a path returned earlier then reads the new
// content.
class DiffLogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString writeLog(const QString &text)
    {
        const QString path = dir.filePath(QStringLiteral("a.txt.difflog"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray bytes;
        // Each UTF-16 unit is written low byte first, whatever the machine's byte order, and
        // without a byte order mark: "a" becomes 61 00. The file is not opened in text mode, so CR
        // and LF reach the disk as given.
        for (QChar c : text) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        f.write(bytes);
        return path;
    }

    // Revisions 1.1 .. 1.n; revision 1.k holds the lines "line 1" .. "line k".
    QString growingLog(int n)
    {
        QString log = kHead;
        for (int k = 1; k <= n; ++k) {
            // The day is k padded to two digits, which keeps the dates in order as strings too; n
            // must stay at 31 or below for them to be real dates.
            log += header(QStringLiteral("2026/01/%1 10:00:00").arg(k, 2, 10, QLatin1Char('0')),
                          QStringLiteral("1.%1").arg(k));
            if (k < n)
                log += QStringLiteral("%1a%2\r\n> line %2\r\n").arg(k).arg(k + 1);
        }
        log += QStringLiteral("# latest\r\n");
        for (int k = 1; k <= n; ++k)
            log += QStringLiteral("line %1\r\n").arg(k);
        return writeLog(log);
    }

    // The text that revision 1.n of growingLog must rebuild to.
    static QString lines(int n)
    {
        QString s;
        for (int k = 1; k <= n; ++k)
            s += QStringLiteral("line %1\r\n").arg(k);
        return s;
    }
};

TEST_F(DiffLogTest, TwoSavesAddingAFourthLine)
{
    const QString path = writeLog(kHead + header(QStringLiteral("2026/03/01 09:00:00"), QStringLiteral("1.1"))
                                  + QStringLiteral("3a4\r\n> four\r\n")
                                  + header(QStringLiteral("2026/03/01 09:05:00"), QStringLiteral("1.2"))
                                  + QStringLiteral("# latest\r\none\r\ntwo\r\nthree\r\nfour\r\n"));
    CEditEngine engine;
    ASSERT_TRUE(loadRevisionText(engine, path, QString(), QStringLiteral("1.1")));
    EXPECT_EQ(engine.text(), QStringLiteral("one\r\ntwo\r\nthree\r\n"));
    ASSERT_TRUE(loadRevisionText(engine, path, QString(), QStringLiteral("1.2")));
    EXPECT_EQ(engine.text(), QStringLiteral("one\r\ntwo\r\nthree\r\nfour\r\n"));
    // With an empty number the revision is chosen by its date instead.
    ASSERT_TRUE(loadRevisionText(engine, path, QStringLiteral("2026/03/01 09:00:00"), QString()));
    EXPECT_EQ(engine.text(), QStringLiteral("one\r\ntwo\r\nthree\r\n"));
}

TEST_F(DiffLogTest, RevisionNumbersCompareAsNumbers)
{
    // Twelve revisions are needed to reach two-digit numbers: as plain strings "1.10" sorts before
    // "1.2". Rebuilding 1.10 undoes "11a12" and then "10a11", leaving ten lines.
    const QString path = growingLog(12);
    CEditEngine engine;
    ASSERT_TRUE(loadRevisionText(engine, path, QString(), QStringLiteral("1.10")));
    EXPECT_EQ(engine.text(), lines(10));
    ASSERT_TRUE(loadRevisionText(engine, path, QString(), QStringLiteral("1.2")));
    EXPECT_EQ(engine.text(), lines(2));
    EXPECT_LT(compareRevisionNumbers(QStringLiteral("1.9"), QStringLiteral("1.10")), 0);
    EXPECT_EQ(compareRevisionNumbers(QStringLiteral("1.10"), QStringLiteral("1.10")), 0);
    // The part before the dot decides first, so 2.0 is above 1.12 although 0 is below 12.
    EXPECT_GT(compareRevisionNumbers(QStringLiteral("2.0"), QStringLiteral("1.12")), 0);
}

// Change, delete and add hunks in one block, with last lines without a line
// end on either side ("$ " lines).
TEST_F(DiffLogTest, ChangeDeleteAddAndLastLineWithoutLineEnd)
{
    // Older: a b c d (d with CR LF) q r; newer: a X Y c e(no line end).
    const QString older = QStringLiteral("a\r\nb\r\nc\r\nd\r\nq\r\nr");
    const QString path = writeLog(kHead + header(QStringLiteral("2026/04/01 08:00:00"), QStringLiteral("1.1"))
                                  + QStringLiteral("2c2,3\r\n< b\r\n---\r\n> X\r\n> Y\r\n"
                                                   "4,6c5\r\n< d\r\n< q\r\n$ r\n---\r\n$ e\n")
                                  + header(QStringLiteral("2026/04/02 08:00:00"), QStringLiteral("1.2"))
                                  + QStringLiteral("# latest\r\na\r\nX\r\nY\r\nc\r\ne"));
    CEditEngine engine;
    QString date;
    // The time asked for lies between the two revisions, so 1.1 is chosen, and date receives that
    // revision's own date rather than the one asked for.
    ASSERT_TRUE(loadRevisionAsOf(engine, path, true, QStringLiteral("2026/04/01 23:59:59"), date));
    EXPECT_EQ(engine.text(), older);
    EXPECT_EQ(date, QStringLiteral("2026/04/01 08:00:00"));

    // A delete hunk: the older text had a line the newer one lost.
    const QString path2 = writeLog(kHead + header(QStringLiteral("2026/04/01 08:00:00"), QStringLiteral("1.1"))
                                   + QStringLiteral("2d1\r\n< gone\r\n")
                                   + header(QStringLiteral("2026/04/02 08:00:00"), QStringLiteral("1.2"))
                                   + QStringLiteral("# latest\r\nkept\r\nlast\r\n"));
    ASSERT_TRUE(loadRevisionAsOf(engine, path2, true, QStringLiteral("2026/04/01 08:00:00"), date));
    EXPECT_EQ(engine.text(), QStringLiteral("kept\r\ngone\r\nlast\r\n"));
}

TEST_F(DiffLogTest, SelectionByDateAndTag)
{
    QString log = kHead;
    log += header(QStringLiteral("2026/05/01 10:00:00"), QStringLiteral("1.1"));
    // The tag is quoted here and bare in the next block; both must be found by the name alone.
    // Comment and tag lines stand between the header and the hunks and must not be taken for
    // either.
    log += QStringLiteral("## first\r\n# Tag=\"release\"\r\n1a2\r\n> line 2\r\n");
    log += header(QStringLiteral("2026/05/02 10:00:00"), QStringLiteral("1.2"));
    log += QStringLiteral("# Tag=later\r\n2a3\r\n> line 3\r\n");
    log += header(QStringLiteral("2026/05/03 10:00:00"), QStringLiteral("1.3"));
    log += QStringLiteral("# latest\r\n") + lines(3);
    const QString path = writeLog(log);

    // A lineCount of k stands for revision 1.k, whose text is lines(k). On rows with ok false,
    // lineCount and date are not checked.
    struct Case {
        bool byDate;
        const char *key;
        bool ok;
        int lineCount;
        const char *date;
    } cases[] = {
        {true, "2026/04/30 00:00:00", true, 1, "2026/05/01 10:00:00"},  // before every revision: the oldest
        {true, "2026/05/01 10:00:00", true, 1, "2026/05/01 10:00:00"},
        {true, "2026/05/02 12:00:00", true, 2, "2026/05/02 10:00:00"},
        {true, "2026/05/03 10:00:00", false, 0, ""},  // the newest is current: nothing to restore
        {false, "release", true, 1, "2026/05/01 10:00:00"},
        {false, "later", true, 2, "2026/05/02 10:00:00"},
        {false, "none", false, 0, ""},
    };
    for (const Case &c : cases) {
        // A fresh engine and date for each row keep the result of an earlier row from passing for
        // this one's.
        CEditEngine engine;
        QString date;
        const bool ok = loadRevisionAsOf(engine, path, c.byDate, QString::fromUtf8(c.key), date);
        EXPECT_EQ(ok, c.ok) << c.key;
        if (ok) {
            EXPECT_EQ(engine.text(), lines(c.lineCount)) << c.key;
            EXPECT_EQ(date, QString::fromUtf8(c.date)) << c.key;
        }
    }
}

TEST_F(DiffLogTest, DamagedOrForeignFiles)
{
    // Only the return values are checked below; what a refused load leaves in the engine is not
    // laid down here.
    CEditEngine engine;
    QString date;
    // Not a log at all.
    EXPECT_FALSE(loadRevisionText(engine, writeLog(QStringLiteral("hello\r\n")), QString(), QStringLiteral("1.1")));
    // Missing file.
    EXPECT_FALSE(loadRevisionAsOf(engine, dir.filePath(QStringLiteral("missing")), true, QStringLiteral("x"), date));
    // A block that runs to the end of the file: "# latest" is missing.
    const QString cut = writeLog(kHead + header(QStringLiteral("2026/06/01 10:00:00"), QStringLiteral("1.1"))
                                 + QStringLiteral("1a2\r\n> b\r\n")
                                 + header(QStringLiteral("2026/06/02 10:00:00"), QStringLiteral("1.2")));
    // Older revisions are rebuilt back from the newest text, so without it even the intact block
    // of 1.1 cannot be used.
    EXPECT_FALSE(loadRevisionText(engine, cut, QString(), QStringLiteral("1.1")));
    // A hunk whose line numbers lie outside the text is refused, not applied.
    const QString wild = writeLog(kHead + header(QStringLiteral("2026/06/01 10:00:00"), QStringLiteral("1.1"))
                                  + QStringLiteral("40c40\r\n< x\r\n---\r\n> y\r\n")
                                  + header(QStringLiteral("2026/06/02 10:00:00"), QStringLiteral("1.2"))
                                  + QStringLiteral("# latest\r\nonly\r\n"));
    EXPECT_FALSE(loadRevisionAsOf(engine, wild, true, QStringLiteral("2026/06/01 10:00:00"), date));
}

}  // namespace
