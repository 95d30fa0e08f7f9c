// Runs the built-in suites of the layout-line manager and the view cursor
// over a real "Default" type: every check passes, each reports its full
// count, and the type and the vi engine's mode are given back afterwards.

#include "view/tests/realtypeservices.h"
#include "engine/testframework.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "settings/vimode.h"
#include "view/viewsuites.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

QString g_output;
void capture(const QString &text)
{
    g_output += text;
}

// A vi engine's mode that only records what the suite sets.
class CRecordingViMode : public IViModeHost {
public:
    EViMode viMode() const override { return mode; }
    void setViMode(EViMode m) override
    {
        mode = m;
        history.push_back(m);
    }
    EViMode mode = EViMode::Overwrite;
    std::vector<EViMode> history;
};

struct ViewSuitesTest : ::testing::Test {
    CGlobalSettings globals;
    std::unique_ptr<CTypeSettings> def;
    CRealTypeServices services;
    std::unique_ptr<CAppServicesScope> scope;
    CRecordingViMode vi;

    void SetUp() override
    {
        def = std::make_unique<CTypeSettings>(QStringLiteral("Default"), &globals);
        def->setBuiltinDefaults();
        // A user's plain-text type: no table view, another header text.
        def->bools[TB::ViewCSVMode] = 0;
        def->strings[TS::CSVHeaderStartChar] = QStringLiteral("//");
        services.types[QStringLiteral("Default")] = def.get();
        services.types[QString()] = def.get();
        scope = std::make_unique<CAppServicesScope>(&services);
        setViModeHost(&vi);
        g_output.clear();
        testTotals = STestTotals{};
        setTestOutput(capture);
    }
    void TearDown() override
    {
        setTestOutput(nullptr);
        setViModeHost(nullptr);
        scope.reset();
    }
    QString typeText() const
    {
        QString text;
        def->toText(text);
        return text + QString(QChar(def->cellSeparatorOverride));
    }
};

TEST_F(ViewSuitesTest, LineManagerSuitePassesEveryCheck)
{
    const QString before = typeText();
    EXPECT_TRUE(viewLineMgrTest());
    EXPECT_EQ(testTotals.failed, 0) << g_output.toStdString();
    EXPECT_TRUE(g_output.startsWith(QStringLiteral("CViewLineMgr:\n"))) << g_output.toStdString();
    EXPECT_TRUE(g_output.endsWith(QStringLiteral("\nOK! (502 tested)\n"))) << g_output.toStdString();
    EXPECT_EQ(typeText(), before);
    EXPECT_FALSE(def->bools[TB::ViewCSVMode]);
}

TEST_F(ViewSuitesTest, CursorSuitePassesEveryCheckAndGivesTheModeBack)
{
    const QString before = typeText();
    EXPECT_TRUE(viewCursorTest());
    EXPECT_EQ(testTotals.failed, 0) << g_output.toStdString();
    EXPECT_TRUE(g_output.startsWith(QStringLiteral("CViewCursor:\n"))) << g_output.toStdString();
    EXPECT_TRUE(g_output.endsWith(QStringLiteral("\nOK! (683 tested)\n"))) << g_output.toStdString();
    EXPECT_EQ(typeText(), before);
    // Insert mode for the insert-mode group, command mode after it, then
    // the mode the run began in.
    EXPECT_EQ(vi.history, (std::vector<EViMode>{EViMode::Insert, EViMode::Command, EViMode::Overwrite}));
    EXPECT_EQ(vi.mode, EViMode::Overwrite);
}

TEST_F(ViewSuitesTest, SuitesRunOneAfterTheOtherAsTheCommandRunsThem)
{
    EXPECT_TRUE(viewLineMgrTest());
    EXPECT_TRUE(viewCursorTest());
    EXPECT_EQ(testTotals.failed, 0) << g_output.toStdString();
    EXPECT_EQ(testTotals.tested, 502 + 683);
}

}  // namespace
