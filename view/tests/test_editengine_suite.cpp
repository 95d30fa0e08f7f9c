// Runs the text engine suite over real "Default" and "CPP" types and checks
// that it passes, leaves the "Default" type as it found it and edits the
// same lines in every run.

#include "view/tests/realtypeservices.h"
#include "engine/editengine.h"
#include "engine/testframework.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "view/editEngine_test.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

QString g_output;
void capture(const QString &text)
{
    g_output += text;
}

struct EditEngineSuiteTest : ::testing::Test {
    CGlobalSettings globals;
    std::unique_ptr<CTypeSettings> def, cpp;
    CRealTypeServices services;
    std::unique_ptr<CAppServicesScope> scope;

    void SetUp() override
    {
        def = std::make_unique<CTypeSettings>(QStringLiteral("Default"), &globals);
        def->setBuiltinDefaults();
        // Values a user may have chosen; the suite must give them back.
        def->bools[TB::ViewCSVMode] = 0;
        def->bools[TB::dispImage] = 0;
        def->strings[TS::CSVHeaderStartChar] = QStringLiteral("//");
        def->ints[TI::tabWidth] = 8;
        cpp = std::make_unique<CTypeSettings>(QStringLiteral("CPP"), &globals);
        cpp->setBuiltinDefaults();
        services.types[QStringLiteral("Default")] = def.get();
        services.types[QString()] = def.get();
        services.types[QStringLiteral("CPP")] = cpp.get();
        scope = std::make_unique<CAppServicesScope>(&services);
        g_output.clear();
        testTotals = STestTotals{};
        setTestOutput(capture);
    }
    void TearDown() override
    {
        setTestOutput(nullptr);
        scope.reset();
    }
};

TEST_F(EditEngineSuiteTest, PassesAndGivesTheDefaultTypeBack)
{
    QString before;
    def->toText(before);
    EXPECT_TRUE(editEngineTest());
    EXPECT_EQ(testTotals.failed, 0) << g_output.toStdString();
    EXPECT_GT(testTotals.tested, 80);
    EXPECT_TRUE(g_output.startsWith(QStringLiteral("editEngine:\n"))) << g_output.toStdString();
    EXPECT_TRUE(g_output.contains(QStringLiteral("OK! ("))) << g_output.toStdString();
    QString after;
    def->toText(after);
    EXPECT_EQ(before, after);
    EXPECT_FALSE(def->bools[TB::ViewCSVMode]);
    EXPECT_FALSE(def->bools[TB::dispImage]);
    EXPECT_EQ(def->strings[TS::CSVHeaderStartChar], QStringLiteral("//"));
}

TEST_F(EditEngineSuiteTest, RandomEditsAreTheSameInEveryRun)
{
    editEngineTest();
    const auto first = editEngineRandomDraws();
    ASSERT_EQ(first.size(), 100u);
    editEngineTest();
    EXPECT_EQ(first, editEngineRandomDraws());
    // All three operations occur and the lines spread over the text.
    int ops[3] = {};
    int lowest = 1000, highest = 0;
    for (const auto &[line, op] : first) {
        ++ops[op];
        lowest = std::min(lowest, line);
        highest = std::max(highest, line);
        EXPECT_GE(line, 1);
        EXPECT_LE(line, 1001);
    }
    EXPECT_GT(ops[0], 0);
    EXPECT_GT(ops[1], 0);
    EXPECT_GT(ops[2], 0);
    EXPECT_LT(lowest, 200);
    EXPECT_GT(highest, 800);
    EXPECT_EQ(testTotals.failed, 0) << g_output.toStdString();
}

}  // namespace
