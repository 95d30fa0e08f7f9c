// Help while typing in a text window of the running application: the
// argument list after a function name and '(', CSS and tag help, the
// closing character, the dynamic help command, and the member-operator
// check that a worker runs after "." or "->" in C++ and whose warning
// reaches the window.
#include "edit/viengine.h"
#include "settings/cmdids_help.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "textwin/cmdlinehost.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "document/zndoc.h"
#include "view/ui/znview.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMdiArea>
#include <QTest>

namespace {

CZnApp *app()
{
    return testApp("shell_test_inputhelp", 900, 600);
}

class InputHelpTest : public CAppDocTest {
protected:
    void open(const char *extension, const QByteArray &text)
    {
        app();
        openDoc(QStringLiteral("h%1.%2").arg(++serial).arg(QLatin1String(extension)), text, true);
        app()->commandLineHost()->setMode(CViEngine::ModeCommand);
        // Insert mode on a new last line.
        app()->viEngine()->sendKeys(QStringLiteral("Go"));
        ts = view->getTypeSettings();
        ASSERT_NE(ts, nullptr);
    }
    void type(const QString &text)
    {
        for (QChar c : text)
            view->processChar(c.unicode());
        QApplication::processEvents();
    }
    void closeAll()
    {
        if (view)
            view->closeHintWindows();
        if (doc)
            doc->setModifiedFlag(false);
        app()->mainFrame()->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        view = nullptr;
        doc = nullptr;
    }
    void TearDown() override { closeAll(); }
    CTypeSettings *ts = nullptr;
};

}  // namespace

TEST_F(InputHelpTest, HelpOpensOnItsCharacterAndClosesOnTheClosingOne)
{
    struct Case {
        const char *what;
        const char *typed;    // up to the character that opens the help
        const char *shown;    // the help text, lines sorted and each once
        const char *more;     // typed afterwards; the help stays
        const char *closing;  // closes it
    } cases[] = {
        {"function arguments after '('", "x = zfunc(", "int zfunc(int a)\nint zfunc(void)", "1, b", ")"},
        {"blanks between the name and '('", "zfunc (", "int zfunc(int a)\nint zfunc(void)", "", ")"},
        {"a hyphenated CSS property is looked up whole", "font-size:", "font-size: <length>", " 12pt", ";"},
        {"tag help after a blank", "<zdiv ", "<zdiv> block", "id=1", ">"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open("txt", "start\n");
        ts->funcArgsMap[QStringLiteral("zfunc")] = QStringLiteral("int zfunc(void)\nint zfunc(int a)\nint zfunc(void)");
        ts->cssHelpMap[QStringLiteral("font")] = QStringLiteral("font-size: <length>\nfont-weight: bold");
        ts->tagHelpMap[QStringLiteral("zdiv")] = QStringLiteral("<zdiv> block");
        type(QString::fromUtf8(c.typed));
        ASSERT_TRUE(view->argListShown());
        EXPECT_EQ(view->argListText(), QString::fromUtf8(c.shown));
        type(QString::fromUtf8(c.more));
        EXPECT_TRUE(view->argListShown());
        type(QString::fromUtf8(c.closing));
        EXPECT_FALSE(view->argListShown());
        closeAll();
    }
}

TEST_F(InputHelpTest, SwitchesOffAndTheDynamicHelpCommand)
{
    open("txt", "start\n");
    ts->funcArgsMap[QStringLiteral("zfunc")] = QStringLiteral("int zfunc(int a)");
    ts->tagHelpMap[QStringLiteral("zdiv")] = QStringLiteral("<zdiv> block");
    ts->bools[TB::funcArgHelp] = 0;
    ts->bools[TB::tagHelp] = 0;
    type(QStringLiteral("<zdiv "));
    EXPECT_FALSE(view->argListShown());
    type(QStringLiteral("zfunc("));
    EXPECT_FALSE(view->argListShown());
    // The command shows the help of the character before the caret whatever
    // the switches say.
    view->runCommand(ID_DYNAMIC_HELP);
    ASSERT_TRUE(view->argListShown());
    EXPECT_EQ(view->argListText(), QStringLiteral("int zfunc(int a)"));
    ts->bools[TB::funcArgHelp] = 1;
    ts->bools[TB::tagHelp] = 1;
}

TEST_F(InputHelpTest, MemberOperatorWarningArrivesFromTheWorker)
{
    struct Case {
        const char *typed;
        const char *warning;  // empty: none comes
    } cases[] = {
        {"p.", "警告： 'p' はポインターなので \".\" ではなく \"->\" を使用してください。"},
        {"s->", "警告： 's' はポインターではないので \"->\" ではなく \".\" を使用してください。"},
        {"p->", ""},
        {"s.", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        open("cpp", "struct S { int a; };\nvoid f()\n{\n    S *p;\n    S s;\n    ");
        ASSERT_EQ(ts->name, QStringLiteral("CPP"));
        type(QString::fromUtf8(c.typed));
        const QString want = QString::fromUtf8(c.warning);
        if (want.isEmpty()) {
            // Let the worker finish; nothing is shown.
            QTest::qWait(300);
            EXPECT_FALSE(view->argListShown());
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return view->argListShown(); }, 5000));
            EXPECT_EQ(view->argListText(), want);
        }
        closeAll();
    }
}

TEST_F(InputHelpTest, TheWarningOfAClosedWindowIsDropped)
{
    open("cpp", "void f()\n{\n    int *p;\n    ");
    type(QStringLiteral("p."));
    // The window goes away before the worker's answer can arrive.
    closeAll();
    QTest::qWait(300);
    SUCCEED();
}
