// The ex command registry: which handler carries out a command in which
// kind of view, the order of the two stages, the hand-on when a handler
// declines, and what reaches the view's host when nobody takes a command.

#include "exfakeapp.h"
#include "vitable.h"

#include "edit/exregistry.h"

#include <QStringList>

namespace {

// What the test's own handlers did (they serve project views only, which the
// edit layer's handlers leave alone where these rows look).
QStringList g_viewCalls;

void registerProjectHandlers(CExCommandRegistry &r)
{
    r.add(EExCommand::Shell, ExServesProject, EExStage::View, [](SExCall &x) {
        g_viewCalls << QStringLiteral("shell(%1)").arg(x.arg);
        return true;
    });
    // The first declines, the second takes the command.
    r.add(EExCommand::Where, ExServesProject, EExStage::View, [](SExCall &) {
        g_viewCalls << QStringLiteral("declined");
        return false;
    });
    r.add(EExCommand::Where, ExServesProject, EExStage::View, [](SExCall &x) {
        g_viewCalls << QStringLiteral("where") + (x.text ? QStringLiteral(" text") : QString());
        return true;
    });
}

// A command the test brings whole, as a feature's file does: two spellings,
// one of them beginning like a built-in command.
QStringList g_ownCalls;
bool runOwnCommand(SExCall &x)
{
    g_ownCalls << QStringLiteral("own(%1 %2-%3)").arg(x.arg).arg(x.args.firstLine).arg(x.args.lastLine);
    return true;
}
const CExCommandRegistration kOwnCommand({{u"zzowncmd", ExRangeCurrentLine, u"zzowncmd <arg>", u"テスト用"},
                                          {u"yankzz", ExRangeCurrentLine, nullptr, nullptr}},
                                         ExServesBinary | ExServesText, EExStage::View, &runOwnCommand);

struct SKindRow {
    EExViewKind kind;
    const char *line;
    const char *message;
    const char *viewCalls;         // the test handlers' calls, joined by " "
    std::vector<EExCommand> host;  // the commands that reached the host
};

}  // namespace

TEST(ExRegistry, TheViewKindChoosesTheHandler)
{
    CExCommandRegistry::instance().installOnce("registry test", registerProjectHandlers);
    const SKindRow rows[] = {
        // The application stage refuses :rename outside a directory view;
        // in one the view's own handler (here: none, so the host) renames.
        {EExViewKind::Text, "rename b", ":rename は ディレクトリビューでのみ有効なコマンドです。", "", {}},
        {EExViewKind::Binary, "rename b", ":rename は ディレクトリビューでのみ有効なコマンドです。", "", {}},
        {EExViewKind::Directory, "rename b", "", "", {EExCommand::Rename}},
        {EExViewKind::Directory, "dircomp", "", "", {EExCommand::CompareDirectories}},
        {EExViewKind::Text, "dircomp", "", "", {}},
        // A view-stage handler takes the shell line in its kind of view only.
        {EExViewKind::Project, "!ls -l", "", "shell(ls -l)", {}},
        {EExViewKind::Text, "!ls -l", "", "", {EExCommand::Shell}},
        // A handler that declines hands the command to the next one.
        {EExViewKind::Project, "where", "", "declined where", {}},
        {EExViewKind::Text, "where", "", "", {EExCommand::Where}},
    };
    for (const SKindRow &r : rows) {
        SCOPED_TRACE(r.line);
        SCOPED_TRACE(int(r.kind));
        g_viewCalls.clear();
        CExFakeApp app;
        app.kind = r.kind;
        CViHarness h(QStringLiteral("|l1\nl2\n"));
        h.vi().exApp = &app;
        h.vi().executeExCommand(QString::fromUtf8(r.line));
        EXPECT_EQ(h.vi().message.toStdString(), std::string(r.message));
        EXPECT_EQ(g_viewCalls.join(u' ').toStdString(), std::string(r.viewCalls));
        EXPECT_EQ(h.exCommandIds, r.host);
    }
}

TEST(ExRegistry, WithoutAnApplicationOnlyTheViewStageRuns)
{
    CExCommandRegistry::instance().installOnce("registry test", registerProjectHandlers);
    // :cls is the application's; without one it reaches the host.
    CViHarness h(QStringLiteral("|l1\n"));
    h.vi().executeExCommand(QStringLiteral("cls"));
    ASSERT_EQ(h.exCommandIds.size(), 1u);
    EXPECT_EQ(h.exCommandIds[0], EExCommand::ClearOutput);
}

TEST(ExRegistry, ListsTheHandlersOfACommandApplicationStageFirst)
{
    CExCommandRegistry &r = CExCommandRegistry::instance();
    r.installOnce("registry test", registerProjectHandlers);
    const std::vector<SExHandler> rename = r.handlersOf(EExCommand::Rename);
    ASSERT_EQ(rename.size(), 1u);
    EXPECT_EQ(rename[0].stage, EExStage::Application);
    EXPECT_FALSE(rename[0].serves & ExServesDirectory);
    EXPECT_TRUE(rename[0].serves & ExServesText);

    const std::vector<SExHandler> where = r.handlersOf(EExCommand::Where);
    ASSERT_EQ(where.size(), 2u);
    EXPECT_EQ(where[0].stage, EExStage::View);
    EXPECT_TRUE(r.handlersOf(EExCommand::None).empty());
}

TEST(ExRegistry, AFeatureRegistersOnce)
{
    static int runs = 0;
    CExCommandRegistry &r = CExCommandRegistry::instance();
    auto registration = [](CExCommandRegistry &) { ++runs; };
    EXPECT_TRUE(r.installOnce("registry test once", registration));
    EXPECT_FALSE(r.installOnce("registry test once", registration));
    EXPECT_EQ(runs, 1);
}

TEST(ExRegistry, AFeatureBringsACommandWithItsNames)
{
    const EExCommand own = kOwnCommand.command();
    ASSERT_GE(int(own), int(EExCommand::BuiltinEnd));
    struct SRow {
        EExViewKind kind;
        const char *line;
        const char *calls;
        std::vector<EExCommand> host;
        const char *message = "";
    } rows[] = {
        // Its name and a prefix of it; the range reaches the handler.
        {EExViewKind::Text, "zzowncmd a", "own(a 2-2)", {}},
        {EExViewKind::Binary, "1,2zzo b", "own(b 1-2)", {}},
        // A built-in command keeps its spellings: "yank" is still :yank,
        // only a longer prefix reaches the added name.
        {EExViewKind::Text, "yank", "", {}, "1 行ヤンクしました。"},
        {EExViewKind::Text, "yankz", "own( 2-2)", {}},
        // A kind of view it does not serve: nobody takes it but the host.
        {EExViewKind::Directory, "zzowncmd", "", {own}},
    };
    for (const SRow &r : rows) {
        SCOPED_TRACE(r.line);
        g_ownCalls.clear();
        CExFakeApp app;
        app.kind = r.kind;
        CViHarness h(QStringLiteral("l1\n|l2\nl3\n"));
        h.vi().exApp = &app;
        h.vi().executeExCommand(QString::fromUtf8(r.line));
        EXPECT_EQ(h.vi().message.toStdString(), std::string(r.message));
        EXPECT_EQ(g_ownCalls.join(u' ').toStdString(), std::string(r.calls));
        EXPECT_EQ(h.exCommandIds, r.host);
    }

    // It is listed with the built-in commands, once, after them.
    int listed = 0;
    bool afterBuiltins = true;
    bool seenOwn = false;
    for (const CViEngine::SExCommandEntry *e = CViEngine::exCommandTable(); e->name; ++e) {
        if (e->id == own) {
            seenOwn = true;
            listed += e->syntax ? 1 : 0;
        } else if (seenOwn) {
            afterBuiltins = false;
        }
    }
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(afterBuiltins);

    // Names already spelled, no spelling or no handler: nothing is added.
    CExCommandRegistry &r = CExCommandRegistry::instance();
    const size_t before = r.addedRows().size();
    EXPECT_EQ(r.addCommand({{u"write", 0, nullptr, nullptr}}, ExServesAny, EExStage::View, &runOwnCommand),
              EExCommand::None);
    EXPECT_EQ(r.addCommand({{u"zzowncmd", 0, nullptr, nullptr}}, ExServesAny, EExStage::View, &runOwnCommand),
              EExCommand::None);
    EXPECT_EQ(r.addCommand({{u"zzx", 0, nullptr, nullptr}, {u"zzx", 0, nullptr, nullptr}},
                           ExServesAny,
                           EExStage::View,
                           &runOwnCommand),
              EExCommand::None);
    EXPECT_EQ(r.addCommand({}, ExServesAny, EExStage::View, &runOwnCommand), EExCommand::None);
    EXPECT_EQ(r.addCommand({{u"zzy", 0, nullptr, nullptr}}, ExServesAny, EExStage::View, nullptr), EExCommand::None);
    EXPECT_EQ(r.addedRows().size(), before);
}
