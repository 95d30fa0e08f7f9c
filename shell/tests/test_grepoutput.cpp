// Where a grep run writes in the running application: a new grep view per
// run or the existing one (emptied, or with an empty line between runs), the
// whole run one undo step, and the grep pattern as the program-wide search
// pattern afterwards.
#include "engine/tests/eventually.h"
#include "engine/editengine.h"
#include "search/programpattern.h"
#include "settings/globalsettings.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "view/ui/znview.h"
#include "view/viewlinemgr.h"

#include "apptestutil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

CZnApp *app()
{
    return testApp("shell_test_grepoutput", 900, 600);
}

QString viewText(QWidget *w)
{
    auto *v = qobject_cast<CZnView *>(w);
    QString out;
    if (v && v->lineMgr())
        v->lineMgr()->getText(SLayoutPos(1, 0), v->lineMgr()->endPos(), out, nullptr, false, false);
    return out;
}

void runGrep(CZnApp *a, const QString &pattern, const QString &folder)
{
    a->startGrep(pattern, folder, QStringLiteral("*.txt"), QString(), false);
    ZN_EXPECT_EVENTUALLY(!a->grepBusy(), 20000);
    // the frame's timer drains what the completion did not take
    a->mainFrame()->drainOutputQueues();
}

TEST(GrepOutput, ViewsUndoAndProgramPattern)
{
    CZnApp *a = app();
    QTemporaryDir dir;
    QFile f(dir.filePath("a.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("one Needle\ntwo\nneedle three\n");
    f.close();
    CGlobalSettings *gs = a->getGlobalSettings();
    gs->bools[GB::outputViewOrBar] = false;
    gs->bools[GB::findRegexp] = false;
    gs->bools[GB::ignorecase] = true;
    gs->bools[GB::iclower] = false;
    gs->bools[GB::grepSubdir] = false;
    gs->bools[GB::grepFileNameTogether] = false;
    gs->bools[GB::grepOnlyFileName] = false;
    gs->bools[GB::grepPrNotMatchLine] = false;
    gs->bools[GB::grepNewOutputview] = false;
    gs->bools[GB::clearOutputAtGrep] = true;
    gs->setEnum(GE::insUndoUnit, 0);

    runGrep(a, QStringLiteral("needle"), dir.path());
    QPointer<QWidget> first = a->grepView;
    ASSERT_TRUE(first);
    const QString once = viewText(first);
    EXPECT_EQ(once.count(QStringLiteral("a.txt(")), 2) << once.toStdString();
    EXPECT_TRUE(once.contains(QStringLiteral("a.txt(3):needle three")));
    // the program-wide pattern is the grep pattern with the run's flags
    EXPECT_EQ(programSearchPattern().patternText(), QStringLiteral("needle"));
    EXPECT_TRUE(programSearchPattern().flagsWord() & 0x2);
    EXPECT_EQ(a->lastSearchText, QStringLiteral("needle"));
    EXPECT_FALSE(CZnView::grepRunning());

    // cleared first: the second run's text alone; the whole run is one undo step
    runGrep(a, QStringLiteral("three"), dir.path());
    EXPECT_EQ(a->grepView, first);
    const QString second = viewText(first);
    EXPECT_FALSE(second.contains(QStringLiteral("Needle")));
    EXPECT_TRUE(second.contains(QStringLiteral("a.txt(3):needle three")));
    auto *v = qobject_cast<CZnView *>(first.data());
    ASSERT_TRUE(v);
    v->viewCore().undo();
    EXPECT_EQ(viewText(first), QString());

    // kept: an empty line separates runs
    gs->bools[GB::clearOutputAtGrep] = false;
    runGrep(a, QStringLiteral("two"), dir.path());
    runGrep(a, QStringLiteral("two"), dir.path());
    const QString kept = viewText(first);
    EXPECT_EQ(kept.count(QStringLiteral("a.txt(2):two")), 2);
    EXPECT_TRUE(kept.contains(QStringLiteral("sec.)\r\n\r\n■"))) << kept.toStdString();

    // a new grep view for every run
    gs->bools[GB::grepNewOutputview] = true;
    const int before = a->grepCounter;
    runGrep(a, QStringLiteral("two"), dir.path());
    EXPECT_EQ(a->grepCounter, before + 1);
    EXPECT_NE(a->grepView, first);
    EXPECT_TRUE(viewText(a->grepView).startsWith(QStringLiteral("■ 'two'")));
    gs->bools[GB::grepNewOutputview] = false;
    gs->bools[GB::ignorecase] = false;
}

}  // namespace
