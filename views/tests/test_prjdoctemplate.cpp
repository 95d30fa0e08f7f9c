// Which paths the project template claims when a file is opened.

#include "views/prjdoctemplate.h"
#include "views/projectdoc.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Runs a table of paths through MatchDocType against a list holding one open project, and checks
// both results of each call: the confidence returned and the project pointer written through the
// reference argument. Each row passes its own project type and autoType flag.
TEST(PrjDocTemplate, ClaimsProjectFilesByTheirExtension)
{
    QTemporaryDir dir;
    CProjectDoc open;
    // Only the path is set; the test writes no project file, so matching has to work from path
    // strings.
    open.setPathName(dir.filePath(QStringLiteral("open.prj")));
    const std::vector<CProjectDoc *> projects{&open};
    struct SCase {
        QString path;
        QString type;
        // False stands for an explicit open as text or binary; it stops a claim by extension but
        // not the match with an open project.
        bool autoType;
        CPrjDocTemplate::EConfidence want;
        bool found;
    };
    const SCase cases[] = {
        {dir.filePath(QStringLiteral("x.PRJ")), QStringLiteral("PRJ"), true, CPrjDocTemplate::yesAttemptNative, false},
        {dir.filePath(QStringLiteral("x.prj")), QStringLiteral("PRJ"), true, CPrjDocTemplate::yesAttemptNative, false},
        {dir.filePath(QStringLiteral("x.prj.bak")), QStringLiteral("PRJ"), true, CPrjDocTemplate::noAttempt, false},
        {dir.filePath(QStringLiteral("x.prjx")), QStringLiteral("PRJ"), true, CPrjDocTemplate::noAttempt, false},
        {dir.filePath(QStringLiteral("a.prj/readme")), QStringLiteral("PRJ"), true, CPrjDocTemplate::noAttempt, false},
        {dir.filePath(QStringLiteral("noext")), QStringLiteral("PRJ"), true, CPrjDocTemplate::noAttempt, false},
        // Opened explicitly as text or binary: not claimed.
        {dir.filePath(QStringLiteral("x.prj")), QStringLiteral("PRJ"), false, CPrjDocTemplate::noAttempt, false},
        // Another project type in the settings.
        {dir.filePath(QStringLiteral("x.zprj")),
         QStringLiteral("zprj"),
         true,
         CPrjDocTemplate::yesAttemptNative,
         false},
        {dir.filePath(QStringLiteral("x.prj")), QStringLiteral("zprj"), true, CPrjDocTemplate::noAttempt, false},
        // An open project is found again, by any spelling of its path.
        {dir.filePath(QStringLiteral("open.prj")), QStringLiteral("PRJ"), true, CPrjDocTemplate::yesAlreadyOpen, true},
        {dir.filePath(QStringLiteral("sub/../open.prj")),
         QStringLiteral("PRJ"),
         false,
         CPrjDocTemplate::yesAlreadyOpen,
         true},
        {QString(), QStringLiteral("PRJ"), true, CPrjDocTemplate::noAttempt, false},
    };
    for (const SCase &c : cases) {
        // A non-null marker that is never dereferenced: rows without a match expect nullptr, so a
        // call that left the argument untouched would fail.
        CProjectDoc *doc = reinterpret_cast<CProjectDoc *>(1);
        EXPECT_EQ(CPrjDocTemplate::MatchDocType(c.path, projects, doc, c.type, c.autoType), c.want)
            << c.path.toStdString() << " " << c.type.toStdString();
        // Compares addresses, so a match must yield the very object in the list.
        EXPECT_EQ(doc, c.found ? &open : nullptr) << c.path.toStdString();
    }
}
