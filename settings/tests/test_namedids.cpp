// Command ids and vi modes are spoken of by name: outside the command-id
// headers (settings/cmdids.h, settings/cmdids_<group>.h and a feature's
// <folder>/cmdids_<feature>.h or <folder>/ui/cmdids_<feature>.h) and
// settings/vimode.h no product source spells a command id as a number
// or compares viMode() with a digit. The scan reads the code with its
// comments and string literals blanked out, so a number in a comment or a
// message does not count.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

const QString kSourceDir = QStringLiteral(ZN_SOURCE_DIR);

// The code with comments, string literals and character literals replaced
// by blanks (line ends kept, so line numbers stay).
QString codeOnly(const QString &text)
{
    QString out = text;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < n; ++k)
            if (out[k] != u'\n')
                out[k] = u' ';
    };
    while (i < n) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == u'/' && next == u'/') {
            qsizetype e = text.indexOf(u'\n', i);
            if (e < 0)
                e = n;
            blank(i, e);
            i = e;
        } else if (c == u'/' && next == u'*') {
            qsizetype e = text.indexOf(QStringLiteral("*/"), i + 2);
            e = e < 0 ? n : e + 2;
            blank(i, e);
            i = e;
        } else if (c == u'R' && next == u'"'
                   && (i == 0 || !(text[i - 1].isLetterOrNumber() || text[i - 1] == u'_') || text[i - 1] == u'u'
                       || text[i - 1] == u'U' || text[i - 1] == u'L' || text[i - 1] == u'8')) {
            const qsizetype open = text.indexOf(u'(', i + 2);
            if (open < 0) {
                ++i;
                continue;
            }
            const QString close = u')' + text.mid(i + 2, open - i - 2) + u'"';
            qsizetype e = text.indexOf(close, open);
            e = e < 0 ? n : e + close.size();
            blank(i + 1, e);
            i = e;
        } else if (c == u'"' || (c == u'\'' && !(i > 0 && text[i - 1].isDigit()))) {
            qsizetype e = i + 1;
            while (e < n && text[e] != c && text[e] != u'\n')
                e += text[e] == u'\\' ? 2 : 1;
            e = std::min(n, e + 1);
            blank(i, e);
            i = e;
        } else {
            ++i;
        }
    }
    return out;
}

// The values of the command ids of the catalogue's range (32768 and up),
// read from the enumerations of one command-id header: an explicit value,
// or one more than the entry before.
QSet<int> commandIdValues(const QString &header)
{
    QSet<int> ids;
    static const QRegularExpression entry(QStringLiteral("^\\s*(ID_\\w+)\\s*(?:=\\s*([^,]+))?,"),
                                          QRegularExpression::MultilineOption);
    int previous = -1;
    const QString code = codeOnly(header);
    for (auto it = entry.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        bool ok = true;
        int value = previous + 1;
        if (m.hasCaptured(2))
            value = m.captured(2).trimmed().toInt(&ok);
        if (!ok || (previous < 0 && !m.hasCaptured(2))) {
            previous = -1;  // an expression of other ids: those are counted already
            continue;
        }
        previous = value;
        if (value >= 32768)
            ids.insert(value);
    }
    return ids;
}

struct SFinding {
    int line;
    QString what;
};

// The places in a file's code that spell a command id as a number or
// compare viMode() with a digit.
std::vector<SFinding> namelessIds(const QString &text, const QSet<int> &ids)
{
    std::vector<SFinding> found;
    const QString code = codeOnly(text);
    auto lineOf = [&](qsizetype at) { return int(code.left(at).count(u'\n')) + 1; };
    static const QRegularExpression number(QStringLiteral("(?<![\\w.])(\\d+)(?![\\w.])"));
    for (auto it = number.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        bool ok = false;
        const int value = m.captured(1).toInt(&ok);
        if (ok && ids.contains(value))
            found.push_back({lineOf(m.capturedStart()), m.captured(1)});
    }
    static const QRegularExpression mode(QStringLiteral("viMode\\s*\\(\\s*\\)\\s*(?:[=!<>]=|<|>)\\s*\\d|\\d\\s*(?:[=!<>"
                                                        "]=|<|>)\\s*(?:\\w+\\s*(?:->|\\.)\\s*)?viMode\\s*\\("));
    for (auto it = mode.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        found.push_back({lineOf(m.capturedStart()), m.captured(0)});
    }
    return found;
}

QString readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The headers that name the command ids: settings/cmdids.h, one
// settings/cmdids_<group>.h per group of the catalogue, and the headers of
// the features that register menu commands of their own,
// <folder>/cmdids_<feature>.h or <folder>/ui/cmdids_<feature>.h.
bool isCommandIdHeader(const QString &rel)
{
    static const QRegularExpression name(
        QStringLiteral("^(settings/cmdids(_[a-z]+)?|[a-z]+(/ui)?/cmdids_[a-z]+)\\.h$"));
    return name.match(rel).hasMatch();
}

// Every .cpp and .h below the source folder but tests, benchmarks, fuzz
// targets and build folders.
QStringList allSources()
{
    static const QSet<QString> skippedDirs = {
        QStringLiteral("tests"), QStringLiteral("bench"), QStringLiteral("fuzz"), QStringLiteral("docs")};
    QStringList files;
    std::vector<QString> dirs{kSourceDir};
    while (!dirs.empty()) {
        const QString dir = dirs.back();
        dirs.pop_back();
        QDirIterator it(dir, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isDir()) {
                if (!info.fileName().startsWith(u'.') && !skippedDirs.contains(info.fileName()) && !info.isSymLink()
                    && !QFile::exists(path + QStringLiteral("/CMakeCache.txt")))
                    dirs.push_back(path);
            } else if (path.endsWith(QStringLiteral(".cpp")) || path.endsWith(QStringLiteral(".h"))) {
                files << path.mid(kSourceDir.size() + 1);
            }
        }
    }
    files.sort();
    return files;
}

// The command ids of all the command-id headers.
QSet<int> allCommandIdValues()
{
    QSet<int> ids;
    for (const QString &rel : allSources())
        if (isCommandIdHeader(rel))
            ids.unite(commandIdValues(readFile(kSourceDir + u'/' + rel)));
    return ids;
}

// The product's sources but the headers that give the names.
QStringList productSources()
{
    QStringList files;
    for (const QString &rel : allSources())
        if (!isCommandIdHeader(rel) && rel != QStringLiteral("settings/vimode.h"))
            files << rel;
    return files;
}

}  // namespace

TEST(NamedIds, TheScanSeesCodeOnly)
{
    const QSet<int> ids = {57643, 32999};
    const struct {
        const char *name;
        const char *code;
        int found;
    } cases[] = {
        {"a table row", "    {57643, u\"&undo\\tCtrl+Z\"},\n", 1},
        {"an id in arithmetic", "return 32999 + kind;", 1},
        {"named", "{ID_EDIT_UNDO, u\"&undo\"},", 0},
        {"in a line comment", "void OnUndo();  // 57643", 0},
        {"in a block comment", "/* commands 57643\n and 32999 */ int x;", 0},
        {"in a string", "QStringLiteral(\"57643\")", 0},
        {"in a raw string", "R\"x(57643 \" 32999)x\"", 0},
        {"another number", "int limit = 57644; double d = 57643.5; int h = 0x57643;", 0},
        {"part of a name", "kId57643 = ID_57643_X;", 0},
        {"digit separator", "int big = 1'000; int u = 57643;", 1},
        {"mode compared", "if (env->viMode() == 3)", 1},
        {"mode compared back", "if (1 != m_env->viMode())", 1},
        {"mode unequal", "viMode && viMode() != 3", 1},
        {"mode named", "if (env->viMode() == EViMode::CommandLine)", 0},
        {"mode in a comment", "// viMode() == 3 opens the line", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(int(namelessIds(QString::fromUtf8(c.code), ids).size()), c.found);
    }
}

TEST(NamedIds, TheCatalogueIsRead)
{
    const QSet<int> ids = allCommandIdValues();
    // Explicit values, an implicit one after them, and the end of the range.
    EXPECT_TRUE(ids.contains(57643));  // ID_EDIT_UNDO
    EXPECT_TRUE(ids.contains(32999));  // ID_CONVERT_TAB_TO_SPACE
    EXPECT_TRUE(ids.contains(33391));  // ID_FAVORITE_DIRECTORY_FIRST
    EXPECT_FALSE(ids.contains(1005));  // below the range
    EXPECT_GT(ids.size(), 400);
}

TEST(NamedIds, OnlyTheIdHeadersMayNameANumber)
{
    const struct {
        const char *path;
        bool header;
    } cases[] = {
        {"settings/cmdids.h", true},
        {"settings/cmdids_edit.h", true},
        {"views/ui/cmdids_binview.h", true},
        {"outline/cmdids_outline.h", true},
        {"views/ui/binview.cpp", false},
        {"views/ui/cmdids_binview.cpp", false},
        {"views/cmdids.h", false},
        {"views/ui/dialogs/cmdids_binview.h", false},
        {"settings/menu.h", false},
        {"settings/cmdids_edit.h.bak", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isCommandIdHeader(QString::fromUtf8(c.path)), c.header) << c.path;

    // A feature header's ids are read, and spelt elsewhere as numbers they
    // are found.
    const QSet<int> ids = commandIdValues(
        QStringLiteral("enum : int {\n    ID_BINARY_TRIAL = 34001,  // \"x\"\n    ID_BINARY_NEXT,\n};\n"));
    EXPECT_EQ(ids, (QSet<int>{34001, 34002}));
    EXPECT_EQ(namelessIds(QStringLiteral("map.on(34002, &run);"), ids).size(), 1u);
    EXPECT_EQ(namelessIds(QStringLiteral("map.on(ID_BINARY_NEXT, &run);"), ids).size(), 0u);
}

TEST(NamedIds, NoProductSourceSpellsAnIdOrAModeAsANumber)
{
    const QSet<int> ids = allCommandIdValues();
    ASSERT_FALSE(ids.isEmpty());
    const QStringList files = productSources();
    ASSERT_GT(files.size(), 200);
    QStringList bad;
    for (const QString &rel : files) {
        for (const SFinding &f : namelessIds(readFile(kSourceDir + u'/' + rel), ids))
            bad << QStringLiteral("%1:%2: %3").arg(rel).arg(f.line).arg(f.what);
    }
    EXPECT_TRUE(bad.isEmpty()) << "use the names of settings/cmdids_<group>.h and settings/vimode.h:\n"
                               << bad.join(u'\n').toStdString();
}
