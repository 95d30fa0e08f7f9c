// The "CProjectDoc" suite: the path index that maps a member's full path to
// its index, the to-do log's line parser and the lookup of the entry a log
// line names. Called by no command; the tests run it through a bridge. The
// log lines give the member field between double quotes, as the writers do.

#include "engine/testframework.h"
#include "views/projectdoc.h"

#include <QDateTime>

namespace {

// __LINE__ follows the #line directives in the test body, so a line inserted between a directive
// and its check shifts the number that a failure reports.
#define PD_EQ_INT(tc, e, a) (tc).checkEqualInt((e), (a), QStringLiteral("projectDoc_test"), __LINE__)
#define PD_EQ_STR(tc, e, a) (tc).checkEqualStr((e), (a), QStringLiteral("projectDoc_test"), __LINE__)
#define PD_TRUE(tc, a) (tc).checkTrue((a), QStringLiteral("projectDoc_test"), __LINE__)

// The order fixes the indexes 0, 1 and 2 that the checks expect. The vector is filled directly,
// without the document's identity index, which the lookups tested here do not use.
void addMembers(CProjectDoc &doc)
{
    doc.members.emplace_back(QStringLiteral("hoge.txt"), QStringLiteral("/zuno/hoge.txt"), false);
    doc.members.emplace_back(QStringLiteral("foo.txt"), QStringLiteral("/zuno/foo.txt"), false);
    doc.members.emplace_back(QStringLiteral("bar.txt"), QStringLiteral("/zuno/bar.txt"), false);
}

// Keyed by fullPath, since findTodoOfLogEntry resolves a log line's path to a full path before it
// looks here.
TodoPathIndex indexOf(const CProjectDoc &doc)
{
    TodoPathIndex index;
    for (size_t i = 0; i < doc.members.size(); ++i)
        index.insert(doc.members[i].fullPath, int(i));
    return index;
}

// date and isNew keep their defaults. The lookups below that expect a hit need isNew to start as
// true, because findTodoOfLogEntry passes over entries without it.
STodoEntry entry(int line, const QString &text, const QString &tag, char16_t m1, char16_t m2)
{
    STodoEntry e;
    e.line = line;
    e.text = text;
    e.tag = tag;
    e.marker1 = m1;
    e.marker2 = m2;
    return e;
}

// Formats in local time, as the parser builds its time from a local midnight, so the same day
// comes back.
QString dateOf(const STodoLogEntry &e)
{
    return QDateTime::fromSecsSinceEpoch(e.time).toString(QStringLiteral("yyyy/MM/dd"));
}

}  // namespace

bool projectDocTest()
{
    CTestCase tc(QStringLiteral("CProjectDoc"));
    {
        CProjectDoc doc;
        addMembers(doc);
        const TodoPathIndex index = indexOf(doc);
#line 47 "projectDoc_test"
        PD_EQ_INT(tc, 0, index.value(QStringLiteral("/zuno/hoge.txt"), -1));
        PD_EQ_INT(tc, 1, index.value(QStringLiteral("/zuno/foo.txt"), -1));
        PD_EQ_INT(tc, 2, index.value(QStringLiteral("/zuno/bar.txt"), -1));
#line 51 "projectDoc_test"
        PD_TRUE(tc, !index.contains(QStringLiteral("/hogehoge.txt")));
    }
    {
        STodoLogEntry e;
        // Four blanks follow the closing quote: the separator, marker1 (32), the blank after the
        // markers, and one that stands for an empty tag.
        const QString first =
            QStringLiteral("2009/12/05 \"znView.cpp\"    undone ? 何故 typeString, typeString2 の２つがあるの？");
#line 79 "projectDoc_test"
        PD_TRUE(tc, parseTodoLogLine(first, e));
        PD_EQ_STR(tc, QStringLiteral("2009/12/05"), dateOf(e));
        PD_EQ_STR(tc, QStringLiteral("znView.cpp"), e.path);
        PD_EQ_INT(tc, 32, int(e.marker1));
        PD_EQ_STR(tc, QString(), e.tag);
        PD_EQ_STR(tc, QStringLiteral("undone ? 何故 typeString, typeString2 の２つがあるの？"), e.text);
#line 86 "projectDoc_test"
        // Marker A has no ':' part; the tag CSV ends at the next blank and the rest is the text.
        PD_TRUE(tc, parseTodoLogLine(QStringLiteral("2009/12/31 \"draw.cpp\" A CSV undone 選択部分文字指定色描画"), e));
        PD_EQ_STR(tc, QStringLiteral("2009/12/31"), dateOf(e));
        PD_EQ_STR(tc, QStringLiteral("draw.cpp"), e.path);
        PD_EQ_INT(tc, 65, int(e.marker1));
        PD_EQ_STR(tc, QStringLiteral("CSV"), e.tag);
        PD_EQ_STR(tc, QStringLiteral("undone 選択部分文字指定色描画"), e.text);
    }
    {
        CProjectDoc doc;
        // Sets the project directory, against which the bare hoge.txt of the log lines becomes the
        // member's full path.
        doc.setPathName(QStringLiteral("/zuno/test.prj"));
        addMembers(doc);
        const TodoPathIndex index = indexOf(doc);
        auto &todos = doc.members[0].todos;
        todos.push_back(entry(123, QStringLiteral("undone 忘れないでね"), QStringLiteral("XYZ"), 65, 32));
        todos.push_back(entry(124, QStringLiteral("undone 忘れないでね(2)"), QStringLiteral("XYZ"), 66, 32));
        todos.push_back(entry(456, QStringLiteral("undone 忘れないでね(3)"), QStringLiteral("ZZZZ"), 67, 32));
        STodoEntry *found = nullptr;
        STodoLogEntry e;
#line 109 "projectDoc_test"
        // An entry with an empty path resolves to an empty string, which is no key of the index.
        PD_TRUE(tc, !doc.findTodoOfLogEntry(e, index, found));
#line 113 "projectDoc_test"
        PD_TRUE(tc, parseTodoLogLine(QStringLiteral("2009/12/31 \"hoge.txt\" A XYZ undone 忘れないでね(2)"), e));
        PD_TRUE(tc, doc.findTodoOfLogEntry(e, index, found));
        PD_EQ_STR(tc, QStringLiteral("undone 忘れないでね(2)"), found ? found->text : QString());
#line 117 "projectDoc_test"
        // The stored entry has marker C and tag ZZZZ, yet the line with A and XYZ finds it: file
        // and text decide the match.
        PD_TRUE(tc, parseTodoLogLine(QStringLiteral("2009/12/31 \"hoge.txt\" A XYZ undone 忘れないでね(3)"), e));
        PD_TRUE(tc, doc.findTodoOfLogEntry(e, index, found));
#line 120 "projectDoc_test"
        // The file is a member, but no entry has this text.
        PD_TRUE(tc, parseTodoLogLine(QStringLiteral("2009/12/31 \"hoge.txt\" A XYZ undone 忘れないでね(4)"), e));
        PD_TRUE(tc, !doc.findTodoOfLogEntry(e, index, found));
    }
    {
        CProjectDoc doc;
        doc.setPathName(QStringLiteral("/zuno/test.prj"));
        addMembers(doc);
        const TodoPathIndex index = indexOf(doc);
        auto &todos = doc.members[0].todos;
        todos.push_back(entry(123, QStringLiteral("undone 忘れないでね"), QStringLiteral("XYZ"), 65, 88));
        todos.push_back(entry(124, QStringLiteral("undone 忘れないでね(2)"), QStringLiteral("XYZ"), 66, 89));
        todos.push_back(entry(456, QStringLiteral("undone 忘れないでね(3)"), QStringLiteral("ZZZZ"), 67, 90));
        STodoEntry *found = nullptr;
        const STodoLogEntry e;
#line 140 "projectDoc_test"
        // Second markers make no difference to an entry without a path: the lookup ends before the
        // to-do entries are compared.
        PD_TRUE(tc, !doc.findTodoOfLogEntry(e, index, found));
    }
    return true;
}
