// C++ completion over a small project whose tags file universal-ctags
// writes, once in its default format (kind letters, "typeref:" after the
// scope, search patterns cut at 96 characters) and once without type
// references and with whole patterns: members after "->" and ".", an
// iterator's element class, scope names with an anonymous enum,
// constructor initialisers, access specifiers, iterator loops and the
// member-operator check a worker runs over its own copies.

#include "outline/completion.h"
#include "outline/cppcompletion.h"
#include "outline/cppdecl.h"
#include "outline/tests/completionfake.h"
#include "search/tags.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

// One way of running ctags. The name becomes the last part of the test's name, so it may hold only
// letters, digits and underscores; the options go before the arguments common to all formats.
struct STagsFormat {
    const char *name;
    QStringList options;
};

// The test parameter is an index into this table, so a new row also needs its index in the Values
// list at the end of the file.
const STagsFormat kFormats[] = {
    {"default", {}},
    {"whole", {QStringLiteral("--fields=-t"), QStringLiteral("--pattern-length-limit=0")}},
};

// Each test gets a new fixture and so its own copy of the project with a freshly written tags
// file. The parameter picks the row of kFormats.
class CppCompletion : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on a
        // half-built project.
        ASSERT_TRUE(m_dir.isValid());
        // ZN_SOURCE_DIR has to be a string literal from the build, because it is joined to the
        // path by literal concatenation.
        const QDir source(QStringLiteral(ZN_SOURCE_DIR "/outline/tests/data/cppproject"));
        for (const QString &f : source.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(source.filePath(f), m_dir.filePath(f)));
        QProcess ctags;
        // Both "-f tags" and "." are relative, so the tags file lands in the temporary directory
        // and its entries name files relative to it.
        ctags.setWorkingDirectory(m_dir.path());
        QStringList args = kFormats[GetParam()].options;
        args << QStringLiteral("-R") << QStringLiteral("-f") << QStringLiteral("tags") << QStringLiteral(".");
        ctags.start(QStringLiteral("ctags"), args);
        // This is also false when ctags can't be started at all, hence the hint about the package.
        ASSERT_TRUE(ctags.waitForFinished(30000)) << "universal-ctags is a set-up package";
        ASSERT_EQ(ctags.exitCode(), 0) << ctags.readAllStandardError().toStdString();
        m_tags = m_dir.filePath(QStringLiteral("tags"));
        // The database is one instance shared by the whole process. Clearing it before and after
        // each test keeps one format's entries from answering for the other.
        CTagsDatabase::instance().clear();
    }
    void TearDown() override { CTagsDatabase::instance().clear(); }

    // A C++ document of the project; the tags file is found beside it
    // through the relative default entry.
    void open(CFakeCompletionView &v, const char *text)
    {
        v.ts.setBuiltinDefaults();
        v.globalSettings.strings[GS::tags] = QStringLiteral("tags");
        v.path = m_dir.filePath(QStringLiteral("main.cpp"));
        v.setText(QString::fromUtf8(text));
    }

    QTemporaryDir m_dir;
    // The full path, for the test that takes a tags snapshot directly instead of finding the file
    // through the settings.
    QString m_tags;
};

// One completion request. The list may go on after the rows in first, and an entry in absent rules
// out every row that begins with it, so "__anon" covers whatever a generated name ends with.
struct SListCase {
    const char *what;
    const char *text;    // '|' marks the caret
    const char *first;   // the list begins with these, joined by '|'
    const char *absent;  // never offered ('|'-joined), may be empty
};

QString joined(const QStringList &l)
{
    return l.join(u'|');
}

}  // namespace

// For each case, opens the text, asks for completion at the caret and compares the start of the
// popup. Both tags formats must give the same rows.
TEST_P(CppCompletion, Lists)
{
    const SListCase cases[] = {
        {"a pointer to a class lists the class's members in the rows' order",
         "void paint()\n{\n    Shape *p = new Shape(1, 2);\n    p->|",
         "Shape|area|height|width",
         "__anon|Canvas|items"},
        {"members narrowed by the prefix", "void paint()\n{\n    Shape *p = nullptr;\n    p->he|", "height", "width"},
        {"an iterator's -> lists the element class",
         "void paint(Canvas &c)\n{\n    std::vector<Shape>::iterator it = c.items.begin();\n    it->|",
         "Shape|area|height|width",
         "items"},
        {"a global from the tags data, then a member whose pattern the generator cut short",
         "void paint()\n{\n    theCanvas.selected->|",
         "Shape|area|height|width",
         "layers"},
        {"a vector variable's . lists nothing of the tags data",
         "void paint()\n{\n    std::vector<Shape> v;\n    v.|",
         "",
         "Shape|area|height|width"},
        {"the scope's anonymous enum and its members",
         "int size()\n{\n    return Shape::|",
         "Large|Medium|Shape|Small|area|height|width",
         "__anon"},
        {"the joined member variables first after a constructor's colon",
         "Shape::Shape(int w, int h) :|",
         "height, width|height|width",
         "area"},
        {"access specifiers in a class body's indentation",
         "class Box {\npublic:\n    int x;\n    |",
         "public:|protected:|private:|public slots:|protected slots:|private slots:|signals:",
         ""},
        {"access specifiers after a nested block",
         "class Box {\n    // size\nprotected:\n    void f()\n    {\n    }\n  |",
         "public:|protected:|private:|public slots:|protected slots:|private slots:|signals:",
         ""},
        {"four loops over a list variable after for (",
         "void paint()\n{\n    std::list<Shape> lst;\n    for (lst|",
         "list<Shape>::const_reverse_iterator itr = lst.rbegin(), iend = lst.rend(); itr != iend; ++itr)|"
         "list<Shape>::reverse_iterator itr = lst.rbegin(); itr != lst.rend(); ++itr)|"
         "list<Shape>::const_iterator itr = lst.begin(), iend = lst.end(); itr != iend; ++itr)|"
         "list<Shape>::iterator itr = lst.begin(); itr != lst.end(); ++itr)",
         ""},
        {"a pointer to a list loops with ->",
         "void paint()\n{\n    std::list<Shape> *lp;\n    for (lp|",
         "list<Shape>::const_reverse_iterator itr = lp->rbegin(), iend = lp->rend(); itr != iend; ++itr)",
         ""},
        {"loops with the iterator's name being typed",
         "void paint()\n{\n    std::list<Shape> lst;\n    for (lst i|",
         "list<Shape>::const_reverse_iterator i = lst.rbegin(), iend = lst.rend(); i != iend; ++i)|"
         "list<Shape>::reverse_iterator i = lst.rbegin(); i != lst.rend(); ++i)|"
         "list<Shape>::const_iterator i = lst.begin(), iend = lst.end(); i != iend; ++i)|"
         "list<Shape>::iterator i = lst.begin(); i != lst.end(); ++i)",
         ""},
    };
    for (const SListCase &c : cases) {
        CFakeCompletionView v(QStringLiteral("CPP"));
        open(v, c.text);
        CCompletion comp(&v);
        comp.dynamicCompletion(false);
        // A popup that was not shown counts as an empty list.
        const QStringList got = v.shown ? v.popup : QStringList();
        const QString first = QString::fromUtf8(c.first);
        // Splitting an empty string gives a list with one empty string, which would demand an
        // empty first row. An empty first is therefore turned into an empty list, and then the
        // absent names alone decide the case.
        const QStringList want = first.isEmpty() ? QStringList() : first.split(u'|');
        // mid() stops at the end of a shorter list, so missing rows show up as a difference in the
        // text. The full list is printed with the failure.
        EXPECT_EQ(joined(got.mid(0, want.size())).toStdString(), first.toStdString()) << c.what << "\n"
                                                                                      << joined(got).toStdString();
        // Empty parts must be skipped: every row starts with the empty string, so a case without
        // absent names would fail on its first row.
        for (const QString &a : QString::fromUtf8(c.absent).split(u'|', Qt::SkipEmptyParts))
            for (const QString &g : got)
                EXPECT_FALSE(g.startsWith(a)) << c.what << ": " << g.toStdString();
    }
}

// Takes one row from the popup and compares the whole document with the caret, which shows how
// much of the typed text the row replaced. "x = Shape::" becomes "x = Medium", while "p->" stays
// in front of "area".
TEST_P(CppCompletion, TakenCandidates)
{
    struct SCase {
        const char *what;
        const char *text;
        // Must equal a popup row in full, as it is looked up with indexOf.
        const char *pick;
        const char *after;
    } cases[] = {
        {"an enumerator replaces the scope name and the ::", "x = Shape::|", "Medium", "x = Medium|"},
        {"a member after ->",
         "void f()\n{\n    Shape *p;\n    p->|",
         "area",
         "void f()\n{\n    Shape *p;\n    p->area|"},
        {"a specifier replaces the indentation",
         "class Box {\npublic:\n    |",
         "private:",
         "class Box {\npublic:\nprivate:|"},
        {"the plain loop replaces the container name",
         "void f()\n{\n    std::list<Shape> lst;\n    for (lst|",
         "list<Shape>::iterator itr = lst.begin(); itr != lst.end(); ++itr)",
         "void f()\n{\n    std::list<Shape> lst;\n    for (list<Shape>::iterator itr = lst.begin(); itr != lst.end(); "
         "++itr)|"},
        {"a named loop replaces the container and the iterator",
         "void f()\n{\n    std::list<Shape> lst;\n    for (lst it|",
         "list<Shape>::const_iterator it = lst.begin(), iend = lst.end(); it != iend; ++it)",
         "void f()\n{\n    std::list<Shape> lst;\n    for (list<Shape>::const_iterator it = lst.begin(), iend = "
         "lst.end(); "
         "it != iend; ++it)|"},
    };
    for (const SCase &c : cases) {
        CFakeCompletionView v(QStringLiteral("CPP"));
        open(v, c.text);
        CCompletion comp(&v);
        comp.dynamicCompletion(false);
        ASSERT_TRUE(v.shown) << c.what;
        // indexOf gives -1 for a row that is not offered. The next check stops there and prints
        // the popup, so no invalid selection is passed on.
        v.selected = int(v.popup.indexOf(QString::fromUtf8(c.pick)));
        ASSERT_GE(v.selected, 0) << c.what << "\n" << joined(v.popup).toStdString();
        comp.completionPopupInput(0);
        EXPECT_EQ(v.markedText().toStdString(), c.after) << c.what;
    }
}

// Follows the path of a background check: the job is filled on this thread, the lookup runs on a
// worker, and the warning is compared after the join. An empty warning means that the operator
// fits or the name is unknown.
TEST_P(CppCompletion, MemberOperatorCheck)
{
    struct SCase {
        const char *what;
        const char *text;  // '|' right after the typed operator
        const char *warning;
    } cases[] = {
        {"'.' on a pointer",
         "void f()\n{\n    Shape *p;\n    p.|",
         "警告： 'p' はポインターなので \".\" ではなく \"->\" を使用してください。"},
        {"'->' on an object",
         "void f()\n{\n    Shape s(1, 2);\n    s->|",
         "警告： 's' はポインターではないので \"->\" ではなく \".\" を使用してください。"},
        {"'->' on a pointer", "void f()\n{\n    Shape *p;\n    p->|", ""},
        {"'.' on an object", "void f()\n{\n    Shape s(1, 2);\n    s.|", ""},
        {"'.' on an iterator", "void f(Canvas &c)\n{\n    std::vector<Shape>::iterator it;\n    it.|", ""},
        {"'->' on an iterator", "void f(Canvas &c)\n{\n    std::vector<Shape>::iterator it;\n    it->|", ""},
        {"a member from the tags data named with its chain",
         "void f()\n{\n    theCanvas.selected.|",
         "警告： 'selected' はポインターなので \".\" ではなく \"->\" を使用してください。"},
        {"a cast to a pointer",
         "void f(void *v)\n{\n    ((Shape *)v).|",
         "警告： 'Shape *' はポインターなので \".\" ではなく \"->\" を使用してください。"},
        {"an unknown name gives nothing", "void f()\n{\n    nothing.|", ""},
    };
    for (const SCase &c : cases) {
        CFakeCompletionView v(QStringLiteral("CPP"));
        open(v, c.text);
        const STextPos at = v.caret();
        // Only the text left of the caret counts. Anything that does not end in "->" is taken as
        // ".", so each case text has to end in one of the two.
        const bool arrow = v.eng->lineString(at.line).left(at.offset).endsWith(QStringLiteral("->"));
        // The copies are taken here; the worker owns them.
        SMemberLookupJob job;
        job.text = engineSnapshot(*v.eng, at.line + 100);
        // Steps back over the operator to the end of the expression. In "    p->" the caret is at
        // offset 7, and 7 - 2 = 5 is right after the "p".
        job.pos = STextPos(at.line, at.offset - (arrow ? 2 : 1));
        job.isArrow = arrow;
        job.tags = takeTagsSnapshot({m_tags});
        // This one is a pointer into the view and not a copy, so v has to outlive the worker.
        job.typeSettings = &v.ts;
        QString warning;
        // The lambda captures by reference, so job and warning must stay alive and untouched here
        // until the join.
        std::thread worker([&] {
            SExpressionType t;
            // When the lookup finds no type, warning stays empty, which is what the unknown name
            // expects.
            if (runMemberLookup(job, t))
                warning = memberOperatorWarningText(t, job.isArrow);
            // The lookup must not leave its tags snapshot set on the thread once it has returned.
            EXPECT_EQ(threadTagsSnapshot(), nullptr);
        });
        // After the join the worker's write to warning is visible here, so no lock is needed.
        worker.join();
        EXPECT_EQ(warning.toStdString(), c.warning) << c.what;
    }
}

// The values are indexes into kFormats, and the lambda turns each into that row's name, so a
// failing test shows its format.
INSTANTIATE_TEST_SUITE_P(Ctags, CppCompletion, ::testing::Values(0, 1), [](const ::testing::TestParamInfo<int> &info) {
    return std::string(kFormats[info.param].name);
});
