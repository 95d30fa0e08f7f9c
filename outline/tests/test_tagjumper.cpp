// The application's tag jumps over a recording stand-in for the documents
// and the application: what a jump by name opens, lists and reports, the
// steps through the last jump's definitions, and the "tag: " line.

#include "engine/pathutil.h"
#include "outline/ui/tagjumper.h"
#include "settings/globalsettings.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

struct SRecorder final : ITagDocuments, ITagJumpApp {
    CGlobalSettings settings;
    bool openSucceeds = true;
    QStringList opened;  // "file|address"
    QString output, status;

    CZnView *activeTextView() override { return nullptr; }
    void showPosition(CZnDoc *, int, int) override {}
    CZnDoc *openTextFile(const QString &, int, bool) override { return nullptr; }
    CZnDoc *findDocument(const QString &) override { return nullptr; }
    bool openAndSearchPattern(const QString &file, const QString &address) override
    {
        opened << file + u'|' + address;
        return openSucceeds;
    }
    bool openFile(const QString &, bool) override { return false; }
    void activateDocument(CZnDoc *) override {}
    QString activeProjectFolder() override { return {}; }

    const CGlobalSettings *globalSettings() override { return &settings; }
    CViEngine *viEngine() override { return nullptr; }
    void appendOutput(const QString &text) override { output += text; }
    void clearOutput() override { output.clear(); }
    void setStatusText(const QString &text) override { status = text; }
    void pushJumpPosition(QObject *, int, int) override {}
    void pushJumpPosition(QWidget *, const SLayoutPos &) override {}
    bool jumpBack() override { return false; }
};

const std::vector<STagMatch> kTwo = {
    {QStringLiteral("foo"), QStringLiteral("/src/a.c"), QStringLiteral("/^int foo$/")},
    {QStringLiteral("foo"), QStringLiteral("/src/b.c"), QStringLiteral("/^int foo$/")}};

}  // namespace

// A jump by name: the first match opens unless the setting lists several
// in the output; a failed open leaves the last jump's list as it was.
TEST(TagJumper, JumpByNameOpensOrListsTheMatches)
{
    const struct {
        const char *name;
        size_t matches;
        bool listThem, openSucceeds;
        bool result;
        int opens;
        const char *status;
        bool listed, remembered;
    } rows[] = {
        {"first of two", 2, false, true, true, 1, "#1/2 foo", false, true},
        {"one of one, listing on", 1, true, true, true, 1, "", false, true},
        {"two listed", 2, true, true, false, 0, "", true, false},
        {"open fails", 2, false, false, false, 1, "", false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SRecorder r;
        r.settings.bools[GB::tagsJumpListDef] = row.listThem;
        r.openSucceeds = row.openSucceeds;
        CTagJumper jumper(r, r);
        const std::vector<STagMatch> matches(kTwo.begin(), kTwo.begin() + long(row.matches));
        EXPECT_EQ(jumper.jumpToTag(QStringLiteral("foo"), QString(), &matches, nullptr, false), row.result);
        EXPECT_EQ(r.opened.size(), row.opens);
        if (row.opens) {
            EXPECT_EQ(r.opened.front(), QStringLiteral("/src/a.c|/^int foo$/"));
        }
        EXPECT_EQ(r.status, QString::fromUtf8(row.status));
        EXPECT_EQ(r.output.contains(QStringLiteral("/src/b.c")), row.listed);
        EXPECT_EQ(jumper.tagList.matches.size(), row.remembered ? row.matches : 0u);
    }
}

// Stepping through the last jump's definitions stops at either end.
TEST(TagJumper, StepsThroughTheDefinitionsUpToEitherEnd)
{
    SRecorder r;
    r.settings.bools[GB::tagsJumpListDef] = false;
    CTagJumper jumper(r, r);
    ASSERT_TRUE(jumper.jumpToTag(QStringLiteral("foo"), QString(), &kTwo, nullptr, false));
    EXPECT_FALSE(jumper.previousDefinition());
    EXPECT_TRUE(jumper.nextDefinition());
    EXPECT_EQ(r.opened.back(), QStringLiteral("/src/b.c|/^int foo$/"));
    EXPECT_EQ(r.status, QStringLiteral("#2/2 foo"));
    EXPECT_FALSE(jumper.nextDefinition());
    EXPECT_TRUE(jumper.previousDefinition());
    EXPECT_EQ(r.status, QStringLiteral("#1/2 foo"));
    EXPECT_EQ(r.opened.size(), 3);
}

// A "tag: name TAB file TAB address" line opens its file (made absolute)
// at the address; a line without both tabs opens nothing.
TEST(TagJumper, FollowsATagLine)
{
    const struct {
        const char *line;
        bool result;
        QString opened;
    } rows[] = {
        {"tag: foo\tmain.c\t/^int foo$/;\"\tf\n",
         true,
         makeFullPath(QStringLiteral("main.c")) + QStringLiteral("|/^int foo$/;\"\tf")},
        {"foo\t/src/a.c\t12\r\n", true, QStringLiteral("/src/a.c|12")},
        {"tag: foo main.c", false, QString()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.line);
        SRecorder r;
        CTagJumper jumper(r, r);
        EXPECT_EQ(jumper.jumpToTagLine(QString::fromUtf8(row.line)), row.result);
        EXPECT_EQ(r.opened.value(0), row.opened);
    }
}
