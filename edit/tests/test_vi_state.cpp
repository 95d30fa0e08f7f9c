// Engine state and the key path: modes and reset, counts that saturate,
// repeat limits, editability, undo and redo keys, key strings with special
// keys, '@' registers and their nesting limit, non-ASCII keys, prefixes.

#include "vitable.h"

#include <limits>
#include <string>
#include <utility>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "engine/editengine.h"
#include "engine/historylist.h"
#include "engine/profile.h"
#include "settings/globalsettings.h"

TEST(ViState, ResetChoosesTheStartMode)
{
    CViHarness h;
    EXPECT_EQ(h.vi().mode, CViEngine::ModeCommand);
    h.settings().bools[GB::cmdModeAtStart] = 0;
    h.vi().reset();
    EXPECT_EQ(h.vi().mode, CViEngine::ModeInsert);
    h.settings().bools[GB::cmdModeAtStart] = 1;
    h.settings().bools[GB::vi] = 0;
    h.vi().reset();
    EXPECT_EQ(h.vi().mode, CViEngine::ModeInsert);
}

TEST(ViState, RegisterIndexAndEffectiveCount)
{
    CViEngine vi;
    vi.exHistory.setSection(QString());  // keep the profile untouched
    struct Row {
        char16_t name;
        int index;
        bool append;
    };
    for (const Row &r : {Row{u'a', 10, false},
                         Row{u'z', 35, false},
                         Row{u'A', 10, true},
                         Row{u'Z', 35, true},
                         Row{u'0', 0, false},
                         Row{u'9', 9, false},
                         Row{u'"', -1, false}}) {
        vi.registerName = quint8(r.name);
        vi.registerAppend = !r.append;
        EXPECT_EQ(vi.registerIndex(), r.index) << char(r.name);
        EXPECT_EQ(vi.registerAppend, r.append) << char(r.name);
    }
    vi.flags = 0;
    EXPECT_EQ(vi.effectiveCount(), 1);
    vi.flags = CViEngine::FlagCount1 | CViEngine::FlagCount2;
    vi.count1 = 2;
    vi.count2 = 3;
    EXPECT_EQ(vi.effectiveCount(), 6);
    vi.count1 = vi.count2 = 999999;
    EXPECT_EQ(vi.effectiveCount(), CViEngine::kMaxCount);
}

TEST(ViState, CountsSaturateAndRepeatsAreCapped)
{
    CViHarness h("|ab");
    // A typed count saturates at the largest int; what repeats a command is
    // cut to the bound when the command runs.
    h.keys(viKeys("99999999999999999999"));
    EXPECT_EQ(h.vi().count1, std::numeric_limits<int>::max());
    EXPECT_EQ(h.vi().effectiveCount(), CViEngine::kMaxCount);
    h.keys(viKeys("<Esc>"));
    // A huge insert count does not build the text.
    h.setText("|ab");
    h.keys(viKeys("999999ixxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx<Esc>"));
    EXPECT_LT(h.text().size(), 1000);
    EXPECT_FALSE(h.status.isEmpty());
    // Nor a huge put count.
    h.setText("|ab");
    h.vi().setRegister(0, QString(100, QChar(u'y')), 0);
    h.keys(viKeys("999999p"));
    EXPECT_EQ(h.text(), QStringLiteral("ab"));
    EXPECT_FALSE(h.status.isEmpty());
    // Counts beyond a line stop at its end.
    h.setText("a|bc\nd");
    h.keys(viKeys("999999x"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("|a\nd"));
}

// A count that names a line or a column is never cut, also in a text of
// more lines than a count may repeat a command; a count that repeats one is
// cut to the bound, and the status says so.
TEST(ViState, LineAndColumnCountsAreNeverCut)
{
    constexpr int kLines = 1200000;
    static_assert(kLines > CViEngine::kMaxCount);
    QString text;
    text.reserve(kLines * 3);
    for (int i = 1; i < kLines; ++i)
        text += QStringLiteral("ab\n");
    text += QStringLiteral("ab");
    const QString longLine = QString(1500000, QChar(u'c'));
    const struct {
        const char *keys;
        int line, offset;  // where the caret ends (document line, offset)
        int lines;         // the line count after the keys
    } rows[] = {
        {"1100000G", 1100000, 0, kLines},
        {"1000001G", 1000001, 0, kLines},
        {"5000000G", kLines, 0, kLines},
        {"99999999999G", kLines, 0, kLines},
        {"G1100000gg", 1, 0, kLines},  // gg goes to line 1 whatever the count, saying nothing
        {":1100000<CR>", 1100000, 0, kLines},
        {":1099999,1100000d<CR>", 1099999, 0, kLines - 2},
        {":1100000;+1d<CR>", 1100000, 0, kLines - 2},
        {"1100000Gdd", 1100000, 0, kLines - 1},
        {"1100000Gd1100001G", 1100000, 0, kLines - 2},
        {"1100000Gmagg:'a,'a+1d<CR>", 1100000, 0, kLines - 2},
        {"1050000Gyy1150000Gp", 1150001, 0, kLines + 1},
    };
    CViHarness h;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.keys);
        h.setText(QStringLiteral("|") + text);
        h.keys(viKeys(r.keys));
        const STextPos p = h.core().getLineMgr()->toLogical(h.core().getCursorPos());
        EXPECT_EQ(p.line, r.line);
        EXPECT_EQ(p.offset, r.offset);
        EXPECT_EQ(h.engine().lineCount(), r.lines);
        EXPECT_FALSE(h.status.contains(QStringLiteral("回数が大きすぎる"))) << h.status.toStdString();
    }
    // '|' names a column of a line longer than the bound.
    for (const auto &[keys, offset] : {std::pair{"1400000|", 1399999}, std::pair{"1000001|", 1000000},
                                       std::pair{"9000000|", 1499999}}) {
        h.setText(QStringLiteral("|") + longLine);
        h.keys(viKeys(keys));
        EXPECT_EQ(h.core().getCursorPos().offset, offset) << keys;
        EXPECT_FALSE(h.status.contains(QStringLiteral("回数が大きすぎる"))) << keys;
    }
    // A repetition: cut to the bound, with the message; at the bound itself
    // no message.
    constexpr int bound = CViEngine::kMaxCount;
    const QString cut = QStringLiteral("回数が大きすぎるので %1 回にしました。").arg(bound);
    h.setText(QStringLiteral("|") + text);
    h.keys(viKeys((std::to_string(bound) + "j").c_str()));
    EXPECT_EQ(h.core().getCursorPos().line, bound + 1);
    EXPECT_FALSE(h.status.contains(cut)) << h.status.toStdString();
    h.setText(QStringLiteral("|") + text);
    h.keys(viKeys("1100000j"));
    EXPECT_EQ(h.core().getCursorPos().line, bound + 1);
    EXPECT_TRUE(h.status.startsWith(cut)) << h.status.toStdString();
    h.keys(viKeys("j"));
    EXPECT_FALSE(h.status.contains(cut)) << "the next command says nothing of it";
    // Under an operator, and with the command's own message after it.
    h.setText(QStringLiteral("|") + text);
    h.keys(viKeys("3000000yy"));
    EXPECT_TRUE(h.status.startsWith(cut)) << h.status.toStdString();
    EXPECT_TRUE(h.status.contains(QStringLiteral("%1 行ヤンクしました。").arg(bound))) << h.status.toStdString();
    h.setText(QStringLiteral("|") + text);
    h.keys(viKeys("d2000000j"));
    EXPECT_EQ(h.engine().lineCount(), kLines - (bound + 1));
    EXPECT_TRUE(h.status.startsWith(cut)) << h.status.toStdString();
}

TEST(ViState, ReadOnlyOrLoadingDocumentIsNotChanged)
{
    const std::vector<const char *> keys = {"x",
                                            "dw",
                                            "dd",
                                            "ix<Esc>",
                                            "p",
                                            "J",
                                            "rx",
                                            "~",
                                            "Rz<Esc>",
                                            "X",
                                            "D",
                                            "cwq<Esc>",
                                            ">>",
                                            "oq<Esc>",
                                            "S<Esc>",
                                            "s<Esc>"};
    for (int variant = 0; variant < 2; ++variant) {
        for (const char *k : keys) {
            CViHarness h("|ab cd\nef");
            h.vi().setRegister(0, QStringLiteral("R"), 0);
            if (variant == 0)
                h.editableOverride = false;
            else
                h.engine().setDelayedReadBusy(true);
            h.keys(viKeys(k));
            EXPECT_EQ(h.text(), QStringLiteral("ab cd\nef")) << k;
            EXPECT_EQ(h.vi().mode, CViEngine::ModeCommand) << k;
            h.engine().setDelayedReadBusy(false);
        }
    }
}

TEST(ViState, UndoAndRedoKeys)
{
    // U is redo here. (Undo keys leave redo steps behind, so the shared
    // undo-all check does not apply.)
    const std::vector<SViCase> cases = {
        {"|abc", "xxu", "|bc"},
        {"|abc", "xx2u", "|abc"},
        {"|abc", "xx9u", "|abc"},
        {"|abc", "xxuuU", "|bc"},
        {"|abc", "xxuu2U", "|c"},
        {"|abc", "xU", "|bc"},
    };
    for (const SViCase &c : cases) {
        CViHarness h(QString::fromUtf8(c.before));
        h.keys(viKeys(c.keys));
        EXPECT_EQ(h.textWithCaret().toStdString(), std::string(c.after)) << c.keys;
    }
}

TEST(ViState, KeyStringsWithSpecialKeys)
{
    runViCases({
        {"|abc", "<Right>x", "a|c"},
        {"a|bc", "<Del>", "a|c"},
        {"|abc\ndef", "<Down>x", "abc\n|ef"},
        // CR LF in a key string is one key.
        {"|a\nb\n c", "\r\n\r\n", "a\nb\n |c"},
    });
    // Escapes can be taken literally.
    CViHarness h("|");
    h.keys(viKeys("i"));
    h.vi().sendKeys(viKeyEscape(0x25), true);
    EXPECT_EQ(h.text().size(), 2);
}

TEST(ViState, RegistersRunAsKeysWithANestingLimit)
{
    CViHarness h("|abcdef");
    h.vi().setRegister(u'q', QStringLiteral("xx"), 0);
    h.keys(viKeys("@q"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("|cdef"));
    // A register that calls itself stops at the limit with a message.
    h.setText(QString(300, QChar(u'a')) + QStringLiteral("|b"));
    h.setText(QStringLiteral("|") + QString(300, QChar(u'a')));
    h.vi().setRegister(u'r', QStringLiteral("x@r"), 0);
    h.keys(viKeys("@r"));
    EXPECT_EQ(h.text().size(), 300 - 99);
    EXPECT_EQ(h.status, QStringLiteral("@ コマンドのネストが深すぎるので、処理を中断しました。"));
    EXPECT_FALSE(h.vi().abort);
    // Keys run normally afterwards.
    h.keys(viKeys("x"));
    EXPECT_EQ(h.text().size(), 300 - 100);
}

TEST(ViState, LinesYankedWholeReplayAsLinesEndedByEnter)
{
    runViCases({
        // The last line has no line end of its own, yet its ex line runs.
        {"one\ntwo\n|:1d", "\"ayy@a", "|two\n:1d"},
        // A line with its line end runs the same way.
        {"|:2d\ntwo\nthree", "\"ayy@a", ":2d\n|three"},
        // Characters yanked from a line stay typed, not entered.
        {"one\n|:1d", "\"ay$@a<Esc>", "one\n|:1d"},
    });
}

// A script's vi command keys with the vi layer off: each key of the string
// is a command key, not only the first; the modeless insert mode comes back
// afterwards, unless the keys themselves left insert mode open.
TEST(ViState, KeysSentAsViCommandAreCommandKeysWhenViIsOff)
{
    const struct {
        const char *text, *keys, *expect;
        EViMode mode;
    } rows[] = {
        {"|one\ntwo\nthree", "jdd", "one\n|three", CViEngine::ModeInsert},
        // A line yanked into a register and replayed runs as an ex line.
        {"|:3d\ntwo\nthree", "\"ayy@a", ":3d\n|two", CViEngine::ModeInsert},
        {"|ab", "lix", "ax|b", CViEngine::ModeInsert},
    };
    for (const auto &r : rows) {
        CViHarness h(QString::fromUtf8(r.text));
        h.settings().bools[GB::vi] = 0;
        h.vi().reset();
        h.vi().sendKeysAsViCommand(viKeys(r.keys));
        EXPECT_EQ(h.textWithCaret(), QString::fromUtf8(r.expect)) << r.keys;
        EXPECT_EQ(h.vi().mode, r.mode) << r.keys;
    }
}

TEST(ViState, CommandModeIgnoresOtherKeys)
{
    runViCases({
        {"a|bc", "あx", "a|c"},
        {"a|bc", "Kx", "a|c"},
        {"a|bc", "\x07x", "a|c"},
        {"a|bc", "zx", "a|bc"},
        {"a|bc", "Zx", "a|c"},
        {"a|bc", "\"ax", "a|c"},
    });
    CViHarness h("|ab");
    h.keys(viKeys("ZZ"));
    ASSERT_EQ(h.commands.size(), 1);
    EXPECT_EQ(h.commands[0], 32829);
}

TEST(ViState, PendingStateWhileACommandIsTyped)
{
    CViHarness h("|ab cd");
    h.keys(viKeys("2d"));
    EXPECT_EQ(h.vi().pendingOperator, u'd');
    EXPECT_EQ(h.vi().pendingKeys, QStringLiteral("2d"));
    EXPECT_TRUE(h.vi().testFlag(CViEngine::FlagIncomplete));
    h.keys(viKeys("f"));
    EXPECT_TRUE(h.vi().awaitsCharArgument());
    h.keys(viKeys("<Esc>"));
    EXPECT_EQ(h.vi().pendingOperator, 0);
    EXPECT_TRUE(h.vi().pendingKeys.isEmpty());
    EXPECT_EQ(h.text(), QStringLiteral("ab cd"));
    h.keys(viKeys("r"));
    EXPECT_TRUE(h.vi().awaitsCharArgument());
    h.keys(viKeys("<Esc>"));
    EXPECT_EQ(h.text(), QStringLiteral("ab cd"));
}

TEST(ViState, CommandLineRunsExCommandsAndSearches)
{
    CViHarness h("|one two one");
    h.keys(viKeys(":cd x<CR>"));
    ASSERT_EQ(h.exCommands.size(), 1);
    EXPECT_EQ(h.exCommands[0], QStringLiteral("cd x"));
    EXPECT_EQ(h.vi().exHistory.getAt(0), QStringLiteral("cd x"));
    EXPECT_EQ(h.vi().mode, CViEngine::ModeCommand);
    h.keys(viKeys("/one<CR>"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("one two |one"));
    h.keys(viKeys("n"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("|one two one"));
    h.keys(viKeys("N"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("one two |one"));
    h.keys(viKeys(":abc<Esc>"));
    EXPECT_EQ(h.exCommands.size(), 1);
    EXPECT_EQ(h.vi().mode, CViEngine::ModeCommand);
}

// Control characters the line does not use (Ctrl+U, Ctrl+A, Ctrl+W ...) are
// not typed in and leave the line open as it was.
TEST(ViState, CommandLineIgnoresOtherControlCharacters)
{
    for (char16_t c : {char16_t(0x01), char16_t(0x15), char16_t(0x17), char16_t(0x02)}) {
        CViHarness h("|one");
        h.keys(viKeys(":cd x"));
        h.keys(QString(QChar(c)));
        EXPECT_EQ(h.vi().mode, CViEngine::ModeCommandLine) << int(c);
        EXPECT_EQ(h.vi().commandLine, QStringLiteral(":cd x")) << int(c);
        h.keys(viKeys("y<CR>"));
        ASSERT_EQ(h.exCommands.size(), 1) << int(c);
        EXPECT_EQ(h.exCommands[0], QStringLiteral("cd xy"));
    }
}

TEST(ViState, NoViewNoCrash)
{
    CViEngine vi;
    vi.exHistory.setSection(QString());  // keep the profile untouched
    vi.setActiveView(nullptr);
    vi.mode = CViEngine::ModeCommand;
    EXPECT_TRUE(vi.sendKeys(viKeys("dwxp3ix<Esc>.u\"ayy@a:q<CR>/x<CR>nJ~rxRab<Esc>ZZ")));
    EXPECT_TRUE(vi.unnamedRegister().text.isEmpty());
}

TEST(ViState, MoreDotRepeats)
{
    runViCases({
        {"|ab\ncd", "Ax<Esc>j.", "abx\ncd|x"},
        {"  ab\n  |cd", "Ix<Esc>k.", "  |xab\n  xcd"},
        {"|abc\ndef", "Cx<Esc>j.", "x\n|x"},
        {"|abc", "sx<Esc>l.", "x|xc"},
        {"|a\nb\nc", "Ox<Esc>jj.", "x\na\n|x\nb\nc"},
    });
}

TEST(ViState, BoxInsertAndBoxDeletes)
{
    auto box = [](CViHarness &h, int l1, int c1, int l2, int c2) {
        CViewCore &c = h.core();
        c.boxAnchorLine = l1;
        c.boxAnchorColumn = c1;
        c.boxCornerLine = l2;
        c.boxCornerColumn = c2;
        c.selectionKind = SelectionBox;
        h.box = true;
    };
    {
        CViHarness h("abcd\nabcd\nab");
        box(h, 1, 2, 3, 2);
        h.keys(viKeys("IX<Esc>"));
        EXPECT_EQ(h.text(), QStringLiteral("aXbcd\naXbcd\naXb"));
        h.keys(viKeys("u"));
        EXPECT_EQ(h.text(), QStringLiteral("abcd\nabcd\nab"));
    }
    {
        CViHarness h("abcd\nabcd\nab");
        box(h, 1, 2, 3, 3);
        h.keys(viKeys("AX<Esc>"));
        EXPECT_EQ(h.text(), QStringLiteral("abcXd\nabcXd\nab X"));
    }
    {
        CViHarness h("abcd\nabcd\nab");
        box(h, 1, 2, 2, 3);
        h.keys(viKeys("d"));
        EXPECT_EQ(h.text(), QStringLiteral("ad\nad\nab"));
        EXPECT_EQ(h.vi().unnamedRegister().kind, 2);
        EXPECT_FALSE(h.box);
        // The box puts back as a box.
        h.keys(viKeys("P"));
        EXPECT_EQ(h.text(), QStringLiteral("abcd\nabcd\nab"));
    }
    {
        CViHarness h("abcd\nabcd\nab");
        box(h, 1, 2, 3, 2);
        h.keys(viKeys("D"));
        EXPECT_EQ(h.text(), QStringLiteral("a\na\na"));
    }
}

TEST(ViState, VisualSelectionsWithOperators)
{
    CViHarness h("|abcdef\nghi\njkl");
    h.keys(viKeys("vlld"));
    EXPECT_EQ(h.text(), QStringLiteral("def\nghi\njkl"));
    EXPECT_EQ(h.vi().visualMode, 0);
    h.keys(viKeys("Vjy"));
    EXPECT_EQ(h.vi().unnamedRegister().text, QStringLiteral("def\nghi\n"));
    EXPECT_EQ(h.vi().unnamedRegister().kind, 1);
    EXPECT_EQ(h.text(), QStringLiteral("def\nghi\njkl"));
}

TEST(ViState, CountEntryAndEscMessage)
{
    CViHarness h("|abcdef");
    h.vi().countEntry = true;
    h.keys(viKeys("12"));
    EXPECT_EQ(h.vi().count1, 12);
    EXPECT_EQ(h.status, QStringLiteral("12"));
    h.keys(viKeys("x"));  // ends count entry and is otherwise ignored
    EXPECT_FALSE(h.vi().countEntry);
    EXPECT_EQ(h.text(), QStringLiteral("abcdef"));
    h.keys(viKeys("<Esc>"));
    EXPECT_EQ(h.status, QStringLiteral("[/tmp] (Ctrl + L でコマンド一覧)"));
    EXPECT_EQ(h.vi().count1, 0);
    h.keys(viKeys("x"));
    EXPECT_EQ(h.text(), QStringLiteral("bcdef"));
}

// The ex history saved when one engine ends is there when the next starts.
TEST(ViState, ExHistoryComesBackFromTheProfile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CProfileStore::instance().useFiles(dir.filePath(QStringLiteral("zuno.ini")),
                                       dir.filePath(QStringLiteral("reg.ini")));
    {
        CHistoryList saved(20);
        saved.setSection(QStringLiteral("excmdHistory"));
        for (const char *t : {"e 日本.txt", "set ai", "s/a,b/c/g"})
            saved.add(QString::fromUtf8(t));
        saved.saveToProfile();
    }
    {
        CViEngine vi;
        EXPECT_EQ(
            vi.exHistory.entries(),
            QStringList({QStringLiteral("s/a,b/c/g"), QStringLiteral("set ai"), QString::fromUtf8("e 日本.txt")}));
        vi.exHistory.add(QStringLiteral("q"));
    }
    CViEngine again;
    EXPECT_EQ(again.exHistory.count(), 4);
    EXPECT_EQ(again.exHistory.getAt(0), QStringLiteral("q"));
    EXPECT_EQ(again.exHistory.getAt(3), QString::fromUtf8("e 日本.txt"));
    again.exHistory.setSection(QString());
    CProfileStore::instance().useFiles(dir.filePath(QStringLiteral("a.ini")), dir.filePath(QStringLiteral("b.ini")));
}

// Extending a line-wise visual selection reports the lines it holds.
TEST(ViState, LineVisualReportsSelectedLines)
{
    CViHarness h("|a\nb\nc\nd");
    h.keys(viKeys("Vj"));
    EXPECT_EQ(h.status, QStringLiteral("2 行選択しました。"));
    h.keys(viKeys("jj"));
    EXPECT_EQ(h.status, QStringLiteral("4 行選択しました。"));
    h.keys(viKeys("<Esc>"));
}

// A search line is a motion: d/ and c/ work up to the match, '.' retypes
// the pattern, a count searches that many times, and a failed search ends
// the command.
TEST(ViState, SearchLineAsOperatorMotion)
{
    runViCases({
        {"|abc foo def", "d/foo<CR>", "|foo def"},
        {"abc foo |def", "d?foo<CR>", "abc |def"},
        {"|a x b x c x d", "d/x<CR>.", "|x c x d"},
        {"|abc foo def", "c/foo<CR>Z<Esc>", "|Zfoo def"},
        {"|a x b x c", "2/x<CR>", "a x b |x c"},
        {"|a x b x c", "2/x<CR>x", "a x b | c"},
        {"|abc", "d/zz<CR>x", "|bc"},
        {"|one\ntwo\nthree", "y/thr<CR>P", "|one\ntwo\none\ntwo\nthree"},
    });
}

namespace {
// A host that keeps what the engine hands to the application's command
// history, popups and outline bar.
class CRecordingHost : public CViHarness {
public:
    using CViHarness::CViHarness;
    void recordCommandCode(quint32 code) override { codes.push_back(code); }
    void closePopups(bool completionToo) override { popupCloses.push_back(completionToo); }
    bool outlineBarHasFocus() const override { return outlineFocus; }
    void outlineBarKey(char16_t ch, int) override { outlineKeys += QChar(ch); }
    bool outlineBarSearch(const QString &line) override
    {
        outlineSearches << line;
        return line.contains(QStringLiteral("main"));
    }
    bool findHexString(const QString &text, bool forward) override
    {
        listSearches << (forward ? QStringLiteral("/") : QStringLiteral("?")) + text;
        return text == QStringLiteral("src");
    }
    QString previousActiveFileName() const override { return QString::fromUtf8("/tmp/前.txt"); }
    std::vector<quint32> codes;
    std::vector<bool> popupCloses;
    bool outlineFocus = false;
    QString outlineKeys;
    QStringList outlineSearches, listSearches;
};

// A host of a directory or project view: no text core, its list searches.
class CListHost : public CRecordingHost {
public:
    using CRecordingHost::CRecordingHost;
    CViewCore *viewCore() override { return nullptr; }
    bool passKey(char16_t, int) override { return true; }
};
}  // namespace

// Typed keys enter the command history with their mode; keys replayed by
// '.' or expanded from a key map do not.
TEST(ViState, KeysGoToTheCommandHistory)
{
    CRecordingHost h("|abcdef");
    h.keys(viKeys("xiQ<Esc>"));
    EXPECT_EQ(h.codes, (std::vector<quint32>{0x10078, 0x10069, 0x51, 0x1B}));
    h.codes.clear();
    h.keys(viKeys("l.") + viKeyEscape(0x2E));
    EXPECT_EQ(h.codes, (std::vector<quint32>{0x1006C, 0x1002E, 0x2E}));
    h.codes.clear();
    h.vi().addMapping(QStringLiteral("Z"), QStringLiteral("xx"));
    h.keys(viKeys("Z"));
    EXPECT_EQ(h.codes, (std::vector<quint32>{0x1005A}));
    // Esc in command mode closes the popups, the completion popup too.
    h.keys(viKeys("<Esc>"));
    EXPECT_EQ(h.popupCloses, (std::vector<bool>{true}));
}

// While the outline bar has the focus its keys go to it; ':', '/' and '?'
// still open the command line.
TEST(ViState, OutlineBarTakesKeysWhileFocused)
{
    CRecordingHost h("|abc");
    h.outlineFocus = true;
    h.keys(viKeys("jx"));
    EXPECT_EQ(h.outlineKeys, QStringLiteral("jx"));
    EXPECT_EQ(h.text(), QStringLiteral("abc"));
    h.keys(viKeys(":"));
    EXPECT_EQ(h.vi().mode, CViEngine::ModeCommandLine);
    h.keys(viKeys("q<CR>"));
    EXPECT_EQ(h.exCommands, QStringList{QStringLiteral("q")});
    h.outlineFocus = false;
    h.keys(viKeys("x"));
    EXPECT_EQ(h.text(), QStringLiteral("bc"));
}

// A search line typed while the outline bar has the focus searches its tree,
// not the text; a list view (directory, project) searches its list.
TEST(ViState, SearchLinesOfTheOutlineBarAndListViews)
{
    struct Row {
        bool outline;
        const char *keys;
        const char *outlineLine;  // what the outline bar searched (null: nothing)
        const char *status;
    };
    const Row rows[] = {
        {true, "/main<CR>", "/main", ""},
        {true, "?main<CR>", "?main", ""},
        {true, "/zzz<CR>", "/zzz", "検索文字列を発見できませんでした（zzz）。"},
        {false, "/main<CR>", nullptr, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.keys);
        CRecordingHost h("|x\nmain\n");
        h.outlineFocus = r.outline;
        h.keys(viKeys(r.keys));
        if (r.outlineLine) {
            EXPECT_EQ(h.outlineSearches, QStringList{QString::fromUtf8(r.outlineLine)});
            EXPECT_EQ(h.textWithCaret(), QStringLiteral("|x\nmain\n"));  // the text is not searched
        } else {
            EXPECT_TRUE(h.outlineSearches.isEmpty());
            EXPECT_EQ(h.textWithCaret(), QStringLiteral("x\n|main\n"));
        }
        EXPECT_EQ(h.vi().message.toStdString(), std::string(r.status));
        EXPECT_EQ(h.vi().mode, CViEngine::ModeCommand);
    }
    CListHost l("|x");
    l.keys(viKeys("/src<CR>"));
    l.keys(viKeys("?lib<CR>"));
    EXPECT_EQ(l.listSearches, (QStringList{QStringLiteral("/src"), QStringLiteral("?lib")}));
    EXPECT_EQ(l.vi().message, QStringLiteral("検索文字列を発見できませんでした（lib）。"));
}

// z? writes the view's and document's identities and the file of the view
// active before.
TEST(ViState, ZQuestionMarkWritesTheViewInfo)
{
    CRecordingHost h("|abc");
    h.keys(viKeys("z?"));
    ASSERT_EQ(h.output.size(), 1);
    const QRegularExpression re(
        QString::fromUtf8("^view = 0x[0-9a-f]{8}, doc = 0x[0-9a-f]{8} prevActFileName='/tmp/前.txt'\r\n$"));
    EXPECT_TRUE(re.match(h.output[0]).hasMatch()) << h.output[0].toStdString();
    EXPECT_TRUE(h.vi().pendingKeys.isEmpty());
}

namespace {

struct CBinaryHost : IViHost {
    CViewCore *viewCore() override { return nullptr; }
    CViewCursor *viCursor() override { return nullptr; }
    EViModeGroup modeGroup() const override { return EViModeGroup::Binary; }
};

}  // namespace

// Each kind of view keeps its own mode: a binary view starts in its own
// mode whatever the text views are in (overwrite here, without vi commands),
// the mode chosen there stays there, and a text view gets back the mode it
// had; a reset starts every kind again.
TEST(ViState, EachKindOfViewKeepsItsMode)
{
    CViHarness h("|one");
    h.settings().bools[GB::vi] = 0;
    h.vi().reset();
    IViHost *text = h.vi().activeView;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(h.vi().mode, CViEngine::ModeInsert);
    CBinaryHost binary, other;
    h.vi().setActiveView(&binary);
    EXPECT_EQ(h.vi().mode, CViEngine::ModeOverwrite);  // not the text views' insert mode
    h.vi().mode = CViEngine::ModeOverwrite;
    h.vi().setActiveView(text);
    EXPECT_EQ(h.vi().mode, CViEngine::ModeInsert);  // overwrite stays with the binary views
    h.vi().mode = CViEngine::ModeCommand;
    h.vi().setActiveView(&other);
    EXPECT_EQ(h.vi().mode, CViEngine::ModeOverwrite);
    h.vi().setActiveView(&binary);  // the same kind: the mode stays
    EXPECT_EQ(h.vi().mode, CViEngine::ModeOverwrite);
    h.vi().setActiveView(text);
    EXPECT_EQ(h.vi().mode, CViEngine::ModeCommand);
    // The command line open when another kind of view becomes active: the
    // kind left keeps the mode the line was opened from.
    h.vi().setActiveView(&binary);
    h.vi().mode = CViEngine::ModeCommand;
    h.keys(viKeys(":"));
    ASSERT_EQ(h.vi().mode, CViEngine::ModeCommandLine);
    h.vi().setActiveView(text);
    EXPECT_EQ(h.vi().mode, CViEngine::ModeCommandLine);
    h.keys(viKeys("<Esc>"));
    EXPECT_EQ(h.vi().mode, CViEngine::ModeInsert);
    h.vi().setActiveView(&binary);
    EXPECT_EQ(h.vi().mode, CViEngine::ModeCommand);
    h.vi().mode = CViEngine::ModeInsert;
    h.vi().reset();
    EXPECT_EQ(h.vi().mode, CViEngine::ModeOverwrite);
    h.vi().setActiveView(text);
    EXPECT_EQ(h.vi().mode, CViEngine::ModeInsert);
}

// The mode each kind of view starts in after a reset, by the settings "vi"
// and "cmdModeAtStart": without vi commands no kind starts in vi command
// mode, and a binary view types over the bytes at the caret.
TEST(ViState, StartModesFollowTheViSetting)
{
    const struct {
        int vi, cmdModeAtStart;
        EViMode text, binary;
    } cases[] = {
        {1, 1, EViMode::Command, EViMode::Command},
        {1, 0, EViMode::Insert, EViMode::Command},
        {0, 1, EViMode::Insert, EViMode::Overwrite},
        {0, 0, EViMode::Insert, EViMode::Overwrite},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "vi " << c.vi << " cmdModeAtStart " << c.cmdModeAtStart);
        CViHarness h("|one");
        h.settings().bools[GB::vi] = c.vi;
        h.settings().bools[GB::cmdModeAtStart] = c.cmdModeAtStart;
        IViHost *text = h.vi().activeView;
        CBinaryHost binary;
        // A binary view active at the reset, then a text view, and the other
        // way round.
        h.vi().setActiveView(&binary);
        h.vi().reset();
        EXPECT_EQ(h.vi().mode, c.binary);
        h.vi().setActiveView(text);
        EXPECT_EQ(h.vi().mode, c.text);
        h.vi().reset();
        EXPECT_EQ(h.vi().mode, c.text);
        h.vi().setActiveView(&binary);
        EXPECT_EQ(h.vi().mode, c.binary);
    }
}
