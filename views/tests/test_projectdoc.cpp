// The project document without windows: the project file's sections read
// and written, the to-do log and its statistics, the member scan, and a
// scripted history of saves compared byte for byte with golden files.

#include "engine/editengine.h"
#include "engine/marks.h"
#include "engine/testframework.h"
#include "engine/tests/golden.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "views/projectdoc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace {

// The application around a project, as far as a test fills it in: it keeps
// what the project asks and tells and answers with what the test sets.
struct SProjectEnv final : IProjectDocEnv {
    // Answer given to the outside-members question. It starts as yes, so a test that does not care
    // about the question gets its project opened.
    bool confirmAnswer = true;
    // One entry for each question put, holding the paths that question listed. An empty list
    // therefore proves that nothing was asked, which is different from a question with no paths.
    QList<QStringList> asked;
    // Borrowed from the test, which has to keep the settings alive as long as the document may
    // scan. The path is ignored on lookup, so each member gets this same type, or null until a
    // test sets it.
    CTypeSettings *types = nullptr;
    QStringList output;
    bool confirmOutsideMembers(const QStringList &outside) override
    {
        asked << outside;
        return confirmAnswer;
    }
    CTypeSettings *typeSettingsForPath(const QString &) override { return types; }
    void appendOutput(const QString &text) override { output << text; }
};

struct SProjectWindows final : IProjectDocWindows {
    int refreshed = 0;
    int updated = 0;
    // Not owned. While this is null no member counts as open and a scan reads the file; once set,
    // any path is answered with this engine.
    const CEditEngine *openEngine = nullptr;
    void updateAllViews() override { ++updated; }
    void refreshTodoViews() override { ++refreshed; }
    const CEditEngine *openMemberEngine(const QString &) override { return openEngine; }
};

// Hands a new fake to the document and returns a reference to it, so that the test can still set
// answers and read counters. The document owns the fake from then on: the reference is good only
// as long as the document lives and keeps this fake installed.
template <class T> T &installFake(CProjectDoc &doc)
{
    auto fake = std::make_unique<T>();
    // Taken before the move below, because the unique_ptr is empty afterwards while the object
    // itself stays at the same address.
    T &raw = *fake;
    // The choice is made at compile time, so only the matching setter has to accept the type.
    // Whatever does not derive from IProjectDocEnv is passed as the windows side.
    if constexpr (std::is_base_of_v<IProjectDocEnv, T>)
        doc.setEnv(std::move(fake));
    else
        doc.setWindows(std::move(fake));
    return raw;
}

QString goldenDir()
{
    // The macro must expand to a string literal, since it is joined with the next one by the
    // compiler. The closing slash matters: checkGolden appends the file name directly.
    return QStringLiteral(ZN_SOURCE_DIR "/views/tests/golden/project/");
}

// Returns void because ASSERT_TRUE needs that. A failed open leaves just this helper; the calling
// test is marked as failed but goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // QFile does not create folders, so a path such as "sub/d.txt" would fail to open in a fresh
    // scratch folder without this.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Several tests write the same path again with shorter content, and Truncate keeps no tail of
    // the earlier bytes. The data is flushed when f is destroyed on return, so a reader called
    // next sees all of it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// A file that cannot be opened gives an empty array, the same as an empty file. Callers that need
// to tell the two apart have to check for the file themselves.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Encodes as UTF-16LE with the byte-order mark in front. The low byte goes first: U+FF1A becomes
// 1A FF. Characters outside the basic plane need no special care, since the loop runs over code
// units and passes both surrogates on.
QByteArray utf16(const QString &text)
{
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text)
        out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return out;
}

// A project read from the given text (Latin-1 bytes) in a scratch folder.
struct SReadFixture {
    // Declared before doc, so the folder is made before the project is read and removed after the
    // document is gone.
    QTemporaryDir dir;
    CProjectDoc doc;
    bool ok = false;
    // For text within Latin-1 only; toLatin1 cannot keep other characters. Projects with wider
    // text have to go through the byte constructor.
    explicit SReadFixture(const QString &text) : SReadFixture(text.toLatin1()) {}
    explicit SReadFixture(const QByteArray &bytes)
    {
        // The bytes go straight to the parser and p.prj is not created on disk. Its path serves to
        // resolve member names against the scratch folder and to recognise the project file among
        // its own members.
        ok = doc.readProject(bytes, dir.filePath(QStringLiteral("p.prj")));
    }
    // The absolute path a member of this name should resolve to, with "." and ".." folded so that
    // it can be compared as a plain string.
    QString full(const QString &name) const { return QDir::cleanPath(dir.filePath(name)); }
};

// Comment rules of a C-like type: "//" and "/* */".
struct SCppType {
    // Has to stand before ts, which is built with a pointer to it; members are initialised in this
    // order and destroyed in the reverse one.
    CGlobalSettings g;
    CTypeSettings ts{QStringLiteral("CPP"), &g};
    SCppType()
    {
        // List 1 takes the line comment, whose middle field stays empty; list 2 below takes the
        // block comment with its start and end marks.
        ts.setItemList(1, {QStringLiteral("#008000,,//")});
        ts.setItemList(2, {QStringLiteral("#008000,/*,*/")});
    }
};

// Loads the text into an engine and runs the member scan over it. Found to-do items come back as
// the result, while definitions, if asked for, land in the symbol table of doc. A doc shared by
// several calls therefore collects definitions but no items.
std::vector<STodoEntry> scan(CProjectDoc &doc, const CTypeSettings &ts, const QString &text,
                             const QString &keywords = QStringLiteral("todo,undone"), bool defines = false)
{
    // The engine's constructor wants a non-const pointer, hence the cast on settings that the
    // helper itself takes as const.
    CEditEngine engine(const_cast<CTypeSettings *>(&ts));
    engine.appendMultiline(text);
    std::vector<STodoEntry> list;
    doc.scanMemberText(list, engine, &ts, splitTodoKeywords(keywords), true, defines);
    return list;
}

}  // namespace

TEST(ProjectDoc, BuiltInSuitePasses)
{
    // The totals are kept outside this test and may already hold counts, so the state before the
    // call is what the results are measured against.
    const STestTotals before = testTotals;
    EXPECT_TRUE(projectDocTest());
    // Guards against a suite that passes because it ran no checks at all.
    EXPECT_GT(testTotals.tested, before.tested);
    EXPECT_EQ(testTotals.failed, before.failed);
}

// ---- [settings] ----

TEST(ProjectFile, SettingsLinesAndDefaults)
{
    // The flags are stored as 0 and 1 to keep the rows short and are turned into bool when
    // compared. A row lists the full expected state, so a line that disturbs a setting it does not
    // name is noticed too. "viewModule = 3" reads as on while "autoUpdateTags = 2" reads as off:
    // the two flags follow different rules.
    const struct {
        const char *lines;
        int autoOpen, autoUpdateTags, autoLoadVizInfo, memFileColumnWd, actTabIndex, viewModule;
        // Counts lines the reader could not use. A value out of range counts and leaves the
        // default, but an odd word for a known flag, such as "autoUpdateTags = yes", is taken as
        // off and does not count.
        int skipped;
    } rows[] = {
        {"", 1, 0, 2, 320, 0, 0, 0},
        {"autoOpen = 0\nautoUpdateTags = 1", 0, 1, 2, 320, 0, 0, 0},
        {"autoUpdateTags = 2", 1, 0, 2, 320, 0, 0, 0},    // only "1" is on
        {"autoUpdateTags = yes", 1, 0, 2, 320, 0, 0, 0},  // a word is off
        {"autoOpen=0", 1, 0, 2, 320, 0, 0, 1},            // no blanks: not the key
        {"autoLoadVizInfo = 1\nmemFileColumnWd = 200", 1, 0, 1, 200, 0, 0, 0},
        {"autoLoadVizInfo = 7", 1, 0, 2, 320, 0, 0, 1},  // out of range: default
        {"memFileColumnWd = 99999999999", 1, 0, 2, 320, 0, 0, 1},
        {"memFileColumnWd = -5", 1, 0, 2, 320, 0, 0, 1},
        {"actTabIndex = 2\nviewModule = 3", 1, 0, 2, 320, 2, 1, 0},
        {"actTabIndex = x", 1, 0, 2, 320, 0, 0, 0},  // no digits: 0
        {"unknownKey = 1", 1, 0, 2, 320, 0, 0, 1},
    };
    for (const auto &r : rows) {
        // Each row gets a new document, so the defaults apply again to every setting the row
        // leaves out.
        SReadFixture f(QStringLiteral("[settings]\n") + QString::fromLatin1(r.lines) + u'\n');
        SCOPED_TRACE(r.lines);
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.doc.autoOpen, bool(r.autoOpen));
        EXPECT_EQ(f.doc.autoUpdateTags, bool(r.autoUpdateTags));
        EXPECT_EQ(f.doc.autoLoadVizInfo, r.autoLoadVizInfo);
        EXPECT_EQ(f.doc.memFileColumnWd, r.memFileColumnWd);
        EXPECT_EQ(f.doc.actTabIndex, r.actTabIndex);
        EXPECT_EQ(f.doc.viewModule, bool(r.viewModule));
        EXPECT_EQ(f.doc.skippedLines, r.skipped);
    }
    SReadFixture texts(QStringLiteral("[settings]\nextList = txt, cpp\ntodoKeyWord = TODO,FIXME\n"));
    // The list is stored as written, blank included, so it can be saved back unchanged;
    // parseExtList does the splitting and trimming when the extensions are needed.
    EXPECT_EQ(texts.doc.extList, QStringLiteral("txt, cpp"));
    EXPECT_EQ(texts.doc.todoKeyWord, QStringLiteral("TODO,FIXME"));
    EXPECT_EQ(texts.doc.parseExtList(), (QStringList{"txt", "cpp"}));
}

// Headers switch sections only when they are known exactly.
TEST(ProjectFile, HeadersAndSectionOrder)
{
    // A header in another case stays under [settings]: the next line is a
    // settings line that names no key.
    SReadFixture wrongCase(QStringLiteral("[settings]\n[FILES]\na.txt\nautoOpen = 0\n[Other]\nautoUpdateTags = 1\n"));
    EXPECT_TRUE(wrongCase.doc.members.empty());
    // Proves that "[FILES]" did not end the settings section: the line after it is still read as a
    // setting, although a.txt in between was not taken as a member.
    EXPECT_FALSE(wrongCase.doc.autoOpen);
    EXPECT_TRUE(wrongCase.doc.autoUpdateTags);
    // The three are "[FILES]", "a.txt" and "[Other]".
    EXPECT_EQ(wrongCase.doc.skippedLines, 3);

    // "* " takes autoOpen as read so far.
    SReadFixture closedFirst(QStringLiteral("[settings]\nautoOpen = 0\n[files]\n* a.txt\n"));
    ASSERT_EQ(closedFirst.doc.members.size(), 1u);
    EXPECT_FALSE(closedFirst.doc.members[0].open);
    SReadFixture filesFirst(QStringLiteral("[files]\n* a.txt\n[settings]\nautoOpen = 0\n"));
    ASSERT_EQ(filesFirst.doc.members.size(), 1u);
    // The [settings] section comes too late here: the member was read while autoOpen still had its
    // default of true, and the later 0 does not reach back to it.
    EXPECT_TRUE(filesFirst.doc.members[0].open);
}

// Damaged or foreign files are refused with a message naming them.
TEST(ProjectFile, RefusesFilesItCannotUse)
{
    QTemporaryDir dir;
    const struct {
        // The third row gives its length because it holds zero bytes, at which a plain C string
        // would end. Its 7 bytes are the byte-order mark, two whole UTF-16 units and half of a
        // third, so the file breaks off inside a character.
        QByteArray bytes;
        const char *words;
    } rows[] = {
        {QByteArray(), "プロジェクトファイルではありません"},
        {QByteArray("a.txt\r\nb.txt\r\n"), "プロジェクトファイルではありません"},
        {QByteArray("\xFF\xFE[\0s\0x", 7), "文字コード"},
    };
    for (const auto &r : rows) {
        const QString path = dir.filePath(QStringLiteral("bad.prj"));
        writeFile(path, r.bytes);
        CProjectDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(path));
        // The message has to name the file as well as the reason, so the two are checked apart and
        // the remaining wording stays free.
        EXPECT_TRUE(doc.errorMessage.contains(QStringLiteral("bad.prj"))) << doc.errorMessage.toStdString();
        EXPECT_TRUE(doc.errorMessage.contains(QString::fromUtf8(r.words))) << doc.errorMessage.toStdString();
        // A refused file must not leave a half-filled member list behind.
        EXPECT_TRUE(doc.members.empty());
    }
    CProjectDoc missing;
    EXPECT_FALSE(missing.OnOpenDocument(dir.filePath(QStringLiteral("none.prj"))));
    EXPECT_TRUE(missing.errorMessage.contains(QStringLiteral("none.prj")));
}

// ---- [symbols] ----

TEST(ProjectFile, SymbolLines)
{
    SReadFixture f(QStringLiteral("[symbols]\n#define A 12\n#define B 0x10\n#define C two words\n#define D \n"
                                  "#undef E\n#defineF 3\n#define\n#pragma G\n"));
    const struct {
        const char *name;
        // As the rows show, kind 0 is an integer, 1 has no value and 2 is a text. B counts as an
        // integer but comes out as 0, so "0x10" is not read as sixteen. D ends in a blank with
        // nothing after it and becomes an empty text, not a symbol without a value.
        int defined, kind, value;
        const char *text;
    } rows[] = {
        {"A", 1, 0, 12, ""},
        {"B", 1, 0, 0, ""},
        {"C", 1, 2, 0, "two words"},
        {"D", 1, 2, 0, ""},
        {"E", 0, 1, 0, ""},
        {"F", 1, 0, 3, ""},
    };
    for (const auto &r : rows) {
        // Fresh for each row, so that nothing from the previous symbol can pass for a result of
        // this lookup.
        SDefInfo d;
        ASSERT_TRUE(f.doc.symbolTable->Lookup(QString::fromLatin1(r.name), d)) << r.name;
        EXPECT_EQ(d.defined, r.defined) << r.name;
        EXPECT_EQ(d.kind, r.kind) << r.name;
        EXPECT_EQ(d.value, r.value) << r.name;
        EXPECT_EQ(d.text, QString::fromLatin1(r.text)) << r.name;
    }
    EXPECT_EQ(f.doc.symbolTable->size(), 6);
    EXPECT_EQ(f.doc.skippedLines, 2);

    // A text kept by a later "no value" is written after the name.
    CProjectDoc doc;
    doc.symbolTable->setTextValue(QStringLiteral("X"), QStringLiteral("abc"));
    // Marks X as defined without giving a value. The earlier text must survive this and still be
    // written as "#define X abc".
    doc.symbolTable->setDefined(QStringLiteral("X"), true);
    doc.symbolTable->setIntValue(QStringLiteral("Y"), -5);
    doc.symbolTable->setDefined(QStringLiteral("Z"), false);
    const QString written = QString::fromLatin1(doc.writeProject());
    EXPECT_TRUE(written.contains(QStringLiteral("[symbols]\r\n#define X abc\r\n#define Y -5\r\n#undef Z\r\n")))
        << written.toStdString();
}

TEST(ProjectFile, SymbolNamesAreWrittenAsTheyAre)
{
    // Names that look like placeholders of a formatted text.
    CProjectDoc doc;
    doc.symbolTable->setIntValue(QStringLiteral("%0"), 1);
    doc.symbolTable->setIntValue(QStringLiteral("%1"), 2);
    // Were the line built with chained QString::arg calls, a "%1" brought in by the name would be
    // replaced by the value in the next call. Name and value both carry such sequences here, so
    // either order of filling in would show.
    doc.symbolTable->setTextValue(QStringLiteral("%2%L1"), QStringLiteral("%1"));
    const QString written = QString::fromLatin1(doc.writeProject());
    EXPECT_TRUE(written.contains(QStringLiteral("[symbols]\r\n#define %0 1\r\n#define %1 2\r\n#define %2%L1 %1\r\n")))
        << written.toStdString();
}

// ---- [globalMarks] ----

TEST(ProjectFile, GlobalMarksOfMembersOnly)
{
    // The mark table is one instance shared by the whole process. Marks left by another test would
    // be written into this project, and marks left here would leak into later tests, hence the
    // same call at the end.
    CGlobalMarkTable::instance().clearAll();
    QTemporaryDir dir;
    CProjectDoc doc;
    doc.setPathName(dir.filePath(QStringLiteral("p.prj")));
    doc.addMember(dir.filePath(QStringLiteral("a.c")));
    // The mark number is written as a letter counted from A, so 2 becomes C. The line in the file
    // then holds line, column and full path.
    setGlobalMark(2, STextPos(12, 3), dir.filePath(QStringLiteral("a.c")), nullptr);
    // This file is not a member of the project, so its mark must be left out when the project is
    // written.
    setGlobalMark(3, STextPos(5, 0), dir.filePath(QStringLiteral("other.c")), nullptr);
    // 27 lies past Z: counted from A (65) it gives 92, the backslash. It is written all the same,
    // but reading accepts letters from A to Z alone.
    setGlobalMark(27, STextPos(7, 1), dir.filePath(QStringLiteral("a.c")), nullptr);
    const QByteArray bytes = doc.writeProject();
    const QString text = QString::fromLatin1(bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("C 12 3 ") + dir.filePath(QStringLiteral("a.c")) + "\r\n"));
    EXPECT_FALSE(text.contains(QStringLiteral("other.c")));
    EXPECT_TRUE(text.contains(QStringLiteral("\\ 7 1 ")));

    // Without this the checks below would find the marks set above and pass even if nothing were
    // read from the bytes.
    CGlobalMarkTable::instance().clearAll();
    CProjectDoc back;
    ASSERT_TRUE(back.readProject(bytes, dir.filePath(QStringLiteral("p.prj"))));
    EXPECT_EQ(getGlobalMark(2)->pos, STextPos(12, 3));
    EXPECT_EQ(getGlobalMark(2)->path, dir.filePath(QStringLiteral("a.c")));
    EXPECT_EQ(getGlobalMark(27)->pos.line, 0);  // only A-Z come back
    CGlobalMarkTable::instance().clearAll();
}

// ---- [files] ----

TEST(ProjectFile, FileLinesMarksAndPositions)
{
    // The fields after the name are parted by tabs, and the mark may be left out before the
    // position. A position needs two finite numbers of reasonable size: 1e300 fits a double and is
    // refused nevertheless. With "#(1,2)" the field is neither a mark nor a position, and the
    // member is kept without both.
    const struct {
        const char *line;
        char16_t mark;
        bool hasPosition;
        double x, y;
    } rows[] = {
        {"  a.c\tB\t(10.5,20)", u'B', true, 10.5, 20},
        {"  a.c\t(10.5,20)", 0, true, 10.5, 20},
        {"  a.c\tB", u'B', false, 0, 0},
        {"  a.c\t#(1,2)", 0, false, 0, 0},
        {"  a.c\t(1)", 0, false, 0, 0},
        {"  a.c\t(-1e3,2.5e-1)", 0, true, -1000, 0.25},
        {"  a.c\t(nan,inf)", 0, false, 0, 0},
        {"  a.c\t(1e300,2)", 0, false, 0, 0},
        {"* a.c\t7", u'7', false, 0, 0},
    };
    for (const auto &r : rows) {
        SReadFixture f(QStringLiteral("[files]\n") + QString::fromLatin1(r.line) + u'\n');
        SCOPED_TRACE(r.line);
        // Has to be an ASSERT, since members[0] is used right after it.
        ASSERT_EQ(f.doc.members.size(), 1u);
        const SProjectMember &m = f.doc.members[0];
        EXPECT_EQ(m.name, QStringLiteral("a.c"));
        EXPECT_EQ(m.fullPath, f.full(QStringLiteral("a.c")));
        EXPECT_EQ(m.mark, r.mark);
        EXPECT_EQ(m.hasPosition, r.hasPosition);
        // The coordinates mean nothing for a member without a position, so they are left unchecked
        // then.
        if (r.hasPosition) {
            EXPECT_DOUBLE_EQ(m.x, r.x);
            EXPECT_DOUBLE_EQ(m.y, r.y);
        }
    }
}

// Names resolve against the project folder; the same file twice and the
// project file itself are dropped; case is kept.
TEST(ProjectFile, MemberNamesResolveAgainstTheProjectFolder)
{
    // Nine lines, five members. The two other spellings of src/a.c, the project file p.prj and the
    // blank name make up the four skipped lines. A.C and a.c stay two members because case counts.
    SReadFixture f(QStringLiteral("[files]\n  src/a.c\n  ./src/a.c\n  src/../src/a.c\n  p.prj\n  A.C\n  a.c\n"
                                  "  ../outside/x.c\n  /abs/y.c\n  \n"));
    ASSERT_EQ(f.doc.members.size(), 5u);
    EXPECT_EQ(f.doc.members[0].fullPath, f.full(QStringLiteral("src/a.c")));
    EXPECT_EQ(f.doc.members[1].fullPath, f.full(QStringLiteral("A.C")));
    EXPECT_EQ(f.doc.members[2].fullPath, f.full(QStringLiteral("a.c")));
    // The name stays as the file spells it, while fullPath has the ".." folded away. Display uses
    // the full path for a member outside the folder and the short name for one inside.
    EXPECT_EQ(f.doc.members[3].name, QStringLiteral("../outside/x.c"));
    EXPECT_EQ(f.doc.members[3].fullPath, QDir::cleanPath(f.dir.path() + QStringLiteral("/../outside/x.c")));
    EXPECT_TRUE(f.doc.isOutsideProject(3));
    EXPECT_EQ(f.doc.displayName(3), f.doc.members[3].fullPath);
    EXPECT_FALSE(f.doc.isOutsideProject(0));
    EXPECT_EQ(f.doc.displayName(0), QStringLiteral("src/a.c"));
    EXPECT_EQ(f.doc.members[4].fullPath, QStringLiteral("/abs/y.c"));
    EXPECT_EQ(f.doc.skippedLines, 4);
    // The search path is normalised before comparing, so a caller need not clean it first.
    EXPECT_EQ(f.doc.findMember(f.full(QStringLiteral("src/./a.c"))), 0);
    EXPECT_EQ(f.doc.findMemberByName(QStringLiteral("A.C")), 1);
}

// Members outside the project's folder are asked about once, before any of
// them is read; No leaves the project unopened.
TEST(ProjectFile, MembersOutsideTheFolderAreAskedAboutOnce)
{
    QTemporaryDir dir;
    // One level below the scratch folder, so "../outside.txt" leaves the project's folder and
    // still points into the scratch area.
    const QString folder = dir.filePath(QStringLiteral("p"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/p.prj");
    const struct {
        const char *files;
        int outside;  // -1: not asked
    } rows[] = {
        {"  a.c\n  sub/b.c\n", -1},
        {"  a.c\n  ../outside.txt\n  /etc/shadow\n  ../../../../../etc/passwd\n", 3},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.files);
        writeFile(path, QByteArray("[files]\n") + r.files);
        // Both answers are tried on the row without outside members as well; there even a No must
        // not keep the project from opening, because nobody is asked. The member files do not
        // exist, which does not hinder opening either.
        for (const bool yes : {false, true}) {
            CProjectDoc doc;
            SProjectEnv &env = installFake<SProjectEnv>(doc);
            env.confirmAnswer = yes;
            const QList<QStringList> &asked = env.asked;
            const bool opened = doc.OnOpenDocument(path);
            if (r.outside < 0) {
                EXPECT_TRUE(opened);
                EXPECT_TRUE(asked.isEmpty());
                continue;
            }
            ASSERT_EQ(asked.size(), 1);
            // All outside paths arrive in one question; a.c, which lies inside, is not among them.
            EXPECT_EQ(asked[0].size(), r.outside);
            EXPECT_TRUE(asked[0].contains(QStringLiteral("/etc/shadow")));
            // The entry climbs five levels, which reaches the root from a scratch folder that is
            // not deeper than that. The question must show where the file really lies and not the
            // relative spelling.
            EXPECT_TRUE(asked[0].contains(QStringLiteral("/etc/passwd")));
            EXPECT_EQ(opened, yes);
            EXPECT_EQ(doc.members.empty(), !yes);
            // A No is the user's choice and no failure, so the project stays unopened without a
            // message to show.
            EXPECT_TRUE(doc.errorMessage.isEmpty());
        }
    }
    const QString question = outsideMembersQuestion({QStringLiteral("/etc/shadow"), QStringLiteral("/x/y")});
    EXPECT_EQ(question,
              QStringLiteral("プロジェクトのフォルダの外にあるファイルが含まれています。\r\n/etc/shadow\r\n"
                             "/x/y\r\nこれらのファイルを開きますか？"));
    // Twelve paths go past the limit of ten lines: /o/0 to /o/9 are listed, and the other two
    // appear only as a count.
    QStringList many;
    for (int i = 0; i < 12; ++i)
        many << QStringLiteral("/o/%1").arg(i);
    EXPECT_TRUE(outsideMembersQuestion(many).contains(QStringLiteral("/o/9\r\nほか 2 件\r\n")));
    EXPECT_FALSE(outsideMembersQuestion(many).contains(QStringLiteral("/o/10")));
}

// ---- [ToDo] ----

TEST(ProjectFile, TodoLines)
{
    // The line number must be 1 or more and fit the range. A missing second marker reads as a
    // blank. A quoted word counts as the tag only if text follows it; standing at the very end,
    // 'x' is the text itself, quotes included.
    const struct {
        const char *line;
        int count;
        int lineNo;
        char16_t m1, m2;
        const char *tag, *text;
    } rows[] = {
        {"  \"a.c\" 12 'A:B' 'ui' fix it", 1, 12, u'A', u'B', "ui", "fix it"},
        {"  a.c 12 'A:B' 'ui' fix it", 1, 12, u'A', u'B', "ui", "fix it"},  // bare name
        {"  \"a.c\" 3 'A' 'ui' fix", 1, 3, u'A', u' ', "ui", "fix"},
        {"  \"a.c\" 3 'A:B' fix it", 1, 3, u'A', u'B', "", "fix it"},  // no tag quotes
        {"  \"a.c\" 3 ' : ' '' plain", 1, 3, u' ', u' ', "", "plain"},
        {"  \"a.c\" 3 'A:B' 'x'", 1, 3, u'A', u'B', "", "'x'"},  // quotes at the very end
        {"\t\"a.c\"   9   'A:B' 't' x", 1, 9, u'A', u'B', "t", "x"},
        {"  \"b.c\" 3 'A:B' 't' x", 0, 0, 0, 0, "", ""},  // not a member
        {"  \"a.c 3 'A:B' 't' x", 0, 0, 0, 0, "", ""},    // unclosed quote
        {"  \"a.c\" 0 'A:B' 't' x", 0, 0, 0, 0, "", ""},  // no such line
        {"  \"a.c\" 99999999999 'A:B' 't' x", 0, 0, 0, 0, "", ""},
        {"  \"a.c\" x", 0, 0, 0, 0, "", ""},
    };
    for (const auto &r : rows) {
        // The [files] section supplies a.c, since a to-do line is attached to a member and one
        // that names no member, like b.c, is dropped.
        SReadFixture f(QStringLiteral("[files]\n  a.c\n[ToDo]\n") + QString::fromLatin1(r.line) + u'\n');
        SCOPED_TRACE(r.line);
        ASSERT_EQ(f.doc.members.size(), 1u);
        const auto &todos = f.doc.members[0].todos;
        ASSERT_EQ(int(todos.size()), r.count);
        // Each row has one to-do line, which is either taken or counted as skipped: 1 - 1 = 0 or 1
        // - 0 = 1.
        EXPECT_EQ(f.doc.skippedLines, 1 - r.count);
        if (!r.count)
            continue;
        EXPECT_EQ(todos[0].line, r.lineNo);
        EXPECT_EQ(todos[0].marker1, r.m1);
        EXPECT_EQ(todos[0].marker2, r.m2);
        EXPECT_EQ(todos[0].tag, QString::fromLatin1(r.tag));
        EXPECT_EQ(todos[0].text, QString::fromLatin1(r.text));
    }
}

// A name with a blank and Japanese text make the file UTF-16LE with the
// byte-order mark; it reads back the same. Latin-1 names stay one byte each.
TEST(ProjectFile, WideTextAndNamesWithBlanksRoundTrip)
{
    QTemporaryDir dir;
    CProjectDoc doc;
    doc.setPathName(dir.filePath(QStringLiteral("p.prj")));
    doc.addMember(dir.filePath(QStringLiteral("資料 メモ.txt")));
    // The blank followed by "-x" must stay part of the name and not be split off when the line is
    // read again.
    doc.addMember(dir.filePath(QStringLiteral("caf\u00e9 -x.c")));
    doc.todoKeyWord = QStringLiteral("TODO,やること");
    STodoEntry e;
    e.line = 4;
    e.marker1 = u'A';
    e.tag = QStringLiteral("ui");
    e.text = QStringLiteral("やること 直す");
    doc.members[0].todos.push_back(e);
    const QByteArray bytes = doc.writeProject();
    ASSERT_GE(bytes.size(), 2);
    // One character beyond Latin-1 anywhere in the project switches the whole file to UTF-16LE, so
    // the names that would fit one byte change as well.
    EXPECT_EQ(uchar(bytes[0]), 0xFF);
    EXPECT_EQ(uchar(bytes[1]), 0xFE);

    CProjectDoc back;
    ASSERT_TRUE(back.readProject(bytes, dir.filePath(QStringLiteral("p.prj"))));
    ASSERT_EQ(back.members.size(), 2u);
    EXPECT_EQ(back.members[0].name, QStringLiteral("資料 メモ.txt"));
    EXPECT_EQ(back.members[1].name, QStringLiteral("caf\u00e9 -x.c"));
    EXPECT_EQ(back.todoKeyWord, doc.todoKeyWord);
    ASSERT_EQ(back.members[0].todos.size(), 1u);
    EXPECT_TRUE(todoEntriesEqual(back.members[0].todos, doc.members[0].todos));
    // Nothing may be lost on the way back: a line written in a form the reader skips would show up
    // here.
    EXPECT_EQ(back.skippedLines, 0);

    CProjectDoc narrow;
    narrow.setPathName(dir.filePath(QStringLiteral("q.prj")));
    narrow.addMember(dir.filePath(QStringLiteral("caf\u00e9.c")));
    const QByteArray latin = narrow.writeProject();
    // The \xe9 stands for é as a single byte. In UTF-8 it would take two, so this also shows that
    // the narrow form is plain Latin-1.
    EXPECT_TRUE(latin.contains("  caf\xe9.c\r\n"));
    EXPECT_NE(uchar(latin[0]), 0xFF);
}

// ---- members ----

TEST(ProjectDoc, AddingMembersAndMarks)
{
    QTemporaryDir dir;
    CProjectDoc doc;
    doc.setPathName(dir.filePath(QStringLiteral("x.prj")));
    // Resets the flag so that the check after the first addMember sees the effect of that call
    // alone.
    doc.setModified(false);
    EXPECT_TRUE(doc.addMember(dir.filePath(QStringLiteral("src/a.cpp"))));
    EXPECT_EQ(doc.members[0].name, QStringLiteral("src/a.cpp"));
    EXPECT_TRUE(doc.isModified());
    EXPECT_TRUE(doc.title().endsWith(QStringLiteral(" *")));
    // Both refusals rest on the normalised path: this is the member added above in another
    // spelling, and the next one is the project file itself.
    EXPECT_FALSE(doc.addMember(dir.filePath(QStringLiteral("src/../src/a.cpp"))));
    EXPECT_FALSE(doc.addMember(dir.filePath(QStringLiteral("x.prj"))));
    // The file need not exist to become a member. As it lies outside the project's folder, it
    // keeps its full path as its name.
    EXPECT_TRUE(doc.addMember(QStringLiteral("/elsewhere/b.c")));
    EXPECT_EQ(doc.members[1].name, QStringLiteral("/elsewhere/b.c"));
    EXPECT_TRUE(doc.addMember(dir.filePath(QStringLiteral("SRC/a.cpp"))));  // another file on Linux
    EXPECT_EQ(doc.members.size(), 3u);

    doc.setModified(false);
    doc.setMemberMarkAt(0, u'a');
    EXPECT_EQ(doc.getMemberMark(0), u'a');
    EXPECT_TRUE(doc.isModified());
    doc.setModified(false);
    // '+' is not a valid mark and clears the one set before. Taking away the 'a' is a change to
    // the project, so the modified flag is set.
    doc.setMemberMarkAt(0, u'+');
    EXPECT_EQ(doc.getMemberMark(0), 0);
    EXPECT_TRUE(doc.isModified());
    doc.setMemberMark(dir.filePath(QStringLiteral("src/a.cpp")), u'Q');
    EXPECT_EQ(doc.memberMark(dir.filePath(QStringLiteral("src/a.cpp"))), QChar(u'Q'));

    // With autoOpen off, opening a member does not count as a change of the project, so the user
    // is not asked to save just for having looked at a file.
    doc.autoOpen = false;
    doc.setModified(false);
    doc.setMemberOpenAt(0, true);
    EXPECT_TRUE(doc.isMemberOpen(0));
    EXPECT_FALSE(doc.isModified());
    // An index past the end gives false instead of reading beyond the list.
    EXPECT_FALSE(doc.isMemberOpen(7));

    // Takes the name as listed, not the full path. The members after it move up, which is why b.c
    // is found at 0 below.
    doc.removeMember(QStringLiteral("src/a.cpp"));
    EXPECT_EQ(doc.members.size(), 2u);
    EXPECT_EQ(doc.findMember(QStringLiteral("/elsewhere/b.c")), 0);
}

// Saving under another name keeps every member's file: names are written
// relative to the new folder, and a failed save changes nothing.
TEST(ProjectDoc, SaveAsKeepsEveryMembersFile)
{
    SReadFixture f(QStringLiteral("[files]\n  src/a.c\n  b.c\n  ../outside/x.c\n"));
    ASSERT_EQ(f.doc.members.size(), 3u);
    std::vector<QString> full;
    for (const SProjectMember &m : f.doc.members)
        full.push_back(m.fullPath);
    // Copies, to compare with after the failed save: saveAs has to work out names for the new
    // folder, and these must not stick if writing fails.
    const std::vector<QString> names{f.doc.members[0].name, f.doc.members[1].name, f.doc.members[2].name};
    // Saving does not create folders, as the attempt below with "missing" shows, so the target
    // folder has to be there first.
    ASSERT_TRUE(QDir(f.dir.path()).mkpath(QStringLiteral("src/deep")));

    // A folder that cannot be written: nothing changes.
    EXPECT_FALSE(f.doc.saveAs(f.dir.filePath(QStringLiteral("missing/q.prj"))));
    EXPECT_FALSE(f.doc.errorMessage.isEmpty());
    // The document must still belong to the old file, or the next plain save would go to a place
    // that could not be written.
    EXPECT_EQ(f.doc.pathName, f.full(QStringLiteral("p.prj")));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(f.doc.members[i].name, names[i]);

    const QString target = f.dir.filePath(QStringLiteral("src/deep/q.prj"));
    f.doc.setModified(true);
    ASSERT_TRUE(f.doc.saveAs(target));
    EXPECT_EQ(f.doc.pathName, QDir::cleanPath(target));
    EXPECT_EQ(f.doc.title(), QStringLiteral("q.prj"));
    EXPECT_FALSE(f.doc.isModified());

    // Read with the new path, so relative names resolve against src/deep. A name kept from the old
    // folder would now point to another file, so full paths are compared and not names.
    CProjectDoc back;
    ASSERT_TRUE(back.readProject(readAll(target), target));
    ASSERT_EQ(back.members.size(), full.size());
    for (size_t i = 0; i < full.size(); ++i)
        EXPECT_EQ(back.findMember(full[i]), int(i)) << full[i].toStdString();
}

TEST(ProjectDoc, ModifiedMarkInTitle)
{
    CProjectDoc doc;
    doc.setTitle(QStringLiteral("x.prj"));
    doc.setModified(true);
    // Set twice on purpose: the mark must not be added a second time.
    doc.setModified(true);
    EXPECT_EQ(doc.title(), QStringLiteral("x.prj *"));
    EXPECT_EQ(doc.titleWithoutModifiedMark(), QStringLiteral("x.prj"));
    doc.setModified(false);
    EXPECT_EQ(doc.title(), QStringLiteral("x.prj"));
    // Here the whole title looks like the mark. Clearing the flag must not strip it, as nothing
    // would be left of the title.
    doc.setTitle(QStringLiteral(" *"));
    doc.setModified(false);
    EXPECT_EQ(doc.title(), QStringLiteral(" *"));
}

TEST(ProjectDoc, RefreshAddsListedExtensions)
{
    QTemporaryDir dir;
    for (const char *name : {"a.txt", "b.CPP", "c.h", "sub/d.txt", "sub/e.cpp"})
        writeFile(dir.filePath(QString::fromLatin1(name)), "x");
    CProjectDoc doc;
    doc.setPathName(dir.filePath(QStringLiteral("x.prj")));
    // A reference to the list inside the fake, so the sizes checked below follow each later
    // refresh.
    const QStringList &output = installFake<SProjectEnv>(doc).output;
    // The case of an extension does not matter: "CPP" brings in b.CPP here and sub/e.cpp further
    // down. The blank after the comma is not part of the extension.
    doc.extList = QStringLiteral("txt, CPP");
    EXPECT_TRUE(doc.refreshDirectoryMembers());
    QStringList names;
    for (const auto &m : doc.members)
        names << m.name;
    // Sorted, so the check does not depend on the order in which the folder is listed.
    names.sort();
    EXPECT_EQ(names, (QStringList{"a.txt", "b.CPP"}));
    // One line for each member added. The files in sub are not picked up yet, so subfolders are
    // not entered by themselves.
    EXPECT_EQ(output.size(), 2);
    EXPECT_FALSE(doc.refreshDirectoryMembers());  // nothing new, nothing said
    EXPECT_EQ(output.size(), 2);
    // A folder that is itself a member is searched too, which brings in its d.txt and e.cpp under
    // names relative to the project.
    doc.addMember(dir.filePath(QStringLiteral("sub")));
    EXPECT_TRUE(doc.refreshDirectoryMembers());
    EXPECT_GE(doc.findMemberByName(QStringLiteral("sub/d.txt")), 0);
    EXPECT_GE(doc.findMemberByName(QStringLiteral("sub/e.cpp")), 0);
}

// ---- member scan ----

TEST(MemberScan, TodoItems)
{
    SCppType cpp;
    CProjectDoc doc;
    const struct {
        const char *line;
        int count;
        char16_t m1, m2;
        const char *tag, *text;
    } rows[] = {
        {"x = 1; // TODO: A:B #ui check the range", 1, u'A', u'B', "ui", "TODO: check the range"},
        {"// todo fix", 1, u' ', u' ', "", "todo fix"},
        {"// TODOLIST", 0, 0, 0, "", ""},
        {"/* undone A later */", 1, u'A', u' ', "", "undone later"},
        {"/* later todo*/", 0, 0, 0, "", ""},                          // keyword at the comment's end
        {"// todo\uFF1AA:B fix", 1, u'A', u'B', "", "todo\uFF1Afix"},  // full-width colon
        {"// todo #ui fix", 1, u' ', u' ', "", "todo #ui fix"},        // tag without markers stays text
        {"// todo one // undone two", 1, u' ', u' ', "", "todo one // undone two"},
        {"/* x */ // todo b", 0, 0, 0, "", ""},  // only the first comment counts
        {"int a; // todo", 0, 0, 0, "", ""},     // keyword then the end
        {"int a; // todo:", 1, u' ', u' ', "", "todo:"},
        {"\t  // TODO\tA tabbed", 1, u'A', u' ', "", "TODO\ttabbed"},
        {"no comment todo here", 0, 0, 0, "", ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.line);
        const auto list = scan(doc, cpp.ts, QString::fromUtf8(r.line));
        ASSERT_EQ(int(list.size()), r.count);
        if (!r.count)
            continue;
        EXPECT_EQ(list[0].line, 1);
        EXPECT_EQ(list[0].marker1, r.m1);
        EXPECT_EQ(list[0].marker2, r.m2);
        EXPECT_EQ(list[0].tag, QString::fromUtf8(r.tag));
        EXPECT_EQ(list[0].text, QString::fromUtf8(r.text));
        // The scan knows nothing of earlier runs, so each item starts as new; the log or the
        // rescan settles that afterwards.
        EXPECT_TRUE(list[0].isNew);
    }
    // Line numbers count from 1, and lines without an item count as well.
    const auto lines = scan(doc, cpp.ts, QStringLiteral("a\n// todo one\nb\n/* undone two */\n"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].line, 2);
    EXPECT_EQ(lines[1].line, 4);
}

TEST(MemberScan, Definitions)
{
    SCppType cpp;
    // The scan of source text is stricter than the reader of [symbols]: "#defined" is no
    // definition, a name cannot begin with a digit, and a word as value leaves no record. A name
    // followed by a comment is recorded without a value (kind 1), while a name followed by nothing
    // is not.
    const struct {
        const char *line;
        int defined, kind, value;  // defined -1: no record
    } rows[] = {
        {"#define MAX 100", 1, 0, 100},
        {"#define MAX", -1, 0, 0},
        {"#define MAX word", -1, 0, 0},
        {"#define MAX // on", 1, 1, 0},
        {"#undef MAX", 0, 1, 0},
        {"# define MAX 7", 1, 0, 7},
        {"  #\tdefine _M 7", 1, 0, 7},
        {"#define 9MAX 1", -1, 0, 0},
        {"#defined MAX 1", -1, 0, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.line);
        // A new document for each row, because the symbol table keeps what earlier scans found and
        // would hide a missing record.
        CProjectDoc doc;
        // No keywords are given, so the definitions are the one thing this call can find.
        scan(doc, cpp.ts, QString::fromLatin1(r.line), QString(), true);
        SDefInfo d;
        // Just one row uses _M and the others use MAX; the underscore in the line tells which name
        // to look up.
        const QString name = QString::fromLatin1(r.line).contains(u'_') ? QStringLiteral("_M") : QStringLiteral("MAX");
        const bool has = doc.symbolTable->Lookup(name, d);
        EXPECT_EQ(has, r.defined >= 0);
        if (!has || r.defined < 0)
            continue;
        EXPECT_EQ(d.defined, r.defined);
        EXPECT_EQ(d.kind, r.kind);
        EXPECT_EQ(d.value, r.value);
    }
}

// A rescan that finds the same items keeps their dates; any difference
// replaces the list.
TEST(MemberScan, RescanKeepsDatesUntilSomethingChanges)
{
    QTemporaryDir dir;
    SCppType cpp;
    CProjectDoc doc;
    doc.setPathName(dir.filePath(QStringLiteral("x.prj")));
    doc.todoKeyWord = QStringLiteral("todo");
    const QString path = dir.filePath(QStringLiteral("a.c"));
    doc.addMember(path);
    // Refers to the counter in the fake, which the document now owns, so it follows later calls
    // without asking again.
    const int &refreshed = installFake<SProjectWindows>(doc).refreshed;
    CEditEngine engine(&cpp.ts);
    engine.appendMultiline(QStringLiteral("// todo one\n"));
    EXPECT_TRUE(doc.rescanMemberDefines(path, engine, &cpp.ts));
    EXPECT_EQ(refreshed, 1);
    // Values that a scan does not produce by itself: fresh items have date 0 and isNew set. If the
    // next rescan replaced the list, both would be lost and the check would show it.
    doc.members[0].todos[0].date = 12345;
    doc.members[0].todos[0].isNew = false;
    EXPECT_FALSE(doc.rescanMemberDefines(path, engine, &cpp.ts));
    EXPECT_EQ(doc.members[0].todos[0].date, 12345);
    // One more item makes the lists differ. The first item is unchanged, yet its date goes too,
    // because the list is replaced as a whole and not merged item by item.
    engine.appendMultiline(QStringLiteral("// todo two\n"));
    EXPECT_TRUE(doc.rescanMemberDefines(path, engine, &cpp.ts));
    EXPECT_EQ(doc.members[0].todos[0].date, 0);
    EXPECT_TRUE(doc.members[0].todos[0].isNew);
    // The path belongs to no member, so there is no list to update and the answer is false.
    EXPECT_FALSE(doc.rescanMemberDefines(dir.filePath(QStringLiteral("other.c")), engine, &cpp.ts));
}

// A member that is not open is read from its bytes: the items and their
// line numbers are those a text engine loading the same file gives, whatever
// the character code and line ends; an open member is read from its document.
TEST(MemberScan, FileBytesReadAsTheTextEngineLoadsThem)
{
    struct SCase {
        const char *name;
        QByteArray bytes;
    };
    const QString body = QStringLiteral("#define LEVEL 3\n// TODO: A:B #ui 範囲を確かめる\nint x; /* todo later */\n\n"
                                        "x = 1; // TODO second\n// todolist\n");
    QByteArray crlf = body.toUtf8();
    crlf.replace("\n", "\r\n");
    QByteArray cr = body.toUtf8();
    cr.replace("\n", "\r");
    QByteArray mixed = body.toUtf8();
    mixed.replace("\n\n", "\r\n\r");
    const QByteArray sjis = QByteArray("// TODO \x94\xCD\x88\xCD\r\nint a;\r\n// todo: B x\r\n");
    const SCase cases[] = {
        {"utf-8 LF", body.toUtf8()},
        {"utf-8 CR LF", crlf},
        {"CR", cr},
        {"mixed line ends", mixed},
        {"utf-8 with BOM", QByteArray("\xEF\xBB\xBF") + body.toUtf8()},
        {"utf-16 with BOM", utf16(body)},
        {"shift_jis", sjis},
        {"no line end at the end", QByteArray("a\n// todo last")},
        {"empty", QByteArray()},
    };
    QTemporaryDir dir;
    SCppType cpp;
    for (const SCase &c : cases) {
        const QString path = dir.filePath(QStringLiteral("m.c"));
        writeFile(path, c.bytes);
        CProjectDoc doc;
        doc.setPathName(dir.filePath(QStringLiteral("x.prj")));
        doc.todoKeyWord = QStringLiteral("todo");
        // Lets the rescan collect definitions too, to match the last argument of the scan it is
        // compared with below.
        doc.autoUpdateDefineList = true;
        // Without a type there are no comment rules, and the scan could not tell a to-do comment
        // from code.
        installFake<SProjectEnv>(doc).types = &cpp.ts;
        doc.addMember(path);
        doc.rescanMemberFile(path);
        CEditEngine engine(&cpp.ts);
        ASSERT_TRUE(engine.loadFile(nullptr, 0, path, 0, false)) << c.name;
        std::vector<STodoEntry> want;
        // A document of its own, so the definitions of the two scans land in separate symbol
        // tables that can be compared.
        CProjectDoc other;
        other.scanMemberText(want, engine, &cpp.ts, {QStringLiteral("todo")}, true, true);
        // Stops here if the counts differ, since the loop indexes both lists by the size of one.
        ASSERT_EQ(doc.members[0].todos.size(), want.size()) << c.name;
        for (size_t i = 0; i < want.size(); ++i) {
            const STodoEntry &a = doc.members[0].todos[i];
            EXPECT_EQ(a.line, want[i].line) << c.name << " " << i;
            EXPECT_EQ(a.text, want[i].text) << c.name << " " << i;
            EXPECT_EQ(a.tag, want[i].tag) << c.name << " " << i;
            EXPECT_EQ(a.marker1, want[i].marker1) << c.name << " " << i;
            EXPECT_EQ(a.marker2, want[i].marker2) << c.name << " " << i;
        }
        EXPECT_EQ(doc.symbolTable->size(), other.symbolTable->size()) << c.name;
    }
    // The expected items themselves, once.
    writeFile(dir.filePath(QStringLiteral("m.c")), crlf);
    CProjectDoc doc;
    doc.setPathName(dir.filePath(QStringLiteral("x.prj")));
    doc.todoKeyWord = QStringLiteral("todo");
    installFake<SProjectEnv>(doc).types = &cpp.ts;
    doc.addMember(dir.filePath(QStringLiteral("m.c")));
    ASSERT_TRUE(doc.rescanMemberFile(dir.filePath(QStringLiteral("m.c"))));
    // Written out as numbers, because the comparison above would also hold if both ways of reading
    // were wrong in the same manner.
    ASSERT_EQ(doc.members[0].todos.size(), 3u);
    EXPECT_EQ(doc.members[0].todos[0].line, 2);
    EXPECT_EQ(doc.members[0].todos[0].text, QStringLiteral("TODO: 範囲を確かめる"));
    EXPECT_EQ(doc.members[0].todos[1].line, 3);
    EXPECT_EQ(doc.members[0].todos[2].line, 5);

    // Open: the document's text counts, not the file's.
    CEditEngine open(&cpp.ts);
    open.appendMultiline(QStringLiteral("\n\n// todo unsaved\n"));
    installFake<SProjectWindows>(doc).openEngine = &open;
    ASSERT_TRUE(doc.rescanMemberFile(dir.filePath(QStringLiteral("m.c"))));
    ASSERT_EQ(doc.members[0].todos.size(), 1u);
    EXPECT_EQ(doc.members[0].todos[0].line, 3);
}

// ---- the to-do log ----

TEST(TodoLog, LineParser)
{
    // Blanks are counted, not skipped: one parts the markers from the tag and one ends the tag, so
    // "A:B  fix" has an empty tag. In "\"a.c\"  :   text" the two markers are blanks themselves.
    // Text must follow the tag, so a line that ends with "ui" is refused.
    const struct {
        const char *line;
        bool ok;
        const char *path;
        char16_t m1, m2;
        const char *tag, *text;
    } rows[] = {
        {"2026/03/01 \"a b.c\" A:B ui fix the range", true, "a b.c", u'A', u'B', "ui", "fix the range"},
        {"2026/03/01 \"a.c\" A:B  fix", true, "a.c", u'A', u'B', "", "fix"},  // two blanks: no tag
        {"2026/03/01 a.c A ui several words here", true, "a.c", u'A', u' ', "ui", "several words here"},
        {"2026/03/01 \"a.c\"  :   text", true, "a.c", u' ', u' ', "", "text"},
        {"2026/03/01 \"a.c\" A:B ui", false, "", 0, 0, "", ""},  // tag runs to the end
        {"2026/03/01 \"a.c", false, "", 0, 0, "", ""},
        {"2026/13/01 \"a.c\" A:B ui x", false, "", 0, 0, "", ""},
        {"2026-03-01 \"a.c\" A:B ui x", false, "", 0, 0, "", ""},
        {"2026/03/01\"a.c\" A:B ui x", false, "", 0, 0, "", ""},
        {"short", false, "", 0, 0, "", ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.line);
        STodoLogEntry e;
        ASSERT_EQ(parseTodoLogLine(QString::fromLatin1(r.line), e), r.ok);
        if (!r.ok)
            continue;
        // The log line carries a day without a time, which is stored as midnight local time.
        EXPECT_EQ(e.time, QDateTime(QDate(2026, 3, 1), QTime(0, 0)).toSecsSinceEpoch());
        EXPECT_EQ(e.path, QString::fromLatin1(r.path));
        EXPECT_EQ(e.marker1, r.m1);
        EXPECT_EQ(e.marker2, r.m2);
        EXPECT_EQ(e.tag, QString::fromLatin1(r.tag));
        EXPECT_EQ(e.text, QString::fromLatin1(r.text));
    }
    qint64 t = 0;
    EXPECT_TRUE(parseTodoLogDateLine(QStringLiteral("# 2026/03/01 09:00:00"), t));
    // One digit short, so the date is incomplete and the line is no date line.
    EXPECT_FALSE(parseTodoLogDateLine(QStringLiteral("# 2026/03/0"), t));
    // The number ends at the first character that is neither a digit nor a dot; whatever follows
    // is ignored.
    EXPECT_EQ(parseVersionNumber(u"0.2 charset"), QStringLiteral("0.2"));
    EXPECT_EQ(parseVersionNumber(u"12x"), QStringLiteral("12"));
    EXPECT_EQ(todoLogPathOf(QStringLiteral("/p/x.PRJ"), QStringLiteral("PRJ")), QStringLiteral("/p/x.todolog"));
    EXPECT_EQ(todoLogPathOf(QStringLiteral("/p/x.prj.bak"), QStringLiteral("PRJ")),
              QStringLiteral("/p/x.prj.bak.todolog"));
}

TEST(TodoLog, StatisticsCountByDay)
{
    QTemporaryDir dir;
    const QDate today(2026, 3, 10);
    // Builds the line that dates a block of the log; the "+" and "-" lines up to the next such
    // line count for that day.
    auto stamp = [](QDate d) { return QStringLiteral("# ") + d.toString(QStringLiteral("yyyy/MM/dd")) + " 10:00:00"; };
    QString log = QStringLiteral("# todoLog ver 0.2 charset=UTF16\r\n");
    // Nine days back lies outside the week, so neither of these two entries may show in the sums.
    log += stamp(today.addDays(-9)) + "\r\n+ x\r\n- x\r\n";
    // Six days back is the oldest day that still counts, the week being today and the six days
    // before it. The sums are 2 + 1 + 1 = 4 added and 0 + 2 + 1 = 3 removed.
    log += stamp(today.addDays(-6)) + "\r\n+ x\r\n+ x\r\n";
    log += stamp(today.addDays(-1)) + "\r\n+ x\r\n- x\r\n- x\r\n";
    // The empty line inside the block must not end it; the removal after it still belongs to
    // today.
    log += stamp(today) + "\r\n+ x\r\n\r\n- x\r\n";
    // The list after "# latest" holds the items open at the last save with their dates, and
    // readTodoLog hands those dates to the matching items of the members.
    log += QStringLiteral("# latest\r\n2026/03/02 \"a.c\" A:   old one\r\n");
    writeFile(dir.filePath(QStringLiteral("x.todolog")), utf16(log));
    CProjectDoc doc;
    doc.setPathName(dir.filePath(QStringLiteral("x.prj")));
    // Fixes the document's idea of now, so the day counts do not depend on when the test runs. The
    // time differs from the 10:00 in the log to show that days are compared.
    doc.clock = [today] { return QDateTime(today, QTime(15, 0)); };
    doc.addMember(dir.filePath(QStringLiteral("a.c")));
    STodoEntry a, b;
    a.text = QStringLiteral("old one");
    b.text = QStringLiteral("new one");
    doc.members[0].todos = {a, b};
    STodoStatistics s;
    ASSERT_TRUE(doc.readTodoLog(s));
    EXPECT_EQ(s.addedToday, 1);
    EXPECT_EQ(s.removedToday, 1);
    EXPECT_EQ(s.addedYesterday, 1);
    EXPECT_EQ(s.removedYesterday, 2);
    EXPECT_EQ(s.addedWeek, 4);
    EXPECT_EQ(s.removedWeek, 3);
    // Found in the log by its text, so it takes the date from there and is no longer new. The log
    // line has the marker A, which this test does not set on the item.
    EXPECT_EQ(doc.members[0].todos[0].date, QDateTime(QDate(2026, 3, 2), QTime(0, 0)).toSecsSinceEpoch());
    EXPECT_FALSE(doc.members[0].todos[0].isNew);
    // Not in the log, so it is dated today at midnight and remains new.
    EXPECT_EQ(doc.members[0].todos[1].date, QDateTime(today, QTime(0, 0)).toSecsSinceEpoch());
    EXPECT_TRUE(doc.members[0].todos[1].isNew);

    // A log without its header is refused and changes nothing.
    writeFile(dir.filePath(QStringLiteral("x.todolog")), utf16(QStringLiteral("junk\r\n")));
    // A value no reading of this log would give; it has to be still there after the refusal.
    s.addedToday = 99;
    EXPECT_FALSE(doc.readTodoLog(s));
    EXPECT_EQ(s.addedToday, 99);
    // Writing is refused too, so a file that is not a to-do log is not overwritten; the next check
    // compares its bytes.
    EXPECT_FALSE(doc.writeTodoLog(doc.pathName));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("x.todolog"))), utf16(QStringLiteral("junk\r\n")));
}

// ---- golden history ----

namespace {

struct SHistory {
    QTemporaryDir dir;
    SCppType cpp;
    CProjectDoc doc;
    QDateTime now;
    SHistory()
    {
        // Reads now at each call, so a test moves the time on by setting h.now. The lambda holds
        // this, so the object has to stay where it was built.
        doc.clock = [this] { return now; };
        installFake<SProjectEnv>(doc).types = &cpp.ts;
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    QString prj() const { return path(QStringLiteral("demo.prj")); }
};

// Compares the model parts that the project file keeps.
void expectSameModel(const CProjectDoc &a, const CProjectDoc &b)
{
    EXPECT_EQ(a.actTabIndex, b.actTabIndex);
    EXPECT_EQ(a.autoOpen, b.autoOpen);
    EXPECT_EQ(a.autoUpdateDefineList, b.autoUpdateDefineList);
    EXPECT_EQ(a.extList, b.extList);
    EXPECT_EQ(a.todoKeyWord, b.todoKeyWord);
    ASSERT_EQ(a.members.size(), b.members.size());
    for (size_t i = 0; i < a.members.size(); ++i) {
        EXPECT_EQ(a.members[i].name, b.members[i].name);
        EXPECT_EQ(a.members[i].fullPath, b.members[i].fullPath);
        EXPECT_EQ(a.members[i].open, b.members[i].open);
        EXPECT_EQ(a.members[i].mark, b.members[i].mark);
        EXPECT_TRUE(todoEntriesEqual(a.members[i].todos, b.members[i].todos)) << i;
        // The sizes may differ here, because the EXPECT above does not stop the function; the
        // smaller one keeps the index within both lists. Dates are not in the project file, so b
        // must have read its to-do log before.
        for (size_t k = 0; k < std::min(a.members[i].todos.size(), b.members[i].todos.size()); ++k)
            EXPECT_EQ(a.members[i].todos[k].date, b.members[i].todos[k].date) << i << ":" << k;
    }
    // With equal sizes it is enough to find each name of a in b: no name can then be left over in
    // b.
    EXPECT_EQ(a.symbolTable->entries().keys().size(), b.symbolTable->entries().keys().size());
    for (auto it = a.symbolTable->entries().cbegin(); it != a.symbolTable->entries().cend(); ++it) {
        SDefInfo d;
        ASSERT_TRUE(b.symbolTable->Lookup(it.key(), d)) << it.key().toStdString();
        EXPECT_EQ(d.defined, it->defined);
        EXPECT_EQ(d.value, it->value);
    }
}

void checkGolden(const QString &file, const QString &name)
{
    const QByteArray actual = readAll(file);
    const QString golden = goldenDir() + name;
    // In this mode the files are rewritten from the present output and nothing is compared, so the
    // step cannot fail on content. The new files have to be read through before they are kept.
    if (updatingGoldenFiles()) {
        writeFile(golden, actual);
        return;
    }
    EXPECT_EQ(readAll(golden), actual) << name.toStdString() << " differs (ZN_UPDATE_GOLDEN=1 rewrites it)";
}

// Saves the project and compares both files it leaves, the project and its to-do log, with the
// golden ones for this step. It then reads them into a second document to show that they hold all
// that is needed.
void saveAndCheck(SHistory &h, const char *step)
{
    ASSERT_TRUE(h.doc.saveToFile(h.prj()));
    EXPECT_FALSE(h.doc.isModified());
    checkGolden(h.prj(), QString::fromLatin1(step) + QStringLiteral(".prj"));
    checkGolden(h.path(QStringLiteral("demo.todolog")), QString::fromLatin1(step) + QStringLiteral(".todolog"));
    // Read back, the file gives the same model and the log the same dates.
    CProjectDoc back;
    // Same time as the first document, so an item dated by today's day gets the same date in both.
    back.clock = h.doc.clock;
    ASSERT_TRUE(back.readProject(readAll(h.prj()), h.prj()));
    EXPECT_EQ(back.skippedLines, 0);
    STodoStatistics stats;
    // Has to come before the models are compared, since it fills in the dates of the items.
    ASSERT_TRUE(back.readTodoLog(stats));
    expectSameModel(h.doc, back);
    // Writing what was read must give the same bytes, so opening and saving an unchanged project
    // does not alter its file.
    EXPECT_EQ(back.writeProject(), readAll(h.prj()));
}

}  // namespace

TEST(ProjectGolden, ScriptedHistory)
{
    // Marks left over from other tests could end up in the project file and break the comparison
    // byte by byte.
    CGlobalMarkTable::instance().clearAll();
    SHistory h;
    writeFile(h.path(QStringLiteral("src/a.c")),
              "#define MAX 100\n"
              "int x = 1; // TODO: A:B #ui check the range\n"
              "/* FIXME later */\n");
    writeFile(h.path(QStringLiteral("src/b.h")), "#undef OLD\n// todo include guard\n");

    // 1: a new project gets two members and scans them.
    h.now = QDateTime(QDate(2026, 3, 1), QTime(9, 0, 0));
    h.doc.setPathName(h.prj());
    h.doc.todoKeyWord = QStringLiteral("TODO,FIXME");
    h.doc.extList = QStringLiteral("c,h");
    h.doc.autoUpdateDefineList = true;
    h.doc.addMember(h.path(QStringLiteral("src/a.c")));
    h.doc.addMember(h.path(QStringLiteral("src/b.h")));
    h.doc.setMemberMarkAt(1, u'B');
    h.doc.setMemberOpenAt(0, true);
    // Fills the to-do lists and the symbols from the files on disk. Saving does not depend on open
    // windows here, so this has to run before each step whose sources changed.
    h.doc.onScanAllMembers();
    ASSERT_EQ(h.doc.members[0].todos.size(), 2u);
    saveAndCheck(h, "step1");

    // 2: saved again a day later without a change: the history stays.
    h.now = QDateTime(QDate(2026, 3, 2), QTime(10, 15, 30));
    // The sources were not touched and not scanned again, so what is tested is the second save
    // alone: a later clock must not give old items a new date.
    saveAndCheck(h, "step2");

    // 3: one item went away, one came, a member with a wide name joined.
    h.now = QDateTime(QDate(2026, 3, 5), QTime(18, 45, 0));
    writeFile(h.path(QStringLiteral("src/a.c")),
              "#define MAX 100\n"
              "int x = 1; // TODO: A:B #ui check the range\n"
              "// todo C #net retry\n");
    // The name and the text lie outside Latin-1, so from this step on the project file is written
    // as UTF-16LE.
    writeFile(h.path(QStringLiteral("資料 メモ.txt")), "// TODO 読む\n");
    h.doc.addMember(h.path(QStringLiteral("資料 メモ.txt")));
    h.doc.onScanAllMembers();
    saveAndCheck(h, "step3");
}

// Members opening one after another under a hold tell the views once, when
// the last hold goes; without a hold each change is told at once.
TEST(ProjectDoc, HeldViewUpdatesAreToldOnceAtTheLastRelease)
{
    QTemporaryDir dir;
    CProjectDoc doc;
    doc.setPathName(dir.filePath(QStringLiteral("p.prj")));
    const int &updated = installFake<SProjectWindows>(doc).updated;
    const QStringList paths = {
        dir.filePath(QStringLiteral("a.c")), dir.filePath(QStringLiteral("b.c")), dir.filePath(QStringLiteral("c.c"))};
    for (const QString &p : paths)
        ASSERT_TRUE(doc.addMember(p));
    // Adding members may already have told the views, so the count is taken afterwards and the
    // checks look at the difference.
    const int before = updated;
    doc.setMemberOpen(paths[0], true);
    EXPECT_EQ(updated, before + 1);

    doc.holdViewUpdates();
    // Holds are counted, not just switched on: two need two releases before the views hear
    // anything.
    doc.holdViewUpdates();
    for (const QString &p : paths)
        doc.setMemberOpen(p, false);
    doc.releaseViewUpdates();
    EXPECT_EQ(updated, before + 1) << "told while still held";
    // The last hold goes here, and the three calls made meanwhile are told as one update.
    doc.releaseViewUpdates();
    EXPECT_EQ(updated, before + 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(doc.isMemberOpen(i));
    // Nothing changed under a hold: nothing to tell; a release too many is
    // harmless.
    doc.holdViewUpdates();
    doc.releaseViewUpdates();
    // One release more than there were holds. It must neither tell the views nor upset the count.
    doc.releaseViewUpdates();
    EXPECT_EQ(updated, before + 2);
}
