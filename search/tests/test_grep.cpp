// The grep engine over generated files: the edge cases of a run, each at the
// reader's default block size and at 16 bytes with identical output; one
// Japanese text in every character code against GNU grep on its UTF-8 copy;
// and a generated tree against "grep -rn" for patterns both dialects agree on.

#include "search/grep.h"
#include "search/grepoutput.h"

#include "engine/charcode.h"
#include "engine/codec.h"
#include "engine/tests/windowedge.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <atomic>
#include <thread>
#include <unistd.h>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << s.toStdString();
}

namespace {

struct SRun {
    QString output;
    int count = 0;
};

struct SGrepCase {
    const char *name;
    QString pattern;
    uint32_t flags = 0;
    QString types = QStringLiteral("*.*");
    bool inverted = false;
    bool namesOnly = false;
    bool firstOnly = false;
    bool subfolders = true;
    QString noDir = QString();
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

SRun runGrep(const QString &folder, const SGrepCase &c, int blockSize, bool abort = false, int charCode = 0,
             bool scanBytes = true)
{
    CGrepJob job;
    CGrepOutput out;
    job.output = &out;
    job.blockSize = blockSize;
    job.scanBytes = scanBytes;
    job.options.subfolders = c.subfolders;
    job.options.onlyFileName = c.namesOnly;
    job.options.excludedFolders = c.noDir;
    job.options.charCode = charCode;
    SGrepStart start;
    start.pattern = c.pattern;
    start.folder = folder;
    start.fileTypes = c.types;
    start.printNotMatching = c.inverted;
    start.firstMatchOnly = c.firstOnly;
    start.flags = c.flags;
    QString error;
    EXPECT_TRUE(prepareGrepRun(job, start, error)) << c.name << error.toStdString();
    job.abortRequested = abort;
    grepThreadProc(&job);
    SRun r;
    r.output = out.takeAll().replace(folder + QLatin1Char('/'), QString());
    r.count = job.matchCount;
    return r;
}

class GrepFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
    }
    QString path(const char *name) const { return root + QLatin1Char('/') + QString::fromUtf8(name); }
    QTemporaryDir dir;
    QString root;
};

QByteArray utf16le(const QString &s, bool bom)
{
    QByteArray b = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    b.append(reinterpret_cast<const char *>(s.constData()), s.size() * 2);
    return b;
}

TEST_F(GrepFixture, EdgeCasesAtEveryBlockSize)
{
    const QByteArray longLine = QByteArray(5000, 'a') + "needle" + QByteArray(300, 'b');
    QByteArray manyLines;
    for (int i = 1; i <= 40; ++i)
        manyLines += "line " + QByteArray::number(i) + (i % 7 == 0 ? " needle" : "") + "\r\n";
    writeFile(path("empty.txt"), QByteArray());
    writeFile(path("noend.txt"), "first\nsecond needle");
    writeFile(path("long.txt"), "x\ny\n" + longLine + "\nneedle end\n");
    writeFile(path("bom8.txt"), "\xEF\xBB\xBF" + manyLines);
    writeFile(path("plain8.txt"), manyLines);
    writeFile(path("bom16.txt"), utf16le(QString::fromLatin1(manyLines), true));
    writeFile(path("three.txt"), "needle 1\nneedle 2\nno\nneedle 3\n");
    writeFile(path("eof.txt"), QByteArray("a needle\nlast needle\x1A", 21));
    writeFile(path("prog.c"), "int needle;\n");
    writeFile(path("sub/inner.txt"), "deep needle\n");
    writeFile(path("skip/hidden.txt"), "skipped needle\n");
    writeFile(path("cr.txt"), "one\rtwo needle\rthree\r");

    const std::vector<SGrepCase> cases = {
        {"all", QStringLiteral("needle")},
        {"inverted", QStringLiteral("needle"), 0, QStringLiteral("*.txt"), true},
        {"names only", QStringLiteral("needle"), 0, QStringLiteral("three.txt"), false, true},
        {"first only", QStringLiteral("needle"), 0, QStringLiteral("three.txt"), false, false, true},
        {"c twice", QStringLiteral("needle"), 0, QStringLiteral("*.c;*.*")},
        {"no subfolders", QStringLiteral("needle"), 0, QStringLiteral("*.txt"), false, false, false, false},
        {"noGrepDir",
         QStringLiteral("needle"),
         0,
         QStringLiteral("*.txt"),
         false,
         false,
         false,
         true,
         QStringLiteral("sk*")},
        {"regex", QStringLiteral("^line [0-9]+ n"), 1, QStringLiteral("*8.txt")},
        {"no match", QStringLiteral("zebra"), 0},
    };
    for (const SGrepCase &c : cases) {
        const SRun big = runGrep(root, c, 1 << 16);
        const SRun small = runGrep(root, c, 16);
        EXPECT_EQ(big.output, small.output) << c.name;
        EXPECT_EQ(big.count, small.count) << c.name;
    }

    const SRun all = runGrep(root, cases[0], 16);
    const QString &o = all.output;
    EXPECT_FALSE(o.contains(QStringLiteral("empty.txt")));
    EXPECT_TRUE(o.contains(QStringLiteral("noend.txt(2):second needle"))) << o.toStdString();
    EXPECT_TRUE(o.contains(QStringLiteral("noend.txt(2):second needle\n")));
    EXPECT_TRUE(o.contains(QStringLiteral("long.txt(3):") + QString::fromLatin1(longLine) + QLatin1Char('\n')));
    EXPECT_TRUE(o.contains(QStringLiteral("long.txt(4):needle end\n")));
    for (int i : {7, 14, 21, 28, 35}) {
        const QString line = QStringLiteral("(%1):line %1 needle\r\n").arg(i);
        for (const char *f : {"bom8.txt", "plain8.txt", "bom16.txt"})
            EXPECT_TRUE(o.contains(QString::fromLatin1(f) + line)) << f << " " << i;
    }
    EXPECT_FALSE(o.contains(QChar(0xFEFF)));
    EXPECT_TRUE(o.contains(QStringLiteral("eof.txt(2):last needle")));
    EXPECT_FALSE(o.contains(QChar(0x1A)));
    EXPECT_TRUE(o.contains(QStringLiteral("sub/inner.txt(1):deep needle")));
    EXPECT_TRUE(o.contains(QStringLiteral("cr.txt(2):two needle\r")));

    const SRun inv = runGrep(root, cases[1], 16);
    EXPECT_TRUE(inv.output.contains(QStringLiteral("three.txt(3):no\n")));
    EXPECT_TRUE(inv.output.contains(QStringLiteral("plain8.txt(6):line 6\r\n")));
    EXPECT_FALSE(inv.output.contains(QStringLiteral("line 7")));
    EXPECT_FALSE(inv.output.contains(QStringLiteral("three.txt(1)")));
    EXPECT_EQ(inv.count,
              runGrep(root, SGrepCase{"count", QStringLiteral("needle"), 0, QStringLiteral("*.txt")}, 16).count);

    const SRun names = runGrep(root, cases[2], 16);
    EXPECT_EQ(names.output, QStringLiteral("\"three.txt\"\n"));
    EXPECT_EQ(names.count, 1);
    EXPECT_EQ(runGrep(root, cases[3], 16).output, QStringLiteral("three.txt(1):needle 1\n"));
    EXPECT_EQ(runGrep(root, cases[4], 16).output.count(QStringLiteral("prog.c(1):int needle;")), 2);
    EXPECT_FALSE(runGrep(root, cases[5], 16).output.contains(QStringLiteral("inner.txt")));
    const SRun noDir = runGrep(root, cases[6], 16);
    EXPECT_TRUE(noDir.output.contains(QStringLiteral("inner.txt")));
    EXPECT_FALSE(noDir.output.contains(QStringLiteral("hidden.txt")));
    EXPECT_EQ(runGrep(root, cases[8], 16).count, 0);

    const SRun aborted = runGrep(root, cases[0], 16, true);
    EXPECT_TRUE(aborted.output.endsWith(QStringLiteral("\r\ngrepを中断しました。\r\n")));
}

TEST(Grep, SecondStartIgnoredAndBadPatternReported)
{
    CGrepJob job;
    SGrepStart start;
    start.pattern = QStringLiteral("a");
    start.fileTypes = QStringLiteral("*.*");
    QString error;
    ASSERT_TRUE(prepareGrepRun(job, start, error));
    start.pattern = QStringLiteral("b");
    EXPECT_FALSE(prepareGrepRun(job, start, error));
    EXPECT_EQ(job.pattern, QStringLiteral("a"));
    job.busy = false;
    start.pattern = QStringLiteral("(a");
    start.flags = 1;
    EXPECT_FALSE(prepareGrepRun(job, start, error));
    EXPECT_TRUE(error.endsWith(QStringLiteral("\r\n")));
    EXPECT_FALSE(job.busy);
    start.pattern.clear();
    EXPECT_FALSE(prepareGrepRun(job, start, error));
    EXPECT_TRUE(error.isEmpty());
}

TEST(Grep, LineBoundaryCountsUtf16LineEndsOnlyAtEvenOffsets)
{
    // "ਅ一" is 05 0A 00 4E in UTF-16LE: the 0A is no line end
    const QByteArray le = utf16le(QStringLiteral("ਅ一\nx"), false);
    EXPECT_EQ(lastLineBoundary(le.constData(), int(le.size()), 4, false), 6);
    EXPECT_EQ(lastLineBoundary(le.constData(), 4, 4, false), 0);
    EXPECT_EQ(lastLineBoundary("ab\r", 3, 1, false), 0);  // perhaps a CR LF
    EXPECT_EQ(lastLineBoundary("ab\r", 3, 1, true), 3);
    EXPECT_EQ(lastLineBoundary("a\nb\r\nc", 6, 6, false), 5);
}

// Plain patterns are looked for in the files' own bytes first; the lines found
// must be those that decoding every block finds. The files mix characters
// whose bytes hold other characters' bytes (Shift_JIS trail bytes that are
// ASCII), characters with two byte forms, undecodable bytes before a line end,
// overlong and cut UTF-8 forms, and the three line ends.
TEST_F(GrepFixture, ByteScanFindsWhatDecodingFinds)
{
    const std::vector<QByteArray> common = {
        "abc", "\\", " word", "word", "x\\", "\r", "\n", "\r\n", "\n", " ", "\xff", "c\\d"};
    struct SFile {
        const char *name;
        int code;
        std::vector<QByteArray> tokens;
    };
    const std::vector<SFile> files = {
        {"sjis.txt",
         1,
         {"\x95\x5c", "\x83\x5c", "\x8e\xa6", "\x95\x5c\x8e\xa6", "\x87\x54", "\xfa\x4a", "\x81\n", "\xb1", "\x81"}},
        {"euc.txt",
         2,
         {"\xc9\xbd", "\xbc\xa8", "\xa5\xbd", "\xc9\xbd\xbc\xa8", "\x8f\xb0\xa1", "\xa1\n", "\x8e\xb1", "\x8f"}},
        {"utf8.txt",
         6,
         {QString::fromUtf16(u"表").toUtf8(),
          QString::fromUtf16(u"示").toUtf8(),
          QString::fromUtf16(u"ソ").toUtf8(),
          QString::fromUtf16(u"表示").toUtf8(),
          QString::fromUtf16(u"\U0002000B").toUtf8(),
          "\xc0\xaf",
          "\xe8\xa1\n",
          "\xed\xa0\x80",
          "\xe8"}},
    };
    quint32 seed = 11;
    auto next = [&](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (const SFile &f : files) {
        QByteArray body;
        for (int i = 0; i < 3000; ++i) {
            const bool own = next(2) != 0;
            const auto &list = own ? f.tokens : common;
            body += list[next(quint32(list.size()))];
        }
        writeFile(path(f.name), body + "\x1a");
    }
    struct SPattern {
        QString text;
        uint32_t flags;
    };
    const std::vector<SPattern> patterns = {
        {QStringLiteral("\\"), 0},
        {QStringLiteral("c\\"), 0},
        {QStringLiteral("word"), 0x60000},
        {QStringLiteral(" word"), 0x20000},
        {QString::fromUtf16(u"表"), 0},
        {QString::fromUtf16(u"表示"), 0},
        {QString::fromUtf16(u"ソ"), 0},
        {QString::fromUtf16(u"Ⅰ"), 0},
        {QString::fromUtf16(u"ｱ"), 0},
        {QString::fromUtf16(u"\U0002000B"), 0},
        {QStringLiteral("/"), 0},
        {QStringLiteral("zebra"), 0},
    };
    int found = 0;
    for (const SFile &f : files)
        for (const SPattern &p : patterns)
            for (int block : {1 << 16, 16}) {
                const SGrepCase g{"bytes", p.text, p.flags, QString::fromLatin1(f.name)};
                const SRun bytes = runGrep(root, g, block, false, f.code);
                const SRun decoded = runGrep(root, g, block, false, f.code, false);
                EXPECT_EQ(bytes.output, decoded.output) << f.name << " " << p.text.toStdString() << " " << block;
                EXPECT_EQ(bytes.count, decoded.count) << f.name << " " << p.text.toStdString();
                found += bytes.count;
            }
    EXPECT_GT(found, 1000);

    // which patterns can be looked for in bytes at all
    QByteArray b;
    EXPECT_TRUE(uniqueByteForm(QString::fromUtf16(u"表示"), 1, b));
    EXPECT_EQ(b, QByteArray("\x95\x5c\x8e\xa6"));
    EXPECT_FALSE(uniqueByteForm(QString::fromUtf16(u"Ⅰ"), 1, b));  // NEC and IBM forms
    EXPECT_TRUE(uniqueByteForm(QString::fromUtf16(u"表示"), 2, b));
    EXPECT_EQ(b, QByteArray("\xc9\xbd\xbc\xa8"));
    EXPECT_FALSE(uniqueByteForm(QStringLiteral("a\xdc80"), 6, b));  // a kept byte
    EXPECT_TRUE(uniqueByteForm(QString::fromUtf16(u"\U0002000B"), 6, b));
    EXPECT_FALSE(uniqueByteForm(QStringLiteral("a"), 3, b));
}

// GNU grep's line numbers of a pattern in a UTF-8 file.
std::set<int> gnuGrepLines(const QString &file, const QString &pattern, const QStringList &options = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("grep"),
            QStringList{QStringLiteral("-n")} + options + QStringList{QStringLiteral("--"), pattern, file});
    p.waitForFinished(30000);
    std::set<int> lines;
    for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines.insert(l.section(QLatin1Char(':'), 0, 0).toInt());
    return lines;
}

std::set<int> ourLines(const QString &output)
{
    std::set<int> lines;
    static const QRegularExpression re(QStringLiteral("\\((\\d+)\\):"));
    for (const QString &l : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto m = re.match(l);
        if (m.hasMatch())
            lines.insert(m.captured(1).toInt());
    }
    return lines;
}

TEST_F(GrepFixture, JapaneseTextInEveryCodeAgreesWithGnuGrep)
{
    if (QStandardPaths::findExecutable(QStringLiteral("grep")).isEmpty())
        GTEST_SKIP() << "grep is not installed";
    QString text;
    for (int i = 0; i < 60; ++i) {
        switch (i % 5) {
        case 0:
            text += QStringLiteral("検索する文字列 %1 行目\n").arg(i + 1);
            break;
        case 1:
            text += QStringLiteral("置換とエディタ ｱﾄﾞﾚｽ\n");
            break;
        case 2:
            text += QStringLiteral("plain ascii line\n");
            break;
        case 3:
            text += QStringLiteral("正規表現の文字列です\n");
            break;
        default:
            text += QStringLiteral("ファイル名と行番号\n");
            break;
        }
    }
    const QString utf16Text = text + QStringLiteral("ਅ一 文字列\n");
    writeFile(path("utf8.txt"), text.toUtf8());
    writeFile(path("utf16.txt"), utf16Text.toUtf8());
    struct SCode {
        const char *file;
        QByteArray bytes;
        bool utf16 = false;
    };
    auto enc = [&](const QString &t, int code, bool bom) { return encodeText(t, code, bom).bytes; };
    const std::vector<SCode> codes = {
        {"sjis.txt", enc(text, 1, false)},
        {"euc.txt", enc(text, 2, false)},
        {"jis.txt", enc(text, 3, false)},
        {"u8bom.txt", enc(text, 6, true)},
        {"le.txt", enc(utf16Text, 4, false), true},
        {"lebom.txt", enc(utf16Text, 4, true), true},
        {"be.txt", enc(utf16Text, 5, false), true},
        {"bebom.txt", enc(utf16Text, 5, true), true},
    };
    for (const SCode &c : codes)
        writeFile(root + QStringLiteral("/j/") + QString::fromLatin1(c.file), c.bytes);
    for (const QString &pat : {QStringLiteral("文字列"), QStringLiteral("ｱﾄﾞﾚｽ"), QStringLiteral("行目$")}) {
        const std::set<int> want = gnuGrepLines(path("utf8.txt"), pat);
        const std::set<int> want16 = gnuGrepLines(path("utf16.txt"), pat);
        ASSERT_FALSE(want.empty());
        for (const SCode &c : codes) {
            for (int block : {1 << 16, 16}) {
                SGrepCase g{"jp", pat, 1, QString::fromLatin1(c.file)};
                const SRun r = runGrep(root + QStringLiteral("/j"), g, block);
                EXPECT_EQ(ourLines(r.output), c.utf16 ? want16 : want)
                    << c.file << " " << pat.toStdString() << " block " << block << "\n"
                    << r.output.toStdString();
            }
        }
    }
}

TEST_F(GrepFixture, TreeAgreesWithGrepRecursive)
{
    if (QStandardPaths::findExecutable(QStringLiteral("grep")).isEmpty())
        GTEST_SKIP() << "grep is not installed";
    static const char *words[] = {"alpha", "Beta", "gamma_1", "#define", "x", "foo(bar)", "delta", "BETA", "epsilon"};
    quint32 seed = 7;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % 1000;
    };
    for (int f = 0; f < 30; ++f) {
        QByteArray body;
        const int lines = int(next() % 40);
        for (int l = 0; l < lines; ++l) {
            const int n = int(next() % 6);
            for (int w = 0; w < n; ++w)
                body += QByteArray(w ? " " : "") + words[next() % 9];
            body += "\n";
        }
        const QString name = QStringLiteral("%1/d%2/f%3.%4")
                                 .arg(root)
                                 .arg(f % 4)
                                 .arg(f)
                                 .arg(f % 3 == 0 ? QStringLiteral("c") : QStringLiteral("txt"));
        writeFile(f % 5 == 0 ? root + QStringLiteral("/top%1").arg(f) : name, body);
    }
    struct SPair {
        QString ours;
        uint32_t flags;
        QStringList grepArgs;
    };
    const std::vector<SPair> pairs = {
        {QStringLiteral("alpha"), 0, {QStringLiteral("-F"), QStringLiteral("alpha")}},
        {QStringLiteral("beta"), 2, {QStringLiteral("-i"), QStringLiteral("-F"), QStringLiteral("beta")}},
        {QStringLiteral("(gamma|delta)[_0-9]*"), 1, {QStringLiteral("-E"), QStringLiteral("(gamma|delta)[_0-9]*")}},
        {QStringLiteral("^#define"), 1, {QStringLiteral("-E"), QStringLiteral("^#define")}},
        {QStringLiteral("x"), 0x60000, {QStringLiteral("-w"), QStringLiteral("x")}},
        {QStringLiteral("zeta"), 0, {QStringLiteral("zeta")}},
        {QStringLiteral("e"), 0, {QStringLiteral("-v"), QStringLiteral("e")}},
    };
    for (const SPair &p : pairs) {
        const bool inverted = p.grepArgs.contains(QStringLiteral("-v"));
        SGrepCase g{"tree", p.ours, p.flags, QStringLiteral("*"), inverted};
        const SRun r = runGrep(root, g, 64);
        std::set<QString> ours, theirs;
        static const QRegularExpression re(QStringLiteral("^(.*)\\((\\d+)\\):"));
        for (const QString &l : r.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const auto m = re.match(l);
            if (m.hasMatch())
                ours.insert(m.captured(1) + QLatin1Char(':') + m.captured(2));
        }
        QProcess gp;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        gp.setProcessEnvironment(env);
        gp.setWorkingDirectory(root);
        gp.start(QStringLiteral("grep"),
                 QStringList{QStringLiteral("-rn")} + p.grepArgs + QStringList{QStringLiteral(".")});
        gp.waitForFinished(30000);
        for (const QString &l :
             QString::fromUtf8(gp.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            theirs.insert(l.section(QLatin1Char(':'), 0, 1).mid(2));
        EXPECT_EQ(ours, theirs) << p.ours.toStdString();
    }
}

}  // namespace

namespace {

// The worker on its own thread: text arrives through the locked queue while
// this thread drains it, and the host hears progress and the end.
class CCountingHost : public IGrepHost {
public:
    void grepProgress(const QString &) override { ++progress; }
    void grepOpenDocument(const QString &) override {}
    void grepCloseProgress() override { ++closes; }
    void grepDone() override { done = true; }
    std::atomic<int> progress{0}, closes{0};
    std::atomic<bool> done{false};
};

TEST_F(GrepFixture, WorkerThreadDeliversThroughTheQueue)
{
    for (int i = 0; i < 40; ++i)
        writeFile(root + QStringLiteral("/d%1/f%2.txt").arg(i % 5).arg(i), QByteArray("x\nneedle\n").repeated(20));
    CGrepJob job;
    CGrepOutput out;
    CCountingHost host;
    job.output = &out;
    job.host = &host;
    SGrepStart start;
    start.pattern = QStringLiteral("needle");
    start.folder = root;
    start.fileTypes = QStringLiteral("*.txt");
    QString error;
    ASSERT_TRUE(prepareGrepRun(job, start, error));
    job.workerRunning = true;
    std::thread worker([&job] { grepThreadProc(&job); });
    QString text;
    while (!host.done)
        text += out.takeAll();
    worker.join();
    text += out.takeAll();
    EXPECT_EQ(job.matchCount, 800);
    EXPECT_EQ(text.count(QStringLiteral("):needle\n")), 800);
    EXPECT_FALSE(job.workerRunning);
    EXPECT_EQ(host.progress, 12);  // six folders, each entered for its files and for its subfolders
    EXPECT_EQ(host.closes, 1);
}

}  // namespace

// The output's blocks: the text in order across blocks that grow into huge
// pages, each append whole in one block, a taker on another thread seeing
// every unit once, and one append longer than the block it comes to.
TEST(GrepOutputBlocks, KeepTheTextInOrderWholeAppendsEach)
{
    CGrepOutput out;
    QString want;
    std::vector<QString> pieces;
    for (int i = 0; i < 20000; ++i)
        pieces.push_back(QStringLiteral("f%1.txt(%2):").arg(i % 7).arg(i) + QString(i % 300, QChar(u'a' + i % 26))
                         + QLatin1Char('\n'));
    pieces.push_back(QString(5 << 20, QChar(u'z')) + QLatin1Char('\n'));  // larger than the block it comes to
    for (const QString &p : pieces)
        want += p;
    std::atomic<bool> written{false};
    std::thread writer([&] {
        for (const QString &p : pieces)
            out.append(p);
        written = true;
    });
    QString got;
    size_t blocks = 0;
    bool wholeAppends = true;
    for (bool last = false; !last;) {
        last = written;
        for (QString &b : out.takeBlocks()) {
            ++blocks;
            wholeAppends = wholeAppends && !b.isEmpty() && b.endsWith(QLatin1Char('\n'));
            got += b;
        }
    }
    writer.join();
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(wholeAppends);
    EXPECT_GT(blocks, 1u);
    EXPECT_TRUE(got == want) << got.size() << " " << want.size();

    // taken at once: one text, and clear drops what was not taken
    for (int i = 0; i < 3; ++i)
        out.append(pieces[size_t(i)]);
    EXPECT_EQ(out.takeAll(), pieces[0] + pieces[1] + pieces[2]);
    out.append(pieces[3]);
    out.clear();
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(out.takeAll().isEmpty());
}

// Blocks written again: a block is written into again only once every taker
// has let it go (a block still held keeps its text), and then it holds the
// new text alone, in order; blocks kept by the output and one let go after
// several others are taken make no difference to the text.
TEST(GrepOutputBlocks, WriteABlockAgainOnlyOnceItsTakersLetItGo)
{
    CGrepOutput out;
    auto run = [&](int seed) {
        QString text;
        for (int i = 0; i < 3000; ++i) {
            const QString line = QStringLiteral("r%1 f.txt(%2):").arg(seed).arg(i)
                                 + QString(i % 500, QChar(u'a' + (i + seed) % 26)) + QLatin1Char('\n');
            out.append(line);
            text += line;
        }
        return text;
    };
    auto joined = [](const std::vector<QString> &blocks) {
        QString t;
        for (const QString &b : blocks)
            t += b;
        return t;
    };
    const QString first = run(1);
    std::vector<QString> held = out.takeBlocks();
    ASSERT_GT(held.size(), 1u);
    std::set<const QChar *> heldUnits;
    for (const QString &b : held)
        heldUnits.insert(b.constData());

    // every block of the first run still held: none is written again
    const QString second = run(2);
    const std::vector<QString> secondBlocks = out.takeBlocks();
    EXPECT_EQ(joined(secondBlocks), second);
    for (const QString &b : secondBlocks)
        EXPECT_FALSE(heldUnits.count(b.constData()));
    EXPECT_EQ(joined(held), first);

    // the first run's blocks let go (and the second's held): written again,
    // each with the new text only
    held.clear();
    const QString third = run(3);
    std::vector<QString> thirdBlocks = out.takeBlocks();
    size_t reused = 0;
    for (const QString &b : thirdBlocks)
        reused += heldUnits.count(b.constData());
    EXPECT_GT(reused, 0u);
    EXPECT_EQ(joined(thirdBlocks), third);
    EXPECT_EQ(joined(secondBlocks), second);

    // a taker that writes into a block the output shares writes into its copy
    thirdBlocks.front() += QStringLiteral("taker's own");
    thirdBlocks.clear();
    const QString fourth = run(4);
    EXPECT_EQ(out.takeAll(), fourth);
}

// A plain pattern and the regular expression of the same text give the same
// output: line ends of every kind, blocks cut anywhere, word bounds, lines
// without an end, a long line and non-ASCII neighbours.
TEST_F(GrepFixture, PlainPatternAndItsRegexGiveTheSameLines)
{
    writeFile(path("crlf.txt"), "one word\r\ntwo words\r\nwordy\r\n\r\nword");
    writeFile(path("cr.txt"), "x\rword\rword word\r\rsword\r");
    writeFile(path("lf.txt"), QByteArray(5000, 'a') + " word\nnothing\n" + QByteArray(300, 'w') + "ord\n");
    writeFile(path("sjis.txt"),
              QByteArray("\x95\xb6\x8e\x9a word\n", 10) + "word\n" + QByteArray("\x83\x8f\x81\x5b\x83\x68\n", 7));
    writeFile(path("sub/tail.txt"), "word");
    struct SPattern {
        const char *text;
        uint32_t flags;
    } const patterns[] = {{"word", 0}, {"word", 0x60000}, {"or", 0}, {"d w", 0}};
    for (const SPattern &p : patterns)
        for (int block : {16, 64, 1 << 16}) {
            const SRun bytes = runGrep(root, {"plain", QString::fromLatin1(p.text), p.flags}, block);
            const SRun decoded = runGrep(root, {"regex", QString::fromLatin1(p.text), p.flags | 1}, block);
            EXPECT_EQ(bytes.output, decoded.output) << p.text << " " << block;
            EXPECT_EQ(bytes.count, decoded.count) << p.text << " " << block;
            EXPECT_GT(bytes.count, 0) << p.text;
        }
}

// Output a reader can follow line by line: every result ends a line (a last
// line without a line end, CR-only lines), a binary file says only that it
// matches, and every folder or file that could not be read is named in the
// summary.
TEST_F(GrepFixture, EveryResultEndsALineAndUnreadablePlacesAreNamed)
{
    writeFile(path("noend.txt"), "first\nlast needle");
    writeFile(path("cr.txt"), "one needle\rtwo\rthree needle");
    writeFile(path("bin.dat"),
              QByteArray("\x7F"
                         "ELF\x02\x01\x01\x00\x00\x00 needle \x00\x00\x01\x02\x03\n",
                         24));
    writeFile(path("le.txt"), utf16le(QStringLiteral("needle here\nnone\n"), false));
    writeFile(path("secret.txt"), "a needle\n");
    writeFile(path("locked/inner.txt"), "a needle\n");
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0755), 0);
    for (const char *f : {"noend.txt", "cr.txt", "bin.dat", "le.txt"})
        ASSERT_EQ(::chmod(QFile::encodeName(path(f)).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path("secret.txt")).constData(), 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path("locked")).constData(), 0), 0);
    // Permissions do not stop the superuser: the file checks of this thread
    // run as nobody while the grep runs.
    const bool root0 = ::geteuid() == 0;
    if (root0)
        ::setfsuid(65534);

    CGrepJob job;
    CGrepOutput out;
    job.output = &out;
    job.blockSize = 16;
    SGrepStart start;
    start.pattern = QStringLiteral("needle");
    start.folder = root;
    start.fileTypes = QStringLiteral("*");
    QString error;
    ASSERT_TRUE(prepareGrepRun(job, start, error));
    grepThreadProc(&job);
    if (root0)
        ::setfsuid(0);
    ::chmod(QFile::encodeName(path("locked")).constData(), 0755);

    const QString results = out.takeAll().replace(root + QLatin1Char('/'), QString());
    EXPECT_EQ(results,
              QStringLiteral("Binary file bin.dat matches\n"
                             "cr.txt(1):one needle\r\n"
                             "cr.txt(3):three needle\n"
                             "le.txt(1):needle here\n"
                             "noend.txt(2):last needle\n"
                             "\r\n*** can't open 'secret.txt'\r\n"));
    EXPECT_EQ(job.matchCount, 5);
    const QString summary = grepSummaryText(job, 0).replace(root + QLatin1Char('/'), QString());
    EXPECT_TRUE(summary.contains(QStringLiteral("  検索したファイル拡張子：dat, txt\r\n"
                                                "  読み込めませんでした：secret.txt\r\n"
                                                "  読み込めませんでした：locked\r\n"
                                                "  5 行がマッチしました。")))
        << summary.toStdString();
}

// Binary files: a NUL byte in a byte code's text; UTF-16 without a mark is
// text while it holds no NUL or control units.
TEST(Grep, BinaryFilesAreToldFromUtf16Text)
{
    struct Row {
        QByteArray head;
        int code, bom;
        bool binary;
    };
    const Row rows[] = {
        {QByteArray("plain text\n"), CharCodeUtf8, 0, false},
        {QByteArray("a\0b\n", 4), CharCodeSjis, 0, true},
        {QByteArray("a\0b\0\n\0", 6), CharCodeUtf16Le, 0, false},
        {QByteArray("\0a\0b\0\n", 6), CharCodeUtf16Be, 0, false},
        {QByteArray("\x7F"
                    "ELF\x02\x01\x01\x00\x00\x00\x00\x00",
                    12),
         CharCodeUtf16Le,
         0,
         true},
        {QByteArray("\xFF\xFE\x00\x00\x01\x00", 6), CharCodeUtf16Le, 2, false},
    };
    for (const Row &r : rows)
        EXPECT_EQ(looksBinary(r.head.constData(), int(r.head.size()), r.code, r.bom), r.binary)
            << r.head.toHex().toStdString();
}

// GNU grep's output for a pattern in one file (the current folder), its
// message about a binary file written as this grep writes it.
QString gnuGrepOutput(const QString &folder, const QString &file, const QString &pattern)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("grep"), {QStringLiteral("-n"), QStringLiteral("--"), pattern, file});
    p.waitForFinished(30000);
    QString out;
    static const QRegularExpression numbered(QStringLiteral("^(\\d+):"));
    for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (l.endsWith(QStringLiteral("grep: %1: binary file matches").arg(file)))
            out += QStringLiteral("Binary file %1 matches\n").arg(file);
        else
            out += QString(l).replace(numbered, file + QStringLiteral("(\\1):")) + QLatin1Char('\n');
    }
    return out;
}

// Binary files are told as they are read and reported as GNU grep reports
// them: a NUL byte in the first bytes makes the whole file binary (an
// executable too, whose runs of NUL bytes are no UTF-16 text), a later one
// the file from its line on; a file with a byte-order mark is text.
TEST_F(GrepFixture, BinaryFilesAgreeWithGnuGrep)
{
    if (QStandardPaths::findExecutable(QStringLiteral("grep")).isEmpty())
        GTEST_SKIP() << "grep is not installed";
    QFile program(QStringLiteral("/bin/true"));
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    const QByteArray executable = program.readAll();
    ASSERT_TRUE(executable.startsWith("\x7F"
                                      "ELF"));
    QByteArray filler;
    while (filler.size() < 300000)
        filler += "filler line of text\n";
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"elf", executable + "needle\n"},
        {"elf_inside", executable.left(5000) + "needle" + executable.mid(5000)},
        {"head_nul", QByteArray("needle 1\nab\0cd\nneedle 2\n", 24)},
        {"late_nul", "needle 1\n" + filler + QByteArray("a\0b needle 2\nneedle 3\n", 23)},
        {"late_nul_no_match", "needle 1\n" + filler + QByteArray("a\0b\nneedle\n", 11)},
        {"late_nul_before", "needle 1\n" + filler + QByteArray("a\0b\n", 4) + filler + "needle 2\n"},
        {"text", "needle\n" + filler + "needle\n"},
    };
    for (const auto &f : files) {
        writeFile(path(f.name), f.bytes);
        const QString want = gnuGrepOutput(root, QString::fromLatin1(f.name), QStringLiteral("needle"));
        for (int block : {1 << 18, 1 << 16, 16}) {
            SGrepCase g{"binary", QStringLiteral("needle"), 0, QString::fromLatin1(f.name)};
            EXPECT_EQ(runGrep(root, g, block).output, want) << f.name << " " << block;
            g.flags = 1;  // a regular expression decodes every block
            EXPECT_EQ(runGrep(root, g, block).output, want) << f.name << " " << block << " regex";
        }
    }
}

// A UTF-8 text whose full-width brackets make more Shift_JIS pairs than
// UTF-8 bytes, which Shift_JIS cannot read whole, is read as UTF-8 (as GNU
// grep reads it) at the head and after 70 KB of ASCII, and the binary view's
// text column takes the same code.
TEST_F(GrepFixture, CodeThatReadsTheTextWholeIsTaken)
{
    if (QStandardPaths::findExecutable(QStringLiteral("grep")).isEmpty())
        GTEST_SKIP() << "grep is not installed";
    const QByteArray text = QStringLiteral("alpha beta\n（gamma）delta (x)\nline three\n…\n").toUtf8();
    QByteArray ascii;
    for (int i = 0; ascii.size() < 70000; ++i)
        ascii += "ascii line " + QByteArray::number(i) + "\n";
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {{"head.txt", text}, {"late.txt", ascii + text}};
    for (const auto &f : files) {
        writeFile(path(f.name), f.bytes);
        for (const QString &pat : {QStringLiteral("（gamma）"), QStringLiteral("…"), QStringLiteral("a）d")}) {
            const QString want = gnuGrepOutput(root, QString::fromLatin1(f.name), pat);
            ASSERT_FALSE(want.isEmpty()) << f.name;
            for (int block : {1 << 16, 16}) {
                SGrepCase g{"whole", pat, 0, QString::fromLatin1(f.name)};
                EXPECT_EQ(runGrep(root, g, block).output, want) << f.name << " " << block;
                g.flags = 1;
                EXPECT_EQ(runGrep(root, g, block).output, want) << f.name << " " << block << " regex";
            }
        }
        EXPECT_EQ(dataTextCode(f.bytes.constData(), int(f.bytes.size()), SCharCodeDetectSettings()), CharCodeUtf8)
            << f.name;
    }
}

// Plain ASCII decides nothing: a UTF-8 file whose first bytes are ASCII is
// still read as UTF-8, wherever its first other byte lies (after many lines,
// or far into one long line), and its Japanese lines are found where GNU grep
// finds them.
TEST_F(GrepFixture, AsciiHeadDoesNotDecideTheCode)
{
    QByteArray lines;
    for (int i = 0; lines.size() < 70000; ++i)
        lines += "ascii line " + QByteArray::number(i) + "\n";
    const QByteArray japanese = QStringLiteral("日本語の行").toUtf8();
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"late.txt", lines + japanese + "\n"},
        {"long.txt", QByteArray(40000, 'a') + japanese + QByteArray(160000, 'b') + "\n"},
        {"longer.txt",
         "x\n" + QByteArray(150000, 'a') + " ascii " + japanese + QByteArray(50000, 'b') + "\nlast 日本語\n"},
    };
    for (const auto &f : files) {
        writeFile(path(f.name), f.bytes);
        for (const QString &pat : {QStringLiteral("日本語"), QStringLiteral("の行")}) {
            const std::set<int> want = gnuGrepLines(path(f.name), pat);
            ASSERT_FALSE(want.empty()) << f.name;
            for (int block : {1 << 18, 1 << 16, 16}) {
                const SRun r = runGrep(root, SGrepCase{"late", pat, 0, QString::fromLatin1(f.name)}, block);
                EXPECT_EQ(ourLines(r.output), want) << f.name << " " << block;
                EXPECT_TRUE(r.output.contains(QString::fromUtf8(japanese))) << f.name << " " << block;
            }
        }
    }
}

// The first Japanese byte at every offset about the end of the 16 KB head
// the code is told from (and of the loader's 64 KB window), in each byte
// code (iconv writes the bytes): its lines are found where GNU grep finds
// them in the UTF-8 file.
TEST_F(GrepFixture, FirstJapaneseByteAtTheEndOfTheHead)
{
    if (QStandardPaths::findExecutable(QStringLiteral("grep")).isEmpty())
        GTEST_SKIP() << "grep is not installed";
    const QString word = QString::fromUtf8(windowedge::word());
    for (const int offset : windowedge::offsets()) {
        const QString utf8 = QStringLiteral("utf8_%1.txt").arg(offset);
        writeFile(path(utf8.toUtf8().constData()), windowedge::utf8Text(offset));
        const std::set<int> want = gnuGrepLines(path(utf8.toUtf8().constData()), word);
        ASSERT_EQ(want.size(), 2u) << offset;
        for (const windowedge::SCode &code : windowedge::kCodes) {
            const QString name = QStringLiteral("%1_%2.txt").arg(QString::fromLatin1(code.iconvName)).arg(offset);
            writeFile(root + QStringLiteral("/edge/") + name, windowedge::text(offset, code));
            for (int block : {1 << 16, 16}) {
                const SRun r = runGrep(root + QStringLiteral("/edge"), SGrepCase{"edge", word, 0, name}, block);
                EXPECT_EQ(ourLines(r.output), want) << name.toStdString() << " block " << block;
            }
        }
    }
}

// A JIS two-byte run that goes on over a line end is read on from line to
// line and from block to block, as iconv reads it: the second line is 唖.
TEST_F(GrepFixture, JisRunOverALineEndIsReadOn)
{
    writeFile(path("run.txt"), "ascii\r\n\x1B$B0!\r\n0\"\x1B(B\r\nend\r\n");
    for (int code : {0, int(CharCodeJis)}) {
        for (int block : {1 << 16, 16}) {
            const SRun r =
                runGrep(root, SGrepCase{"run", QStringLiteral("唖"), 0, QStringLiteral("run.txt")}, block, false, code);
            EXPECT_EQ(ourLines(r.output), std::set<int>{3}) << code << " block " << block << "\n"
                                                            << r.output.toStdString();
        }
    }
}

// The literal a regular expression is looked for by in a file's bytes: of
// the runs of characters every match holds (outside groups and repeats that
// may leave them out), the one with the rarest character; nothing where an item could match a line end or
// the dialect is not plain enough to tell.
TEST(Grep, RequiredLiteralOfARegularExpression)
{
    const struct {
        const char16_t *pattern;
        const char16_t *literal;
    } cases[] = {
        {u"u?int(8|16|32|64)_t [a-z_]+;", u"_t "},
        {u"abc", u"abc"},
        {u"ez+ab", u"ez"},
        {u"ab?cd", u"cd"},
        {u"a+?bc", u"bc"},
        {u"zy{2}a", u"zy"},
        {u"x{0,2}yz", u"yz"},
        {u"x{,2}yz", u"yz"},
        {u"(foo|bar)baz", u"baz"},
        {u"(?:foo)?qu", u"qu"},
        {u"[a-z_]+;", u";"},
        {u"日本語[0-9]", u"日本語"},
        {u"a.bc", u""},
        {u"[^a]bc", u""},
        {u"\\dabc", u""},
        {u"(?=x)abc", u""},
        {u"(?<=x)abc", u""},
        {u"^abc", u""},
        {u"abc$", u""},
        {u"abc|def", u""},
        {u"((a)bc", u""},
        {u"a{2bc", u""},
        {u"[a-c\\n]xyz", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(grepRequiredLiteral(QString::fromUtf16(c.pattern)), QString::fromUtf16(c.literal))
            << QString::fromUtf16(c.pattern).toStdString();
}

// Regular expressions looked for through their literal in the bytes, and
// plain patterns on lines of ASCII bytes (no decoding), report what decoding
// every block reports: also where the literal's bytes stand across
// characters (Shift_JIS trail bytes are ASCII letters), next to full-width
// letters, and at every block size.
TEST_F(GrepFixture, RegexLiteralAndAsciiLinesFindWhatDecodingFinds)
{
    const std::vector<QString> words = {QStringLiteral("int"),
                                        QStringLiteral("uint32_t count;"),
                                        QStringLiteral("int8_t x_y;"),
                                        QStringLiteral("int64_t "),
                                        QStringLiteral("_t"),
                                        QStringLiteral("ア"),
                                        QStringLiteral("ｲ"),
                                        QStringLiteral("ｉｎｔ"),
                                        QStringLiteral("表"),
                                        QStringLiteral(" "),
                                        QStringLiteral("\n"),
                                        QStringLiteral("\r\n"),
                                        QStringLiteral("A"),
                                        QStringLiteral("ab"),
                                        QStringLiteral(";")};
    quint32 seed = 5;
    auto next = [&](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    QString text;
    for (int i = 0; i < 4000; ++i)
        text += words[next(quint32(words.size()))];
    const struct {
        const char *name;
        int code;
    } files[] = {{"sjis.txt", 1}, {"euc.txt", 2}, {"utf8.txt", 6}};
    for (const auto &f : files)
        writeFile(path(f.name), encodeText(text, f.code).bytes);
    const struct {
        const char16_t *pattern;
        uint32_t flags;
    } patterns[] = {
        {u"u?int(8|16|32|64)_t [a-z_]+;", 0x1},
        {u"int[0-9]+_t", 0x1},
        {u"A(ab)+", 0x1},
        {u"t;", 0x1 | 0x40000},
        {u"(ア|ｲ)A", 0x1},
        {u"int", 0},
        {u"_t ", 0},
        {u"A", 0},
    };
    int found = 0;
    for (const auto &f : files)
        for (const auto &p : patterns)
            for (int block : {1 << 16, 16}) {
                const SGrepCase g{"bytes", QString::fromUtf16(p.pattern), p.flags, QString::fromLatin1(f.name)};
                const SRun bytes = runGrep(root, g, block, false, f.code);
                const SRun decoded = runGrep(root, g, block, false, f.code, false);
                EXPECT_EQ(bytes.output, decoded.output) << f.name << " " << g.pattern.toStdString() << " " << block;
                EXPECT_EQ(bytes.count, decoded.count) << f.name << " " << g.pattern.toStdString();
                found += bytes.count;
            }
    EXPECT_GT(found, 1000);
}

// A file whose first 16 KB are plain ASCII is searched as it is read, and its
// code is told only at its first byte that is not ASCII. Whatever code that
// line tells, the results are those of the same search with that code set
// from the start: also when it is UTF-16 (which reads the ASCII bytes read
// so far otherwise), when the ASCII part gave many results before that
// line, when one result ends the file, and in inverted mode.
TEST_F(GrepFixture, LateCodeGivesTheResultsOfThatCodeFromTheStart)
{
    QByteArray ascii;
    for (int i = 0; ascii.size() < 40000; ++i)
        ascii += "needle ascii line " + QByteArray::number(i) + "\n";
    if (ascii.size() % 2)
        ascii += "\n";
    // UTF-16LE text from a unit with a byte above 0x7F: the ASCII before it
    // reads as other characters then.
    const QByteArray wideTail = utf16le(QStringLiteral("é\nwide needle 日本語\nrest\n"), false);
    const QByteArray eucTail = encodeText(QStringLiteral("needle 日本語\nend\n"), CharCodeEucJp).bytes;
    const QByteArray sjisTail = encodeText(QStringLiteral("表示 needle\n表\n"), CharCodeSjis).bytes;
    int ignored = 0;
    ASSERT_EQ(detectCharCode(0, wideTail.constData(), wideTail.constData() + wideTail.size(), ignored),
              CharCodeUtf16Le);
    const struct {
        const char *name;
        QByteArray bytes;
        int code;
    } files[] = {
        {"wide.txt", ascii + wideTail, CharCodeUtf16Le},
        {"few_wide.txt", "x needle\n" + QByteArray(20000, 'y') + "\n" + wideTail, CharCodeUtf16Le},
        {"euc.txt", ascii + eucTail, CharCodeEucJp},
        {"sjis.txt", ascii + sjisTail + ascii, CharCodeSjis},
    };
    for (const auto &f : files)
        writeFile(path(f.name), f.bytes);
    for (const auto &f : files) {
        const QString name = QString::fromLatin1(f.name);
        const SGrepCase cases[] = {
            {"all", QStringLiteral("needle"), 0, name},
            {"first only", QStringLiteral("needle"), 0, name, false, false, true},
            {"inverted", QStringLiteral("needle"), 0, name, true},
            {"regex", QStringLiteral("n[e]+dle"), 0x1, name},
        };
        for (const SGrepCase &c : cases) {
            const SRun expected = runGrep(root, c, 1 << 16, false, f.code);
            EXPECT_FALSE(expected.output.isEmpty()) << f.name << " " << c.name;
            for (int block : {1 << 16, 16}) {
                const SRun told = runGrep(root, c, block, false, 0);
                EXPECT_EQ(told.output, expected.output) << f.name << " " << c.name << " " << block;
                EXPECT_EQ(told.count, expected.count) << f.name << " " << c.name << " " << block;
            }
        }
    }
}

// The scans that step over many bytes at a time (the first byte that is not
// ASCII, the needle) find them at every place of a step.
TEST_F(GrepFixture, ScansFindTheirByteAtEveryPlaceOfAStep)
{
    const QByteArray japanese = encodeText(QStringLiteral("needle 日本語\n"), CharCodeEucJp).bytes;
    for (int off : {0, 1, 31, 32, 33, 63, 64, 65, 95, 96, 127, 128, 129, 191, 255}) {
        QByteArray bytes;
        for (int i = 0; bytes.size() < 20000; ++i)
            bytes += QByteArray(99, char('a' + i % 26)) + '\n';
        bytes += QByteArray(off, 'z') + '\n';
        const int line = int(bytes.count('\n')) + 1;
        writeFile(path("at.txt"), bytes + japanese + QByteArray(300, 'b') + '\n');
        for (int block : {1 << 16, 16}) {
            const SRun r = runGrep(root, SGrepCase{"at", QStringLiteral("needle")}, block);
            EXPECT_EQ(r.output, QStringLiteral("at.txt(%1):needle 日本語\n").arg(line)) << off << " " << block;
        }
    }
}
