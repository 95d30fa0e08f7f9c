// The ex commands for windows and the output, settings, maps and symbols,
// the built-in tests, folders, grep, tags and addresses, over a fake
// application: each command line gives the calls, the message and the
// output.

#include "exfakeapp.h"
#include "vitable.h"

#include "edit/editops.h"
#include "edit/exargs.h"
#include "engine/editengine.h"
#include "engine/testframework.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// One case of a table that runRows plays. The three expectations are compared whole, so "" asserts
// that nothing was called, said or printed. They must not be null, since each is turned into a
// std::string. Message boxes and recorded command ids have no column here; tests that need those
// build their own app and harness.
struct SRow {
    const char *line;
    const char *calls;  // the application's calls, joined by " "
    const char *message;
    const char *output;  // everything sent to the output, joined
};

using Setup = std::function<void(CExFakeApp &, CViHarness &)>;

// Plays each row on a fresh application and a fresh two-line document, so rows share no state and
// their order is free. The command goes straight to executeExCommand, not through typed keys.
// setup is optional and runs once per row, after the application is attached and before the
// command, so it can change the view kind, answers, folders and settings the command will see.
void runRows(const SRow *rows, size_t n, const Setup &setup = nullptr)
{
    for (size_t i = 0; i < n; ++i) {
        const SRow &r = rows[i];
        // Names the command line in every failure below, as the rows all fail at the same source
        // lines.
        SCOPED_TRACE(r.line);
        CExFakeApp app;
        CViHarness h(QStringLiteral("|l1\nl2\n"));
        h.vi().exApp = &app;
        if (setup)
            setup(app, h);
        h.vi().executeExCommand(QString::fromUtf8(r.line));
        EXPECT_EQ(app.calls.join(u' ').toStdString(), std::string(r.calls));
        // Message and output pass through show, so that the expectations can write the temporary
        // folder as T. The calls are compared as recorded, with T already in them. Output pieces
        // are joined first, so a row does not fix how the text was split among them.
        EXPECT_EQ(app.show(h.vi().message).toStdString(), std::string(r.message));
        EXPECT_EQ(app.show(h.output.join(QString())).toStdString(), std::string(r.output));
    }
}

// Returns a marker instead of an empty array when the file cannot be opened, so that a comparison
// tells a missing file from an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

TEST(ExWindowCommands, ForwardToTheApplication)
{
    // The number passed on by prev, nt and pt is the direction: 0 for next, 1 for previous. For
    // cmd, 123456 - 65536 = 57920 is what remains of the larger number. These rows leave the
    // fake's answer at its default, which is not yes: clearMRU and crash ask their question and
    // then do nothing more.
    const SRow rows[] = {
        {"prev", "activateNextWindow(1)", "", ""},
        {"nt", "activateNextTab(0)", "", ""},
        {"pt", "activateNextTab(1)", "", ""},
        {"marks", "jumpToMarkDialog(1)", "", ""},
        {"cls", "clearOutput()", "", ""},
        {"tonew", "copyOutputToNewDocument()", "", ""},
        {"cmd 57601", "sendCommand(57601)", "", ""},
        // Cut to 16 bits; no number, no command.
        {"cmd 123456", "sendCommand(57920)", "", ""},
        {"cmd", "", "", ""},
        {"cmd abc", "", "", ""},
        {"cmdhist", "", "", "\nhistory 30\n"},
        {"printKM", "", "", "\nmacro\n"},
        {"pyank", "yankBufferDialog()", "", ""},
        {"printOutlineBarTree", "", "", ""},
        {"telop", "showTypedKeysWindow()", "", ""},
        {"crashdlg", "checkCrashLog()", "", ""},
        {"rmFavDir", "removeFavoriteDirectories()", "", ""},
        {"clearMRU", "askYesNoCancel(最近のファイル履歴を全消去します。\r\n後悔しませんか？)", "", ""},
        {"crash", "askYesNoCancel(ほんとにクラッシュさせる？)", "", ""},
    };
    runRows(rows, std::size(rows));

    const SRow yes[] = {
        {"clearMRU",
         "askYesNoCancel(最近のファイル履歴を全消去します。\r\n後悔しませんか？) clearRecentFilesButFirst()",
         "",
         ""},
        {"crash", "askYesNoCancel(ほんとにクラッシュさせる？) crash()", "", ""},
    };
    // The same two questions answered with yes: the action follows the question in the list of
    // calls. The No rows after this one pin that an explicit refusal, like the default answer,
    // leaves only the question.
    runRows(yes, std::size(yes), [](CExFakeApp &app, CViHarness &) { app.answer = ExAnswerYes; });
    const SRow no[] = {{"clearMRU", "askYesNoCancel(最近のファイル履歴を全消去します。\r\n後悔しませんか？)", "", ""}};
    runRows(no, std::size(no), [](CExFakeApp &app, CViHarness &) { app.answer = ExAnswerNo; });

    const SRow notText[] = {
        {"pyank", "", "通常ビューがアクティブではありません。", ""},
        {"marks", "jumpToMarkDialog(0)", "", ""},
        {"test", "", "通常ビューがアクティブではありません。", ""},
    };
    // In a directory view pyank and test are refused with a message before anything is called,
    // while marks still opens its dialog, with 0 in place of the 1 a text view gives.
    runRows(notText, std::size(notText), [](CExFakeApp &app, CViHarness &) { app.kind = EExViewKind::Directory; });

    // The tree is printed with one more newline after its own. With the empty tree of the first
    // table nothing is printed, not even that newline.
    const SRow tree[] = {{"printOutlineBarTree", "", "", "root\n  child\n\n"}};
    runRows(tree, std::size(tree), [](CExFakeApp &app, CViHarness &) {
        app.outlineTree = QStringLiteral("root\n  child\n");
    });

    // Built by hand because the result is a message box, which runRows does not look at.
    CExFakeApp app;
    CViHarness h(QStringLiteral("|a"));
    h.vi().exApp = &app;
    app.haveFavorites = false;
    h.vi().executeExCommand(QStringLiteral("rmFavDir"));
    EXPECT_EQ(h.messageBoxes, QStringList{QStringLiteral("m_pFavoriteDirList == NULL")});
}

// One harness is kept through the whole test, so each step builds on the entries, message and
// output left by the steps before it. The clears between the parts are needed for the later checks
// to mean something.
TEST(ExSettingsCommands, AbbreviationsMapsAndAliases)
{
    CExFakeApp app;
    CViHarness h(QStringLiteral("|a"));
    h.vi().exApp = &app;
    h.typeSettings().name = QStringLiteral("CPP");
    h.typeSettings().abbrevMap[QStringLiteral("inc")] = QStringLiteral("#include");
    CViEngine &vi = h.vi();
    vi.executeExCommand(QStringLiteral("ab teh the"));
    vi.executeExCommand(QStringLiteral("ab adn and  so on"));
    // The text after the name is kept as typed, with its two inner spaces. The listing that
    // follows is in name order, adn before teh, though teh was defined first. It closes with the
    // entries of the document's type under that type's name.
    EXPECT_EQ(h.settings().abbreviations().at(QStringLiteral("adn")), QStringLiteral("and  so on"));
    vi.executeExCommand(QStringLiteral("ab"));
    EXPECT_EQ(h.output.join(QString()),
              QStringLiteral("global ab:\r\nadn and  so on\r\nteh the\r\n"
                             "type CPP ab:\r\ninc #include\r\n"));
    // A name without a text removes the abbreviation, and a name that is not there is ignored. Of
    // teh and adn one is left, hence the count of 1; the type's own inc is not part of it.
    vi.executeExCommand(QStringLiteral("ab teh"));
    vi.executeExCommand(QStringLiteral("ab absent"));
    EXPECT_EQ(h.settings().abbreviations().count(QStringLiteral("teh")), 0u);
    EXPECT_EQ(h.settings().abbreviationCount(), 1);

    // Key maps: a prefix of an existing mapping is ambiguous.
    h.output.clear();
    vi.executeExCommand(QStringLiteral("map gx dd"));
    EXPECT_TRUE(vi.message.isEmpty());
    vi.executeExCommand(QStringLiteral("map g yy"));
    EXPECT_EQ(vi.message, QStringLiteral("ambiguous mapping です。"));
    // Drops the message of the refused mapping, so that the next check shows that "map lonely"
    // itself says nothing. The listing then proves that neither "g" nor "lonely" was added.
    vi.message.clear();
    vi.executeExCommand(QStringLiteral("map lonely"));
    EXPECT_TRUE(vi.message.isEmpty());
    vi.executeExCommand(QStringLiteral("map"));
    EXPECT_EQ(h.output.join(QString()), QStringLiteral("gx       dd\r\n"));
    vi.executeExCommand(QStringLiteral("unmap gx"));
    EXPECT_TRUE(vi.message.isEmpty()) << vi.message.toStdString();
    vi.executeExCommand(QStringLiteral("unmap gx"));
    EXPECT_EQ(vi.message, QStringLiteral("そのマッピングはありません。"));

    // Aliases keep inner spaces, not trailing ones, and list in name order.
    h.output.clear();
    // The second unmap left its error here; without this clear the last check of the test would
    // fail on it.
    vi.message.clear();
    vi.executeExCommand(QStringLiteral("exmap ll !ls -l   "));
    vi.executeExCommand(QStringLiteral("exmap longername pwd"));
    vi.executeExCommand(QStringLiteral("exmap single"));
    EXPECT_EQ(vi.exAliases.at(QStringLiteral("ll")), QStringLiteral("!ls -l"));
    EXPECT_EQ(vi.exAliases.count(QStringLiteral("single")), 0u);
    vi.executeExCommand(QStringLiteral("exmap"));
    // Names are padded to eight columns: ll gets six spaces, the ten-letter longername none.
    EXPECT_EQ(h.output.join(QString()), QStringLiteral("ll      !ls -l\r\nlongernamepwd\r\n"));
    vi.executeExCommand(QStringLiteral("unexmap ll"));
    // Removing an unknown alias is silent, unlike unmap, which reports a missing mapping. Only
    // longername remains.
    vi.executeExCommand(QStringLiteral("unexmap nothing"));
    EXPECT_EQ(vi.exAliases.size(), 1u);
    EXPECT_TRUE(vi.message.isEmpty());
}

TEST(ExSettingsCommands, TypeMapAndSettingsFiles)
{
    // A typemap without "=" is a syntax error. Blanks around the commas and the "=" are accepted,
    // and a valid line tells the application once, however many extensions it names. writeset and
    // readset without a file name give no call, message or output, while a missing file is
    // reported with its full path.
    const SRow rows[] = {
        {"typemap", "", "", "No type map.\n"},
        {"printtype", "", "", "No type map.\n"},
        {"typemap foo", "", "E1110:構文エラー typemap <ext>[,<ext>...]=<type>", ""},
        {"typemap foo, BAR =CPP", "typeMapChanged()", "", ""},
        {"writeset", "", "", ""},
        {"readset", "", "", ""},
        {"readset missing.stg", "", "T/missing.stg は存在しません。", ""},
    };
    runRows(rows, std::size(rows));

    CExFakeApp app;
    CViHarness h(QStringLiteral("|a"));
    h.vi().exApp = &app;
    // The map is stored by extension, one entry each for foo and bar. printtype turns it round:
    // one line per type with its extensions sorted, so "foo,bar" comes back as "bar,foo".
    h.vi().executeExCommand(QStringLiteral("typemap foo,bar=CPP"));
    h.vi().executeExCommand(QStringLiteral("typemap txt=TEXT"));
    EXPECT_EQ(app.types.typeMap.at(QStringLiteral("bar")), QStringLiteral("CPP"));
    h.vi().executeExCommand(QStringLiteral("printtype"));
    EXPECT_EQ(h.output.join(QString()),
              QStringLiteral("\r\ntype\text\r\n-------\t-------\r\nCPP\tbar,foo\r\nTEXT\ttxt\r\n"));
    h.output.clear();
    // An argument limits the list to one type, and its case does not matter: text finds TEXT. The
    // CPP line is left out, the heading stays.
    h.vi().executeExCommand(QStringLiteral("prtype text"));
    EXPECT_EQ(h.output.join(QString()), QStringLiteral("\r\ntype\text\r\n-------\t-------\r\nTEXT\ttxt\r\n"));
    h.output.clear();
    h.vi().printAllTypeMappings();
    EXPECT_TRUE(h.output.join(QString()).endsWith(QStringLiteral("CPP\tbar,foo\r\nTEXT\ttxt\r\n")));
}

TEST(ExSettingsCommands, DefineRegisterTakesTheSelectedDefineLines)
{
    // "define登録": the selected lines (else the caret's line) that read
    // "#define rest" go to :define; other lines and "#defined" do not.
    const struct {
        // Without a selection just the caret's line counts, so the first row defines DEBUG and
        // leaves LEVEL on the next line alone. In the second row blanks before and after the "#"
        // and a tab after the word are accepted; "int x;", "#defined X" and a "#define" with
        // nothing after it are passed over, which leaves 2 of the 5 lines.
        const char *text;
        bool selectAll;
        int handed;
        const char *defined;  // names now defined, joined by ' '
    } rows[] = {
        {"|#define DEBUG\n#define LEVEL 3\n", false, 1, "DEBUG"},
        {"|  #  define\tLEVEL 3\nint x;\n#defined X\n#define NAME abc def\n#define\n", true, 2, "LEVEL NAME"},
        {"|int x;\n", false, 0, ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        CExFakeApp app;
        CViHarness h(QString::fromUtf8(r.text));
        h.vi().exApp = &app;
        if (r.selectAll)
            h.keys(QStringLiteral("VG"));
        // The return value is the number of lines handed over. It is checked apart from the names,
        // which show that the lines really reached the application's table.
        EXPECT_EQ(CEditOps(&h, &h.core(), &h.vi()).registerSelectedDefines(), r.handed);
        QStringList names;
        // X is looked up to prove that "#defined X" was not taken. Names are collected in the
        // order of this list, so the expected string follows it and not the order of definition.
        // Finding a name is not enough, because an undefined one can stay in the table with
        // defined at 0.
        for (const char *name : {"DEBUG", "LEVEL", "NAME", "X"}) {
            SDefInfo info;
            if (app.defines.Lookup(QString::fromUtf8(name), info) && info.defined)
                names << QString::fromUtf8(name);
        }
        EXPECT_EQ(names.join(u' ').toStdString(), std::string(r.defined));
    }
}

TEST(ExSettingsCommands, DefinesAndExpressions)
{
    CExFakeApp app;
    CViHarness h(QStringLiteral("|a"));
    h.vi().exApp = &app;
    CViEngine &vi = h.vi();
    SDefInfo info;
    vi.executeExCommand(QStringLiteral("define DEBUG"));
    // A tab or several blanks may part the name from its value. "3" is then readable as a number,
    // while "abc def" in the next line is kept as text with its space.
    vi.executeExCommand(QStringLiteral("define\tLEVEL  3"));
    vi.executeExCommand(QStringLiteral("define NAME abc def"));
    ASSERT_TRUE(app.defines.Lookup(u"DEBUG", info));
    EXPECT_EQ(info.defined, 1);
    ASSERT_TRUE(app.defines.Lookup(u"LEVEL", info));
    EXPECT_EQ(info.value, 3);
    ASSERT_TRUE(app.defines.Lookup(u"NAME", info));
    EXPECT_EQ(info.text, QStringLiteral("abc def"));
    // One call for each of the three definitions. The list is cleared next, so that the comparison
    // at the end of this part sees only what undef, rmdefine and the dialogs cause.
    EXPECT_EQ(app.calls.count(QStringLiteral("markProjectModified()")), 3);
    app.calls.clear();
    // undef keeps the entry and sets defined to 0; rmdefine takes the entry out, so a later lookup
    // finds nothing.
    vi.executeExCommand(QStringLiteral("undef DEBUG"));
    ASSERT_TRUE(app.defines.Lookup(u"DEBUG", info));
    EXPECT_EQ(info.defined, 0);
    vi.executeExCommand(QStringLiteral("rmdefine DEBUG"));
    EXPECT_FALSE(app.defines.contains(QStringLiteral("DEBUG")));
    // Four lines without a usable name. undef and rmdefine then do nothing, while define opens its
    // dialog, both with no argument and with "12", which cannot be a name. The expected calls are
    // thus one reapply each from the valid undef and rmdefine above, then two dialogs.
    vi.executeExCommand(QStringLiteral("undef 9x"));
    vi.executeExCommand(QStringLiteral("rmdefine"));
    vi.executeExCommand(QStringLiteral("define"));
    vi.executeExCommand(QStringLiteral("define 12"));
    EXPECT_EQ(app.calls.join(u' '),
              QStringLiteral("reapplySettingsToDocuments() reapplySettingsToDocuments() "
                             "showDefineDialog() showDefineDialog()"));

    // eval shows the result as the message and puts it on the clipboard; ei inserts it at the
    // caret and shows no message. The second argument of the evaluation, 1 or 0, tells the two
    // apart.
    const SRow rows[] = {
        {"eval 1+2", "evaluateExpression(1+2,1) setClipboardText(3)", "3", ""},
        {"ei 1+2", "evaluateExpression(1+2,0) insertAtCaret(3)", "", ""},
        {"variable", "", "", "a = 1\n"},
    };
    runRows(rows, std::size(rows));
    const SRow failing[] = {{"eval 1+", "evaluateExpression(1+,1)", "(?\?\?)", ""}};
    runRows(failing, std::size(failing), [](CExFakeApp &app, CViHarness &) { app.evalResult = false; });
}

TEST(ExTestCommands, UnitTestRunsAndSummaries)
{
    const SRow rows[] = {
        {"ut success",
         "",
         "",
         "success:\n..\nOK! (2 tested)\nおめでとぉ、テスト失敗がひとつもありませんでした。(2 tested)\n"},
        {"perftest", "performanceTest()", "", ""},
    };
    runRows(rows, std::size(rows));

    CExFakeApp app;
    CViHarness h(QStringLiteral("|a"));
    h.vi().exApp = &app;
    // Kept out of the table because the output holds source line numbers. The pattern accepts any
    // digits there but is anchored at both ends, so nothing else may be printed.
    h.vi().executeExCommand(QStringLiteral("ut fail"));
    // Each failure with the source position of its check.
    static const QRegularExpression failText(
        QStringLiteral("^fail:\nFF\n＊＊＊ NG! \\(2 failed / 2 tested\\)\n"
                       "testframework\\.cpp\\(\\d+\\); 123 を期待しましたが 456 でした。\n"
                       "testframework\\.cpp\\(\\d+\\); abc を期待しましたが xyz でした。\n\n"
                       "2件のテスト失敗がありました。\\(2 tested\\)\n$"));
    const QString out = h.output.join(QString());
    EXPECT_TRUE(failText.match(out).hasMatch()) << out.toStdString();

    // "-": a time line and the output go to zuno_test.log; nothing to the output.
    h.output.clear();
    // The blank after "-" must not matter.
    h.vi().executeExCommand(QStringLiteral("ut - "));
    EXPECT_TRUE(h.output.isEmpty());
    const QByteArray log = readAll(app.path(QStringLiteral("zuno_test.log")));
    EXPECT_TRUE(log.startsWith("\n\xE2\x96\xA0 ")) << log.constData();
    // The expected total is read from the runner's own counters after the run, so adding a
    // built-in test does not break this check. The time in the log's first line is not compared,
    // only the mark that starts it.
    EXPECT_TRUE(log.contains(QByteArray("(") + QByteArray::number(testTotals.tested) + " tested)\n"));
    // The output target is held by the test runner, outside app and h, which end with this test;
    // null detaches it so that later runs do not write through it.
    setTestOutput(nullptr);
}

// The success setting may name a folder, from which a sound is taken, and the failure setting here
// names a file. fail.wav is never created: the path is handed to the application all the same.
TEST(ExTestCommands, Sounds)
{
    CExFakeApp app;
    app.mkdir(QStringLiteral("sounds"));
    app.touch(QStringLiteral("sounds/.hidden.wav"));
    app.touch(QStringLiteral("sounds/one.wav"));
    app.mkdir(QStringLiteral("empty"));
    CViHarness h(QStringLiteral("|a"));
    h.vi().exApp = &app;
    auto &strings = h.settings().strings;
    strings[GS::utSuccessSound] = app.path(QStringLiteral("sounds"));
    strings[GS::utFailureSound] = app.path(QStringLiteral("fail.wav"));
    // Repeated because one run would not show a hidden file being picked now and then; all eight
    // must play the one visible file.
    for (int i = 0; i < 8; ++i)
        h.vi().executeExCommand(QStringLiteral("ut success"));
    EXPECT_EQ(app.calls, QStringList(8, QStringLiteral("playSound(T/sounds/one.wav)")));
    app.calls.clear();
    h.vi().executeExCommand(QStringLiteral("ut fail"));
    EXPECT_EQ(app.calls, QStringList{QStringLiteral("playSound(T/fail.wav)")});
    app.calls.clear();
    // A folder with no sound in it and an empty setting both mean silence, not an error. The calls
    // were cleared just before, so the check covers these two runs alone.
    strings[GS::utSuccessSound] = app.path(QStringLiteral("empty"));
    h.vi().executeExCommand(QStringLiteral("ut success"));
    strings[GS::utSuccessSound].clear();
    h.vi().executeExCommand(QStringLiteral("ut success"));
    EXPECT_TRUE(app.calls.isEmpty());
    setTestOutput(nullptr);
}

TEST(ExTestCommands, BackupTestReloadsWhatItSaved)
{
    CExFakeApp app;
    CViHarness h(QStringLiteral("|a"));
    h.vi().exApp = &app;
    h.vi().executeExCommand(QStringLiteral("testbu 2"));
    EXPECT_TRUE(h.vi().message.isEmpty()) << h.vi().message.toStdString();
    EXPECT_EQ(h.output.join(QString()),
              QStringLiteral("世代バックアップテストを開始します。\n#1\n#2\nfinished testbu.\n"));
    const QByteArray bytes = readAll(app.path(QStringLiteral("testbu.out")));
    // The file ends with a newline, so split leaves an empty last piece: size() - 1 is the number
    // of lines and size() - 2 the index of the last one. Two passes of 60 edits can move the count
    // by 120 at most, which is the tolerance below.
    const QList<QByteArray> lines = bytes.split('\n');
    // 6001 lines and 60 edits a pass, each changing the count by one at most.
    EXPECT_NEAR(lines.size() - 1, 6001, 120);
    EXPECT_TRUE(lines[lines.size() - 2].startsWith("org 999999 "));
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(" === EOF ==="));
    // Which edits are made is not fixed, so a trace of the first pass as either a replacement or
    // an insertion will do.
    EXPECT_TRUE(bytes.contains("rep #    1 ") || bytes.contains("ins #    1 "));
    // Its own file is written again; a file of another origin is kept.
    h.vi().executeExCommand(QStringLiteral("testbu 1"));
    EXPECT_TRUE(h.vi().message.isEmpty());
    // Same name, other content: the command must judge the file by what it holds, refuse, and
    // leave its bytes as they were.
    app.touch(QStringLiteral("testbu.out"), "precious\n");
    h.vi().executeExCommand(QStringLiteral("testbu 1"));
    EXPECT_EQ(app.show(h.vi().message), QStringLiteral("'T/testbu.out' は既に存在しています。"));
    EXPECT_EQ(readAll(app.path(QStringLiteral("testbu.out"))), QByteArray("precious\n"));
}

TEST(ExDirectoryCommands, ChangeAndMakeDirectories)
{
    // The history is saved before the folder is checked, so "cd nowhere" still makes that call,
    // while a bare cd without a home folder stops earlier. mkdir does not create missing parents:
    // "nowhere/made" fails. Outside a directory view rename explains itself and dc is silent.
    const SRow rows[] = {
        {"cd sub", "saveDirectoryHistory() setCurrentDirectory(T/sub)", "", ""},
        {"cd! sub", "saveDirectoryHistory() setCurrentDirectory(T/sub) openDirectoryView(T/sub)", "", ""},
        {"cd .", "saveDirectoryHistory() setCurrentDirectory(T)", "", ""},
        {"cd nowhere", "saveDirectoryHistory()", "nowhere は存在していないか、不正なディレクトリです。", ""},
        {"cd", "", "ホームディレクトリが指定されていません。", ""},
        {"pwd", "", "T", ""},
        {"mkdir", "", "新規ディレクトリ名が指定されていません。", ""},
        {"md sub", "", "'T/sub' は既に存在しています。", ""},
        {"mkdir made", "", "", ""},
        {"md nowhere/made", "", "'T/nowhere/made' が作成できませんでした。", ""},
        {"rename x", "", ":rename は ディレクトリビューでのみ有効なコマンドです。", ""},
        {"dc", "", "", ""},
    };
    runRows(rows, std::size(rows), [](CExFakeApp &app, CViHarness &h) {
        app.mkdir(QStringLiteral("sub"));
        h.settings().strings[GS::homeDir].clear();
    });

    // A directory view shows the new current folder and lists a new folder;
    // it renames and compares itself.
    const SRow dirView[] = {
        {"cd sub", "saveDirectoryHistory() setCurrentDirectory(T/sub) directoryViewShow(T/sub)", "", ""},
        {"md made", "directoryViewRefresh(T/made)", "", ""},
        {"cd", "setCurrentDirectory(T/home) directoryViewShow(T/home)", "", ""},
    };
    // Here the home folder exists, so a bare cd goes there, without saving the history. The view
    // kind alone adds the show and refresh calls.
    runRows(dirView, std::size(dirView), [](CExFakeApp &app, CViHarness &h) {
        app.kind = EExViewKind::Directory;
        app.mkdir(QStringLiteral("sub"));
        app.mkdir(QStringLiteral("home"));
        h.settings().strings[GS::homeDir] = app.path(QStringLiteral("home"));
    });

    CExFakeApp app;
    CViHarness h(QStringLiteral("|a"));
    h.vi().exApp = &app;
    app.kind = EExViewKind::Directory;
    h.vi().executeExCommand(QStringLiteral("rename new.txt"));
    h.vi().executeExCommand(QStringLiteral("dc"));
    // Both commands are handed on by id, which the harness records.
    EXPECT_EQ(h.exCommandIds, (std::vector<EExCommand>{EExCommand::Rename, EExCommand::CompareDirectories}));

    // The directory history keeps what was typed.
    h.vi().executeExCommand(QStringLiteral("cd ."));
    h.vi().executeExCommand(QStringLiteral("cd"));
    // The entry is "." and not the folder it stands for, and the bare cd after it does not take
    // its place.
    EXPECT_EQ(h.vi().directoryHistory.getAt(0), QStringLiteral("."));
}

TEST(ExGrepCommand, ArgumentSplitting)
{
    // The three parts expected from one argument string. A part that was not typed comes back
    // empty; the defaults are filled in later by the grep command, as the next test shows.
    struct Row {
        const char *arg;
        const char *pattern, *dir, *exts;
    };
    // Blanks part the pattern from the folder, and all that follows the folder is the extensions,
    // inner blanks included: "*.cpp *.h" stays one string. Quotes keep blanks inside a pattern or
    // folder, and \" within them gives a plain quote. A backslash elsewhere, as in a\d+, is left
    // for the regular expression.
    const Row rows[] = {
        {"foo", "foo", "", ""},
        {"  foo", "foo", "", ""},
        {"foo src", "foo", "src", ""},
        {"foo src cpp,h", "foo", "src", "cpp,h"},
        {"foo   src   *.cpp *.h", "foo", "src", "*.cpp *.h"},
        {"\"a b\" c:/src cpp,h", "a b", "c:/src", "cpp,h"},
        {"\"say \\\"hi\\\"\" src", "say \"hi\"", "src", ""},
        {"foo \"my dir\" cpp", "foo", "my dir", ""},
        {"a\\d+ .", "a\\d+", ".", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.arg);
        const SExGrepArgs g = exSplitGrepArguments(QString::fromUtf8(r.arg));
        EXPECT_EQ(g.pattern.toStdString(), r.pattern);
        EXPECT_EQ(g.directory.toStdString(), r.dir);
        EXPECT_EQ(g.extensions.toStdString(), r.exts);
    }
}

TEST(ExGrepCommand, FoldersExtensionsTagsAndAddresses)
{
    auto setup = [](CExFakeApp &app, CViHarness &h) {
        app.mkdir(QStringLiteral("src"));
        // Commas part the groups and semicolons the patterns within one. With no extensions typed,
        // the first group "*.cpp;*.h" is used.
        h.settings().strings[GS::grepExtList] = QStringLiteral("*.cpp;*.h,*.txt,*.*");
        h.settings().strings[GS::noGrepExt] = QStringLiteral("*.o");
        h.settings().bools[GB::grepCrntExt] = false;
        h.settings().setDirAlias(QStringLiteral("s"), app.path(QStringLiteral("src")));
    };
    // A folder that exists becomes the current one before the search starts; "nowhere" is passed
    // on as typed and changes nothing, and "." is already current. Typed extensions replace the
    // group, but "*.o" stays excluded. A tag is split at its first "::", so A::B::c is B::c in
    // scope A. An address that is not a web or mail one is asked about, and the default answer
    // opens nothing.
    const SRow rows[] = {
        {"grep foo", "startGrep(foo,T,*.cpp;*.h,*.o)", "", ""},
        {"grep foo src", "setCurrentDirectory(T/src) startGrep(foo,T/src,*.cpp;*.h,*.o)", "", ""},
        {"grep foo ~s *.md", "setCurrentDirectory(T/src) startGrep(foo,T/src,*.md,*.o)", "", ""},
        {"grep foo nowhere", "startGrep(foo,nowhere,*.cpp;*.h,*.o)", "", ""},
        {"grep \"a b\" . x", "startGrep(a b,T,x,*.o)", "", ""},
        {"grep", "openGrepDialog()", "", ""},
        {"ta", "", ":ta[gsJump] [<scope>::]<symbol>[*]", ""},
        {"ta Foo::bar", "jumpToTag(Foo,bar)", "", ""},
        {"ta A::B::c", "jumpToTag(A,B::c)", "", ""},
        {"tagsjump name*", "jumpToTag(,name*)", "", ""},
        {"tagl", "", ":tagl[ist] <symbol>", ""},
        {"taglist sym", "printTagMatches(sym)", "", ""},
        {"ou http://example.com/a", "openUrlExternally(http://example.com/a)", "", ""},
        {"ou mailto:a@example.com", "openUrlExternally(mailto:a@example.com)", "", ""},
        {"ou file:///bin/sh", "askYesNo('file:///bin/sh' は Web アドレスではありません。開きますか?)", "", ""},
        {"ou", "", "", ""},
    };
    runRows(rows, std::size(rows), setup);

    // With grepCrntExt the group holding the document's extension.
    const SRow current[] = {{"grep foo", "startGrep(foo,T,*.txt,*.o)", "", ""}};
    runRows(current, std::size(current), [&](CExFakeApp &app, CViHarness &h) {
        // The common setup comes first because it switches grepCrntExt off; called later, it would
        // undo the next line.
        setup(app, h);
        h.settings().bools[GB::grepCrntExt] = true;
        h.engine().setFilePath(app.path(QStringLiteral("notes.txt")));
    });

    // The selection, the link under the caret; a selection over two lines
    // opens nothing.
    CExFakeApp app;
    CViHarness h(QStringLiteral("see |https://x.org/p here\nnext"));
    h.vi().exApp = &app;
    h.settings().bools[GB::openWebByZuno] = false;
    // The fake reports this as the link under the caret, which ou uses when it has no argument.
    app.link = QStringLiteral("https://x.org/p");
    h.vi().executeExCommand(QStringLiteral("ou"));
    // The selection now runs into the second line. The second ou must add no call, though the link
    // is still set, so one call is expected for the two commands.
    h.keys(viKeys("vj"));
    h.vi().executeExCommand(QStringLiteral("ou"));
    EXPECT_EQ(app.calls, QStringList{QStringLiteral("openUrlExternally(https://x.org/p)")});
    // Shown by the editor itself; too long an address refused.
    app.calls.clear();
    h.settings().bools[GB::openWebByZuno] = true;
    // 19 characters plus 250 make 269, which is refused with a message box and no call. The bare
    // 19-character address after it is opened as a document, since openWebByZuno is now on.
    h.vi().executeExCommand(QStringLiteral("ou http://example.com/") + QString(250, u'a'));
    EXPECT_EQ(h.messageBoxes, QStringList{QStringLiteral("URL が長すぎます。")});
    h.vi().executeExCommand(QStringLiteral("ou http://example.com/"));
    EXPECT_EQ(app.calls, QStringList{QStringLiteral("openDocument(http://example.com/)")});
}
