// The ex commands as a user types them: each case is (text before with '|'
// at the caret, keys, text after with '|'); one undo step gives the text
// before back and one redo the text after. Grouped by what they exercise:
// addresses and ranges, the line-editing commands, substitution, :g / :v.

#include "vitable.h"

#include "edit/editops.h"
#include "engine/editengine.h"
#include "engine/undo.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// One command, one undo step: undo once gives the text before, redo once
// the text after (a command that changes nothing leaves no step).
void checkExCase(CViHarness &h, const SViCase &c)
{
    SCOPED_TRACE(::testing::Message() << "before \"" << c.before << "\" keys \"" << c.keys << "\"");
    h.setText(QString::fromUtf8(c.before));
    h.keys(viKeys(c.keys));
    EXPECT_EQ(h.textWithCaret().toStdString(), std::string(c.after));
    const QString before = withoutBar(c.before), after = withoutBar(c.after);
    CEditOps o(&h, &h.core(), &h.vi());
    if (before != after) {
        EXPECT_TRUE(o.undo());
        EXPECT_EQ(h.text().toStdString(), before.toStdString()) << "after one undo";
        EXPECT_FALSE(h.core().undo()) << "more than one undo step";
        EXPECT_TRUE(o.redo());
        EXPECT_EQ(h.text().toStdString(), after.toStdString()) << "after one redo";
    }
    EXPECT_EQ(h.vi().mode, CViEngine::ModeCommand);
}

void runExCases(const std::vector<SViCase> &cases, const std::function<void(CViHarness &)> &setup = {})
{
    for (const SViCase &c : cases) {
        CViHarness h;
        if (setup)
            setup(h);
        checkExCase(h, c);
    }
}

// The same table on a view that wraps at 6 columns and folds nothing: the
// commands name document lines, so the texts are the same (carets aside).
void runExCasesWrapped(const std::vector<SViCase> &cases)
{
    for (const SViCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "wrapped: keys \"" << c.keys << "\"");
        CViHarness h;
        h.setText(QString::fromUtf8(c.before));
        h.view().wrap(6);
        h.keys(viKeys(c.keys));
        EXPECT_EQ(h.text().toStdString(), withoutBar(c.after).toStdString());
        CEditOps o(&h, &h.core(), &h.vi());
        if (withoutBar(c.before) != withoutBar(c.after)) {
            EXPECT_TRUE(o.undo());
            EXPECT_EQ(h.text().toStdString(), withoutBar(c.before).toStdString());
        }
    }
}

}  // namespace

// ---- addresses and ranges -------------------------------------------------

TEST(ExTable, AddressesAndRanges)
{
    const std::vector<SViCase> cases = {
        {"|1\n2\n3\n4\n5", ":3,5m0<CR>", "3\n4\n|5\n1\n2"},
        {"1\n2\n|3\n4\n5", ":,5d<CR>", "1\n|2"},
        {"|1\n2\n3\n4\n5", ":5,3d<CR>", "1\n|2"},
        {"|1\n2\n3\n4\n5\n6\n7\n8", ":5;+2d<CR>", "1\n2\n3\n4\n|8"},
        {"|1\n2\n3\n4\n5", ":1,2,3d<CR>", "1\n|4\n5"},
        {"1\n|2\n3\n4", ":+d<CR>", "1\n2\n|4"},
        {"1\n2\n|3\n4", ":-d<CR>", "1\n|3\n4"},
        {"|1\n2\n3\n4", ":++d<CR>", "1\n2\n|4"},
        {"|1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17",
         ":0x10 d<CR>",
         "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n|17"},
        {"|1\n2\n3", ":0x d<CR>", "|2\n3"},
        {"|1\n2\n3\n", ":1,$+1d<CR>", "|"},
        {"|a\nbx\nc\nx", ":/x/d<CR>", "a\n|c\nx"},
        {"a\nx1\nb\n|c", ":?x?d<CR>", "a\n|b\nc"},
        {"|a\nb\nc", ":%d<CR>", "|"},
        {"|1\n2\n3\n4\n5", ":2;+1d<CR>", "1\n|4\n5"},
        {"|1\n2\n3\n4\n5", ":$-1,$d<CR>", "1\n2\n|3"},
        {"|1\n2\n3\n4\n5", ":.,.+1d<CR>", "|3\n4\n5"},
    };
    runExCases(cases);
    runExCasesWrapped(cases);
}

// A wrapped view with one fold closed (the head line shows, the lines after
// it up to the fold's last line are hidden): a command opens the folds inside
// its range and changes the same document lines as in a plain view; one
// undo step gives the text back. Renumbering keeps its folds closed.
TEST(ExTable, FoldedViewOpensFoldsInRange)
{
    struct Row {
        const char *before;
        int foldHead, foldLast;  // document lines
        const char *keys;
        const char *after;
    };
    const Row rows[] = {
        {"|1\n2\n3\n4\n5", 2, 3, ":3,5m0<CR>", "3\n4\n5\n1\n2"},
        {"|1\n2\n3\n4\n5", 2, 3, ":1,4d<CR>", "5"},
        {"|1\n2\n3\n4\n5", 2, 4, ":3d<CR>", "1\n2\n4\n5"},
        {"|a1\nb\na2\nc", 2, 3, ":g/a/d<CR>", "b\nc"},
        {"|a1\nb\na2\nc", 2, 3, ":v/a/d<CR>", "a1\na2"},
        {"|x1\nx2\nx3\ny", 2, 3, ":%s/x/z/<CR>", "z1\nz2\nz3\ny"},
        {"|a\nb\nc\nd", 1, 3, ":2,3d<CR>", "a\nd"},
        {"|1\n2\n3\n4\n5", 2, 3, ":4,5d<CR>", "1\n2\n3"},
        {"|1\n2\n3\n4\n5\n", 2, 3, ":4,5d<CR>", "1\n2\n3\n"},
        {"|1\n2\n3\n4\n5", 1, 3, ":$d<CR>", "1\n2\n3\n4"},
        {"|one two three\nfour five six\nseven eight\nnine",
         2,
         3,
         ":2,3>><CR>",
         "one two three\n\t\tfour five six\n\t\tseven eight\nnine"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << "folded " << r.foldHead << "-" << r.foldLast << ": keys " << r.keys);
        CViHarness h;
        h.setText(QString::fromUtf8(r.before));
        h.view().wrap(6);
        CViewLineMgr &m = h.view().mgr();
        const STextPos caret = h.view().logicalCaret();
        ASSERT_TRUE(m.foldLines(m.lastSegmentOf(m.toLayout(STextPos(r.foldHead, 0)).line),
                                m.lastSegmentOf(m.toLayout(STextPos(r.foldLast, 0)).line)));
        h.view().setLogicalCaret(caret);
        h.keys(viKeys(r.keys));
        EXPECT_EQ(h.text().toStdString(), std::string(r.after));
        CEditOps o(&h, &h.core(), &h.vi());
        EXPECT_TRUE(o.undo());
        EXPECT_EQ(h.text().toStdString(), withoutBar(r.before).toStdString());
    }
    CViHarness h("|n 1\nn 1\nn 1\nn 1");
    h.view().wrap(6);
    CViewLineMgr &m = h.view().mgr();
    ASSERT_TRUE(m.foldLines(2, 3));
    h.view().setLogicalCaret(STextPos(1, 0));
    h.keys(viKeys(":%renumber<CR>"));
    EXPECT_TRUE(m.isFoldedAt(2));
    h.keys(viKeys(":%s/n/m/<CR>"));
    EXPECT_FALSE(m.isFoldedAt(2));
    // Deleting the last lines after a closed fold takes the newline of its
    // hidden last line, which then ends the text and shows; the caret is on it.
    CViHarness e("|1\n2\n3\n4\n5");
    CViewLineMgr &em = e.view().mgr();
    ASSERT_TRUE(em.foldLines(2, 3));
    e.keys(viKeys(":4,5d<CR>"));
    EXPECT_EQ(e.textWithCaret(), QStringLiteral("1\n2\n|3"));
    EXPECT_FALSE(em.isFoldedAt(2));
}

TEST(ExTable, AddressErrorsChangeNothing)
{
    struct Row {
        const char *keys;
        const char *message;
    };
    const Row rows[] = {
        {":$+2d<CR>", "行番号指定に誤りがあります。"},
        {":'qd<CR>", "行番号指定に誤りがあります。"},
        {":/zz/d<CR>", "検索パターンがマッチしませんでした。"},
        {":/zz<CR>", "パターン指定が不正です。"},
        {":/a(/d<CR>", nullptr},
        {":3,2,9d<CR>", "行番号指定に誤りがあります。"},
    };
    for (const Row &r : rows) {
        CViHarness h("|a\nb\n");
        h.keys(viKeys(r.keys));
        if (r.message)
            EXPECT_EQ(h.status.toStdString(), std::string(r.message)) << r.keys;
        else
            EXPECT_FALSE(h.status.isEmpty()) << r.keys;
        EXPECT_EQ(h.text(), QStringLiteral("a\nb\n")) << r.keys;
    }
    // A typed range before a command that takes none does nothing; with a
    // stream selection the selection is the range of a line command.
    CViHarness s("|1\n2\n3\n4");
    s.core().selectRange(SLayoutPos(2, 0), SLayoutPos(3, 1), true, false);
    s.keys(viKeys(":d<CR>"));
    EXPECT_EQ(s.text(), QStringLiteral("1\n4"));
}

// ---- line editing commands ------------------------------------------------

TEST(ExTable, CopyAndMove)
{
    const std::vector<SViCase> cases = {
        {"a\n|b\nc", ":t.<CR>", "a\nb\n|b\nc"},
        {"a\n|b\nc", ":t0<CR>", "|b\na\nb\nc"},
        {"|a\nb\nc", ":co$<CR>", "a\nb\nc\n|a"},
        {"|a\nb\nc\n", ":co$<CR>", "a\nb\nc\n|a\n"},
        {"|1\n2\n3\n4\n5", ":3,5m0<CR>", "3\n4\n|5\n1\n2"},
        {"|1\n2\n3\n4\n5", ":1,2m5<CR>", "3\n4\n5\n1\n|2"},
        {"|1\n2\n3\n4\n5", ":1,2m3<CR>", "3\n1\n|2\n4\n5"},
        {"|1\n2\n3\n4\n5", ":2,3co4<CR>", "1\n2\n3\n4\n2\n|3\n5"},
        {"|1\n2\n3", ":1,2m2<CR>", "|1\n2\n3"},
    };
    runExCases(cases);
    runExCasesWrapped(cases);
    for (const char *keys : {":1,3m2<CR>", ":1,3m1<CR>"}) {
        CViHarness h("|1\n2\n3\n4");
        h.keys(viKeys(keys));
        EXPECT_EQ(h.status, QStringLiteral("移動先行番号が不正です。")) << keys;
        EXPECT_EQ(h.text(), QStringLiteral("1\n2\n3\n4"));
    }
    CViHarness h("|1\n2");
    h.keys(viKeys(":co9<CR>"));
    EXPECT_EQ(h.status, QStringLiteral("コピー先行番号が不正です。"));
}

TEST(ExTable, ShiftSortSwapRenumberJoin)
{
    const std::vector<SViCase> cases = {
        {"|a\nb", ":<<CR>", "|a\nb"},
        {"|\t\ta\nb", ":<<<CR>", "|a\nb"},
        {"|a\nb", ":> 3<CR>", "\t|a\nb"},
        {"|a\nb", ":>>><CR>", "\t\t\t|a\nb"},
        {"|a\nb", ":> x><CR>", "\t|a\nb"},
        // A sort adds no final line end the text did not have.
        {"|b\na\nc", ":sort<CR>", "|a\nb\nc"},
        {"|b\na\nc\n", ":rsort<CR>", "|c\nb\na\n"},
        {"|b\na\nc\n", ":1,2sort<CR>", "|a\nb\nc\n"},
        {"|a = b;", ":swap<CR>", "|b; = a"},
        {"|x, y, z", ":swap , 2<CR>", "|x, z, y"},
        {"|item 5\nitem 9\nitem 1", ":renumber<CR>", "|item 5\nitem 6\nitem 7"},
        {"|n 05\nn 1\nn 1", ":rrenumber<CR>", "|n 05\nn04\nn03"},
        {"|a1 b7\na1 b1", ":renumber 2<CR>", "|a1 b7\na1 b8"},
        {"|x  9\nx  1", ":renumber<CR>", "|x  9\nx 10"},
        {"|a\nb\nc", ":1,3j<CR>", "a b| c"},
        {"|a\nb", ":j<CR>", "a| b"},
        {"|one two\nthree four five\nsix seven eight\nnine",
         ":2,3>><CR>",
         "one two\n\t\t|three four five\n\t\tsix seven eight\nnine"},
        {"|abcdefghijkl\nmnopqrstuvwxyz\nab", ":1,2><CR>", "\t|abcdefghijkl\n\tmnopqrstuvwxyz\nab"},
        {"|\tabcdefghijkl\n\tmnopqrstuvwxyz", ":%<<CR>", "|abcdefghijkl\nmnopqrstuvwxyz"},
    };
    runExCases(cases);
    runExCasesWrapped(cases);
}

TEST(ExTable, SwapRules)
{
    CViHarness h;
    h.typeSettings().bools[TB::swapSmclnEffective] = true;
    checkExCase(h, {"|a = b;", ":swap<CR>", "|b = a;"});
    CViHarness p;
    p.typeSettings().bools[TB::swapParenEffective] = true;
    checkExCase(p, {"|if (a = b)", ":swap<CR>", "|if (b = a)"});
    checkExCase(p, {"|f(a, b) = c", ":swap<CR>", "|c = f(a, b)"});
}

TEST(ExTable, DeleteYankPrintAndMessages)
{
    runExCases({
        {"|1\n2\n3", ":2d x<CR>", "1\n|3"},
        {"|1\n2\n3", ":2,3y<CR>", "|1\n2\n3"},
        {"|1\n2\n3", ":p<CR>", "|1\n2\n3"},
    });
    CViHarness h("|one\ntwo\nthree");
    h.keys(viKeys(":2d x<CR>"));
    EXPECT_EQ(h.vi().registerAt(10 + ('x' - 'a')).text, QStringLiteral("two\n"));
    h.output.clear();
    h.keys(viKeys(":1,2p<CR>"));
    EXPECT_EQ(h.output.join(QString()), QStringLiteral("one\nthree\n"));
    h.output.clear();
    h.keys(viKeys(":%P<CR>"));
    EXPECT_EQ(h.output.join(QString()), QStringLiteral("(1):one\n(2):three\n"));
    // autofill's width limits; the binary-view commands on a text view.
    h.keys(viKeys(":autofill 5<CR>"));
    EXPECT_EQ(h.status, QStringLiteral("行長は 10～1000 を指定してください。"));
    h.keys(viKeys(":=0x41<CR>"));
    EXPECT_EQ(h.status, QStringLiteral("{範囲}={値} はバイナリビューでのみ有効なコマンドです。"));
    h.keys(viKeys(":resize 0x400<CR>"));
    EXPECT_EQ(h.status, QStringLiteral(":resize はバイナリビューでのみ有効なコマンドです。"));
    EXPECT_EQ(h.text(), QStringLiteral("one\nthree"));
}

TEST(ExTable, AutofillReadAndPaste)
{
    runExCases({
        {"|aaa bbb ccc ddd eee fff\nggg\n\nnext", ":autofill 12<CR>", "|aaa bbb ccc\nddd eee fff\nggg\n\nnext"},
        {"|one\ntwo three\n", ":1,2autofill 20<CR>", "|one two three\n"},
    });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("r1\nr2\n");
    f.close();
    CViHarness h("|a\nb");
    h.keys(viKeys(":1r ") + path + QStringLiteral("\r"));
    EXPECT_EQ(h.text(), QStringLiteral("a\nr1\nr2\nb"));
    EXPECT_EQ(h.undoAll(), 1);
    EXPECT_EQ(h.text(), QStringLiteral("a\nb"));
    CViHarness c("a|b");
    c.clipboard = QStringLiteral("XY");
    c.keys(viKeys(":pc<CR>"));
    EXPECT_EQ(c.text(), QStringLiteral("aXYb"));
}

// ---- substitution ---------------------------------------------------------

TEST(ExTable, Substitution)
{
    const std::vector<SViCase> cases = {
        {"|a a a", ":s/a/b<CR>", "|b a a"},
        {"|a a a", ":s/a/b/g<CR>", "|b b b"},
        {"|x x x x", ":s/x/y/3<CR>", "|x x y x"},
        {"|x x x x", ":s/x/y/3g<CR>", "|x x y y"},
        {"|x x", ":s/x/y/0<CR>", "|y x"},
        {"|x x", ":s/x/y/1<CR>", "|y x"},
        {"|a/b", ":s#/#-#<CR>", "|a-b"},
        {"|abc", ":s3b3X3<CR>", "|aXc"},
        {"|abc", ":s/x*/-/g<CR>", "|-a-b-c"},
        {"|xab", ":s/x*/-/g<CR>", "|-a-b"},
        {"|\xF0\xA0\xAE\xB7"
         "a",
         ":s/x*/-/g<CR>",
         "|-\xF0\xA0\xAE\xB7-a"},
        {"|a\nb\nc", ":%s/^/# /g<CR>", "# a\n# b\n|# c"},
        {"|a\nb", ":%s/$/;/g<CR>", "a;\n|b;"},
        {"|a\nb\nc\nd", ":1,2s/\\n/+/<CR>", "|a+b+c\nd"},
        {"|a\nb\nc", ":%s/^b\\n//<CR>", "a\n|c"},
        {"|ab ab", ":s/(a)(b)/\\2\\1/g<CR>", "|ba ba"},
        {"|ab", ":s/b/&&/<CR>", "|abb"},
        {"|foo\nbar foo\nfoo", ":%s/foo/X/g<CR>", "X\nbar X\n|X"},
        {"|a\nb", ":2s/b/c/<CR>", "a\n|c"},
    };
    runExCases(cases);
    runExCasesWrapped(cases);
}

// A substitution over many lines lets the window paint while it reads the
// lines; an edit made meanwhile (by a timer) is kept, and the lines are
// substituted on the text as it then is.
TEST(ExTable, SubstitutionLetsTheWindowPaintMeanwhile)
{
    class CPaintingHarness : public CViHarness {
    public:
        using CViHarness::CViHarness;
        int calls = 0;
        bool editOnce = false;
        void keepPainting() override
        {
            if (++calls == 1 && editOnce) {
                STextPos p(1, 0);
                engine().insertText(p, QStringLiteral("a"));
            }
        }
    };
    constexpr int kLines = 10000;
    QString text;
    for (int i = 0; i < kLines; ++i)
        text += QStringLiteral("a%1 a\n").arg(i);
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "an edit meanwhile" : "no edit meanwhile");
        CPaintingHarness h(QStringLiteral("|") + text);
        h.editOnce = edit;
        h.keys(viKeys(":%s/a/b/<CR>"));
        // An edit ends the batch's scan: the lines go one by one from there.
        // Without one the window paints every 4096 lines of the scan and
        // once more before the writing.
        EXPECT_EQ(h.calls, edit ? 1 : kLines / 4096 + 1);
        QString expected = edit ? QStringLiteral("ba0 a\n") : QStringLiteral("b0 a\n");
        for (int i = 1; i < kLines; ++i)
            expected += QStringLiteral("b%1 a\n").arg(i);
        EXPECT_EQ(h.text(), expected);
    }
}

// A substitution over many lines writes them in slices, each told to the
// text's listeners, and the window paints between them; the whole command
// stays one undo step. An edit made in a pause by other hands is kept: with
// the lines where they were the rest go one by one, each line substituted
// once; lines that moved end the substitution with what it did.
TEST(ExTable, LongSubstitutionWritesInSlicesAsOneUndoStep)
{
    enum class EPause { Nothing, EditLastLine, InsertLineAbove };
    static constexpr int kLines = 60000;
    class CSliceHarness : public CViHarness {
    public:
        using CViHarness::CViHarness;
        EPause pause = EPause::Nothing;
        int writePauses = 0;
        void keepPainting() override
        {
            // The write has begun once the first line is substituted.
            if (!text().startsWith(QStringLiteral("b0 a")) || writePauses++ > 0)
                return;
            EXPECT_FALSE(engine().changeUntold()) << "a pause with the slice's change not yet told";
            const int last = kLines;
            EXPECT_TRUE(engine().lineString(last).startsWith(QStringLiteral("a"))) << "all written at once";
            if (pause == EPause::EditLastLine) {
                STextPos end;
                engine().replaceText(STextPos(last, 0), STextPos(last, 1), QStringLiteral("q"), end);
            } else if (pause == EPause::InsertLineAbove) {
                STextPos p(1, 0);
                engine().insertText(p, QStringLiteral("top\n"));
            }
        }
    };
    QString before;
    for (int i = 0; i < kLines; ++i)
        before += QStringLiteral("a%1 a\n").arg(i);
    for (const EPause pause : {EPause::Nothing, EPause::EditLastLine, EPause::InsertLineAbove}) {
        SCOPED_TRACE(int(pause));
        CSliceHarness h(QStringLiteral("|") + before);
        h.pause = pause;
        h.keys(viKeys(":%s/a/b/<CR>"));
        // The first slice is a fixed number of lines; how many follow it
        // depends on the machine's speed.
        EXPECT_GE(h.writePauses, 1);
        const QStringList lines = h.text().split(QChar(u'\n'));
        int substituted = 0;
        for (int i = 0; i < kLines; ++i) {
            const QString &line = lines[i + (pause == EPause::InsertLineAbove ? 1 : 0)];
            if (line == QStringLiteral("b%1 a").arg(i))
                ++substituted;
            else if (pause == EPause::EditLastLine && i == kLines - 1)
                EXPECT_EQ(line, QStringLiteral("q%1 b").arg(i));
            else
                EXPECT_EQ(line, QStringLiteral("a%1 a").arg(i)) << "line " << i;
        }
        if (pause == EPause::InsertLineAbove) {
            EXPECT_EQ(lines.front(), QStringLiteral("top"));
            EXPECT_GE(substituted, 4096);
            EXPECT_LT(substituted, kLines);
        } else {
            EXPECT_EQ(substituted, kLines - (pause == EPause::EditLastLine ? 1 : 0));
        }
        const int replaced = substituted + (pause == EPause::EditLastLine ? 1 : 0);
        EXPECT_TRUE(h.status.startsWith(QStringLiteral("%1箇所を置換しました").arg(replaced)))
            << h.status.toStdString();
        if (pause == EPause::Nothing) {
            CEditOps o(&h, &h.core(), &h.vi());
            EXPECT_TRUE(o.undo());
            EXPECT_EQ(h.text(), before);
            EXPECT_FALSE(h.core().undo()) << "more than one undo step";
            EXPECT_TRUE(o.redo());
            EXPECT_EQ(lines.join(QChar(u'\n')), h.text());
        }
    }
}

// :%s over many lines of Japanese text (more than one slice, so several
// records in one undo step), with LF and with CR LF line ends: one undo
// gives back every unit of the text, the caret at the first match and the
// unmodified text; one redo gives the substituted text again, the caret at
// the first match of the last changed line; the undo of that redo the text
// before once more. The texts expected come from QString's own replace,
// line by line.
TEST(ExTable, SubstitutionOverManyJapaneseLinesUndoneAndRedone)
{
    struct Row {
        const char *name;
        QString lineEnd;
        bool lastLineEnded;
        QString pattern, replacement;
        bool global;
    };
    const std::vector<Row> rows = {
        {"a character as long, LF", QStringLiteral("\n"), true, QStringLiteral("日"), QStringLiteral("曜"), true},
        {"a character that grows, CR LF, no last line end",
         QStringLiteral("\r\n"),
         false,
         QStringLiteral("の"),
         QStringLiteral("のの"),
         true},
        {"an ASCII word taken out, CR LF", QStringLiteral("\r\n"), true, QStringLiteral("Zuno "), QString(), true},
        {"the first match of each line only, LF",
         QStringLiteral("\n"),
         false,
         QStringLiteral("本"),
         QStringLiteral("X"),
         false},
    };
    constexpr int kLines = 40000;  // beyond the first slice of the writing
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QStringList lines, substituted;
        for (int i = 0; i < kLines; ++i) {
            // Every seventh line holds no match.
            QString line = i % 7 == 3 ? QStringLiteral("行%1 空白のない行").arg(i)
                                      : QStringLiteral("日本語の行%1 Zuno 文字列の置換、日本の本").arg(i);
            if (i % 7 == 3)
                line.remove(row.pattern);
            lines << line;
            QString changed = line;
            if (row.global) {
                changed.replace(row.pattern, row.replacement);
            } else if (const qsizetype at = changed.indexOf(row.pattern); at >= 0) {
                changed.replace(at, row.pattern.size(), row.replacement);
            }
            substituted << changed;
        }
        const auto join = [&](const QStringList &l) {
            return l.join(row.lineEnd) + (row.lastLineEnded ? row.lineEnd : QString());
        };
        const QString before = join(lines), after = join(substituted);
        // The caret after a step, as textWithCaret shows it.
        const auto withCaret = [&](const QStringList &l, int line, qsizetype column) {
            QStringList marked = l;
            marked[line].insert(column, QChar(u'|'));
            return join(marked);
        };
        int firstLine = 0, lastLine = kLines - 1;
        while (!lines[firstLine].contains(row.pattern))
            ++firstLine;
        while (!lines[lastLine].contains(row.pattern))
            --lastLine;
        CViHarness h;
        h.setText(QStringLiteral("|") + before);
        ASSERT_EQ(h.text(), before);
        const bool modifiedBefore = h.engine().isModified();
        h.keys(QStringLiteral(":%s/") + row.pattern + u'/' + row.replacement
               + (row.global ? QStringLiteral("/g\r") : QStringLiteral("/\r")));
        ASSERT_EQ(h.text(), after);
        EXPECT_GT(h.engine().undoManager()->itemCount(), 1) << "one record: the slices are not exercised";
        CEditOps o(&h, &h.core(), &h.vi());
        ASSERT_TRUE(o.undo());
        EXPECT_EQ(h.text(), before);
        EXPECT_EQ(h.textWithCaret(), withCaret(lines, firstLine, lines[firstLine].indexOf(row.pattern)));
        EXPECT_EQ(h.engine().isModified(), modifiedBefore);
        EXPECT_FALSE(h.core().undo()) << "more than one undo step";
        ASSERT_TRUE(o.redo());
        EXPECT_EQ(h.text(), after);
        EXPECT_EQ(h.textWithCaret(), withCaret(substituted, lastLine, lines[lastLine].indexOf(row.pattern)));
        EXPECT_TRUE(h.engine().isModified());
        ASSERT_TRUE(o.undo());
        EXPECT_EQ(h.text(), before);
    }
}

TEST(ExTable, SubstitutionErrorsAndRepeats)
{
    struct Row {
        const char *keys;
        const char *message;
    };
    const Row rows[] = {
        {":s/a/b/ g<CR>", "構文に誤りがあります。 :[x,y]s/<pat>/<rep>/[2-9][g][c][e]"},
        {":s xyz<CR>", "構文に誤りがあります。 :[x,y]s/<pat>/<rep>/[2-9][g][c][e]"},
        {":s/a<CR>", "構文に誤りがあります。 :[x,y]s/<pat>/<rep>/[2-9][g][c][e]"},
        {":s/a/b/12<CR>", "構文に誤りがあります。 :[x,y]s/<pat>/<rep>/[2-9][g][c][e]"},
        {":s<CR>", "構文に誤りがあります。 :[x,y]s/<pat>/<rep>/[2-9][g][c][e]"},
    };
    for (const Row &r : rows) {
        CViHarness h("|a a");
        h.keys(viKeys(r.keys));
        EXPECT_EQ(h.status.toStdString(), std::string(r.message)) << r.keys;
        EXPECT_EQ(h.text(), QStringLiteral("a a")) << r.keys;
    }
    // A pattern that does not compile reports the compiler's text, both paths.
    for (const char *keys : {":s/a(/b/<CR>", ":s/a(/b/c<CR>"}) {
        CViHarness h("|a a");
        h.keys(viKeys(keys));
        EXPECT_FALSE(h.status.isEmpty()) << keys;
        EXPECT_EQ(h.text(), QStringLiteral("a a"));
    }
    // :s g repeats the last substitution with g; sg, & and an empty pattern
    // after a search.
    CViHarness h("|a a\na a\na a");
    h.keys(viKeys(":s/a/b/<CR>"));
    EXPECT_EQ(h.text(), QStringLiteral("b a\na a\na a"));
    h.keys(viKeys("j:s g<CR>"));
    EXPECT_EQ(h.text(), QStringLiteral("b a\nb b\na a"));
    h.keys(viKeys("j:sg<CR>"));
    EXPECT_EQ(h.text(), QStringLiteral("b a\nb b\nb b"));
    EXPECT_EQ(h.vi().lastExCommand, QStringLiteral("sg"));
    CViHarness s("|xa\nya");
    s.keys(viKeys("/y<CR>:s//z/<CR>"));
    EXPECT_EQ(s.text(), QStringLiteral("xa\nza"));
    EXPECT_EQ(s.vi().lastSubstPattern, QStringLiteral("y"));
}

TEST(ExTable, ConfirmedSubstitution)
{
    struct Row {
        const char *before;
        const char *keys;
        std::vector<int> answers;
        const char *after;
        int questions;
    };
    const Row rows[] = {
        {"|a a a", ":s/a/b/gc<CR>", {6, 7, 6}, "b a b", 3},
        {"|a a a", ":s/a/b/gc<CR>", {2}, "a a a", 1},
        {"|a a a", ":s/a/b/gc<CR>", {6, 2}, "b a a", 2},
        {"|a\na", ":%s/a/b/c<CR>", {7, 6}, "a\nb", 2},
        {"|a a\na", ":%s/a/b/gY<CR>", {}, "b b\nb", 0},
        {"|a\nb\nc", ":%s/\\n/+/c<CR>", {6, 6}, "a+b+c", 2},
    };
    for (const Row &r : rows) {
        CViHarness h(QString::fromUtf8(r.before));
        h.replaceAnswers = r.answers;
        h.keys(viKeys(r.keys));
        EXPECT_EQ(h.text().toStdString(), std::string(r.after)) << r.keys;
        EXPECT_EQ(h.replaceQuestions, r.questions) << r.keys;
        EXPECT_EQ(h.vi().mode, CViEngine::ModeCommand);
        if (h.text() != withoutBar(r.before)) {
            EXPECT_EQ(h.undoAll(), 1) << r.keys;
            EXPECT_EQ(h.text(), withoutBar(r.before));
        }
    }
    // Esc at the first question reports no replacement.
    CViHarness e("|a a");
    e.keys(viKeys(":s/a/b/c<CR>"));
    EXPECT_TRUE(e.status.startsWith(QStringLiteral("0 箇所を置換しました。"))) << e.status.toStdString();
}

// ---- :g and :v ------------------------------------------------------------

TEST(ExTable, GlobalCommands)
{
    const std::vector<SViCase> cases = {
        {"|a1\nb\na2\nc", ":g/a/d<CR>", "b\n|c"},
        {"|a1\nb\na2\nc", ":v/a/d<CR>", "a1\n|a2"},
        {"|a1\nb\na2\nc", ":g!/a/d<CR>", "a1\n|a2"},
        {"|a\na\nb\na", ":2,3g/a/d<CR>", "a\n|b\na"},
        {"|x1\nx2\ny", ":g/x/s//z/<CR>", "z1\n|z2\ny"},
        {"|x1\nx2\ny", ":v/y/s/x/w/<CR>", "w1\n|w2\ny"},
        {"|a\nb\nc", ":g/./m0<CR>", "|c\nb\na"},
        {"|a\nb", ":g/a/t.<CR>", "a\n|a\nb"},
        {"|ab\nab", ":g/a/normal<CR>", "|ab\nab"},
        {"|x\ny\nx", ":g/x/s/$/!/<CR>", "x!\ny\n|x!"},
        {"|n 1\nx\nn 1\nn 1", ":g/n/renumber<CR>", "|n 1\nx\nn 2\nn 3"},
        // Deletions of many lines: runs, the last line, the first.
        {"|x\nx\na\nx\nb\nx", ":g/x/d<CR>", "a\n|b"},
        {"a\n|x\nb\nx\nx\nc\n", ":g/x/d<CR>", "a\nb\n|c\n"},
        {"|x1\n  x2\nb\n  x3\nc", ":g/x/d<CR>", "b\n|c"},
        {"|a\nx\nb\nx\nc\nx\nd", ":2,5g/x/d<CR>", "a\nb\n|c\nx\nd"},
        {"|x\r\na\r\nx\r\nb\r\n", ":g/x/d<CR>", "a\r\n|b\r\n"},
        {"|a\nx\nx\nx", ":g/x/d<CR>", "|a"},
        // Substitutions over the marked lines: lines :g did not mark keep
        // their matches (one batch in a plain view, line by line in a
        // wrapped one, and line by line where the new text holds a line end
        // or nothing matches).
        {"|ax\nbx\nax x\nb", ":g/a/s/x/y/<CR>", "ay\nbx\n|ay x\nb"},
        {"|ax\nbx\nax x\nb", ":g/a/s/x/y/g<CR>", "ay\nbx\n|ay y\nb"},
        {"|ax\nbx\nax x\nb", ":v/a/s/x/y/<CR>", "ax\n|by\nax x\nb"},
        {"|ax\nbx\nax x\nb", ":2,3g/x/s/x/y/<CR>", "ax\nby\n|ay x\nb"},
        {"|ax\nbx\nax x", ":g/a/s/x/\\r/<CR>", "a\r\nbx\na\r |x"},
        {"|ax\nbx", ":g/a/s/q/y/<CR>", "|ax\nbx"},
    };
    runExCases(cases);
    runExCasesWrapped(cases);
}

TEST(ExTable, GlobalDeleteFillsRegistersAndMovesMarks)
{
    // Twelve lines go: the numbered registers hold the last nine of them,
    // the newest first, and the unnamed register the last one.
    QString text;
    for (int i = 1; i <= 12; ++i)
        text += QStringLiteral("x%1\n").arg(i) + (i % 4 == 0 ? QStringLiteral("keep%1\n").arg(i) : QString());
    CViHarness h(QStringLiteral("|") + text);
    h.keys(viKeys("4jma"));  // mark a on "keep4"
    h.keys(viKeys("gg:g/x/d<CR>"));
    EXPECT_EQ(h.text(), QStringLiteral("keep4\nkeep8\nkeep12\n"));
    EXPECT_EQ(h.status, QStringLiteral("12 行削除しました。"));
    for (int r = 1; r <= 9; ++r)
        EXPECT_EQ(h.vi().registerAt(r).text, QStringLiteral("x%1\n").arg(13 - r)) << r;
    EXPECT_EQ(h.vi().unnamed.text, QStringLiteral("x12\n"));
    EXPECT_EQ(h.vi().unnamed.kind, 1);
    h.keys(viKeys("G'a"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("|keep4\nkeep8\nkeep12\n"));
    // One undo step brings every line back, the mark with its line.
    EXPECT_EQ(h.undoAll(), 1);
    EXPECT_EQ(h.text(), text);
    h.keys(viKeys("gg'a"));
    EXPECT_EQ(h.textWithCaret(), text.left(12) + QStringLiteral("|") + text.mid(12));
    // A register named after the command is filled by each deletion in turn.
    CViHarness n(QStringLiteral("|x1\nk\nx2\nx3\n"));
    n.keys(viKeys(":g/x/d b<CR>"));
    EXPECT_EQ(n.text(), QStringLiteral("k\n"));
    EXPECT_EQ(n.vi().registerAt(11).text, QStringLiteral("x3\n"));
}

// A :g run of substitutions or deletions is one change for the text's
// listeners, told when the run ends, with no single-line signal per line;
// other commands (and any run in a wrapped view, whose layout follows each
// line) are told line by line. The text and caret are those of the tables above.
TEST(ExTable, GlobalRunIsOneChangeForListeners)
{
    struct Row {
        const char *before;
        const char *keys;
        const char *after;
        bool wrapped;
        int changes;
    };
    const std::vector<Row> rows = {
        {"|x1\nb\nx2\nx3\nc", ":g/x/s/x/y/<CR>", "y1\nb\ny2\n|y3\nc", false, 1},
        {"|x1\nb\nx2\nx3\nc", ":g/x/d<CR>", "b\n|c", false, 1},
        {"|x1\nb\nx2\nx3\nc", ":g/x/s/x/y/<CR>", "y1\nb\ny2\n|y3\nc", true, 3},
        {"|a\nb", ":g/a/t.<CR>", "a\n|a\nb", false, 1},
        {"|a\nb\na", ":g/a/t.<CR>", "a\na\nb\na\n|a", false, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::Message() << row.keys << (row.wrapped ? " wrapped" : ""));
        CViHarness h(QString::fromUtf8(row.before));
        if (row.wrapped)
            h.view().wrap(6);
        int changes = 0, lineSignals = 0;
        CScopedSignalConnection a =
            h.engine().changeSignal().connect([&](const STextChange &) { ++changes; });
        CScopedSignalConnection b =
            h.engine().textChangedSignal().connect([&](const STextPos &, int, int) { ++lineSignals; });
        h.keys(viKeys(row.keys));
        if (row.wrapped)
            EXPECT_EQ(h.text(), withoutBar(row.after));
        else
            EXPECT_EQ(h.textWithCaret().toStdString(), row.after);
        EXPECT_EQ(changes, row.changes);
        EXPECT_EQ(lineSignals, 0);
        EXPECT_EQ(h.undoAll(), 1);
        EXPECT_EQ(h.text(), withoutBar(row.before));
    }
}

// :g with m0 or m$ moves the marked lines in one reordering, told to the
// text's listeners as one change; the text, the caret, the message, the one
// undo step and its redo are those of the same move made line by line
// (m0+0 and m$+0 name the same place and take the per-line run).
TEST(ExTable, GlobalMoveToTopOrEndIsTheLineByLineMove)
{
    struct Row {
        const char *before;
        const char *batch;
        const char *perLine;
    };
    const Row rows[] = {
        {"|x1\ny\nx2\nz\nx3\n", ":g/x/m0<CR>", ":g/x/m0+0<CR>"},
        {"|x1\ny\nx2\nz\nx3", ":g/x/m0<CR>", ":g/x/m0+0<CR>"},
        {"y\n|x1\r\nz\nx2", ":g/x/m0<CR>", ":g/x/m0+0<CR>"},
        {"|x1\ny\nx2\nz\nx3\n", ":g/x/m$<CR>", ":g/x/m$+0<CR>"},
        {"|x1\ny\nx2\nz\nx3", ":g/x/m$<CR>", ":g/x/m$+0<CR>"},
        {"|  x1\ny\n\tx2\nz", ":g/x/move $<CR>", ":g/x/move $+0<CR>"},
        {"|x1\ny\nx2\nz\nx3\n", ":v/x/m0<CR>", ":v/x/m0+0<CR>"},
        {"|a\nx1\ny\nx2\nz\nx3\nb\n", ":3,6g/x/m0<CR>", ":3,6g/x/m0+0<CR>"},
        {"|a\nx1\ny\nx2\nz\nx3\nb", ":2,5g/x/m$<CR>", ":2,5g/x/m$+0<CR>"},
    };
    for (const Row &row : rows) {
        const QString before = QString::fromUtf8(row.before);
        SCOPED_TRACE(::testing::Message() << row.batch << " on " << row.before);
        QString after[2], status[2], redone[2];
        for (int perLine = 0; perLine < 2; ++perLine) {
            CViHarness h(before);
            int changes = 0;
            CScopedSignalConnection heard =
                h.engine().changeSignal().connect([&](const STextChange &) { ++changes; });
            h.keys(viKeys(perLine ? row.perLine : row.batch));
            if (!perLine) {
                EXPECT_EQ(changes, 1);
            }
            after[perLine] = h.textWithCaret();
            status[perLine] = h.status;
            for (int l = 1; l <= h.engine().lineCount(); ++l)
                EXPECT_FALSE(h.engine().isLineGlobalCmdMarked(l)) << "still marked: " << l;
            EXPECT_EQ(h.undoAll(), 1);
            EXPECT_EQ(h.text(), withoutBar(before.toUtf8().constData()));
            EXPECT_EQ(h.redoAll(), 1);
            redone[perLine] = h.text();
        }
        EXPECT_EQ(after[0].toStdString(), after[1].toStdString());
        EXPECT_EQ(status[0], status[1]);
        EXPECT_EQ(redone[0], redone[1]);
        EXPECT_EQ(redone[0], withoutBar(after[0].toUtf8().constData()));
    }
}

// A :g run over many lines lets the window paint: a deletion takes the
// marked lines out in slices, each a change told to the text's listeners
// before the pause, any other command pauses between its lines; the whole
// run stays one undo step, and marks on the lines kept follow them. An edit
// made in a pause by other hands is kept and no unmarked line is lost: a
// deletion ends there with its true count, a move goes on with the lines
// still marked. A move to the top or the end is one reordering, with no
// pause once it has begun (":m0+0" is the same move, line by line).
TEST(ExTable, LongGlobalRunPaintsBetweenSlicesAsOneUndoStep)
{
    enum class EPause { Nothing, InsertLineAbove };
    class CPauseHarness : public CViHarness {
    public:
        using CViHarness::CViHarness;
        EPause pause = EPause::Nothing;
        quint64 serialBefore = 0;
        int pauses = 0;
        void keepPainting() override
        {
            // Pauses of the marking, before the first change, do not count.
            if (engine().changeSerial() == serialBefore)
                return;
            EXPECT_FALSE(engine().changeUntold()) << "a pause with a change not yet told";
            if (pauses++ == 0 && pause == EPause::InsertLineAbove) {
                STextPos p(1, 0);
                engine().insertText(p, QStringLiteral("top\n"));
            }
        }
    };
    struct Row {
        const char *keys;
        int lines;  // every third line ("k…") is kept, the others ("x…") marked
        EPause pause;
        bool pauses = true;
    };
    const Row rows[] = {
        {":g/x/d<CR>", 60000, EPause::Nothing},
        {":v/k/d<CR>", 60000, EPause::Nothing},
        {":g/x/m0+0<CR>", 6000, EPause::Nothing},
        {":g/x/m0<CR>", 60000, EPause::Nothing, false},
        {":g/x/d<CR>", 60000, EPause::InsertLineAbove},
        {":g/x/m0+0<CR>", 6000, EPause::InsertLineAbove},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::Message() << row.keys << " on " << row.lines << " lines, edit in a pause "
                                          << (row.pause == EPause::InsertLineAbove));
        const bool move = QString::fromUtf8(row.keys).contains(QStringLiteral("m0"));
        QStringList before, kept, marked;
        for (int i = 0; i < row.lines; ++i) {
            before << (i % 3 == 0 ? QStringLiteral("k%1") : QStringLiteral("x%1")).arg(i);
            (i % 3 == 0 ? kept : marked) << before.back();
        }
        const QString text = before.join(QChar(u'\n')) + QChar(u'\n');
        CPauseHarness h(QStringLiteral("|") + text);
        // Mark a on a kept line and b on a marked one, both near the end.
        const int keptLine = row.lines - 2, markedLine = row.lines - 1;
        ASSERT_EQ(before[keptLine - 1], kept.back());
        h.keys(viKeys(QStringLiteral("%1Gma%2Gmbgg").arg(keptLine).arg(markedLine).toUtf8().constData()));
        int changes = 0;
        CScopedSignalConnection heard =
            h.engine().changeSignal().connect([&](const STextChange &) { ++changes; });
        h.pause = row.pause;
        h.serialBefore = h.engine().changeSerial();
        h.keys(viKeys(row.keys));
        EXPECT_EQ(h.pauses >= 1, row.pauses) << h.pauses;
        const QString after = h.text();
        QStringList lines = after.split(QChar(u'\n'));
        ASSERT_EQ(lines.takeLast(), QString());
        if (row.pause == EPause::Nothing) {
            QStringList expected = kept;
            if (move) {
                std::reverse(marked.begin(), marked.end());
                expected = marked + kept;
            } else {
                // The slices were told one by one, the last line with the run.
                EXPECT_GE(changes, 3);
                EXPECT_EQ(h.status, QStringLiteral("%1 行削除しました。").arg(marked.size()));
            }
            EXPECT_EQ(lines, expected);
            h.keys(viKeys("'a"));
            EXPECT_EQ(h.engine().lineString(h.core().getCursorPos().line), before[keptLine - 1] + QChar(u'\n'));
            CEditOps o(&h, &h.core(), &h.vi());
            EXPECT_TRUE(o.undo());
            EXPECT_EQ(h.text(), text);
            EXPECT_FALSE(h.core().undo()) << "more than one undo step";
            for (const char *mark : {"'a", "'b"}) {
                h.keys(viKeys(mark));
                EXPECT_EQ(h.core().getCursorPos().line, mark[1] == 'a' ? keptLine : markedLine) << mark;
            }
            EXPECT_TRUE(o.redo());
            EXPECT_EQ(h.text(), after);
            continue;
        }
        // The edit in the pause stays (lines moved later go above it); every
        // kept line is there, in order.
        EXPECT_EQ(lines.count(QStringLiteral("top")), 1);
        if (!move) {
            EXPECT_EQ(lines.front(), QStringLiteral("top"));
        }
        QStringList keptAfter, markedAfter;
        for (const QString &l : lines)
            if (l != QStringLiteral("top"))
                (l.startsWith(QChar(u'k')) ? keptAfter : markedAfter) << l;
        EXPECT_EQ(keptAfter, kept);
        if (move) {
            std::sort(markedAfter.begin(), markedAfter.end());
            std::sort(marked.begin(), marked.end());
            EXPECT_EQ(markedAfter, marked);
            continue;
        }
        // The deletion ended after its first slice, with the count of the
        // lines it took; the lines left are marked no more.
        const qsizetype removed = marked.size() - markedAfter.size();
        EXPECT_GT(removed, 0);
        EXPECT_LT(removed, marked.size());
        EXPECT_EQ(markedAfter, marked.mid(removed));
        EXPECT_EQ(h.status, QStringLiteral("%1 行削除しました。").arg(removed));
        EXPECT_EQ(h.vi().unnamed.text, marked[removed - 1] + QChar(u'\n'));
        for (int l = 1; l <= h.engine().lineCount(); ++l)
            ASSERT_FALSE(h.engine().isLineGlobalCmdMarked(l)) << l;
    }
}

// When the session ends during a long substitution or :g deletion, the
// command ends at its next pause with what it has done (its true count, one
// undo step), so that the close request runs at once; while it still reads
// the lines it ends having changed nothing.
TEST(ExTable, LongCommandEndsAtItsNextPauseWhenTheSessionEnds)
{
    class CClosingHarness : public CViHarness {
    public:
        using CViHarness::CViHarness;
        quint64 serialBefore = 0;
        bool whileReading = false;
        bool closing = false;
        void keepPainting() override { closing = closing || whileReading || engine().changeSerial() != serialBefore; }
        bool closeRequested() override { return closing; }
    };
    static constexpr int kLines = 60000;
    struct Row {
        const char *keys;
        const char *done;  // the status after n lines, its number left out
        bool whileReading;
    };
    const Row rows[] = {
        {":%s/x/y/<CR>", "箇所を置換しました", false},
        {":g/x/d<CR>", " 行削除しました。", false},
        {":%s/x/y/<CR>", "", true},
        {":g/x/d<CR>", "", true},
        {":g/x/s/x/y/<CR>", "", true},
    };
    QString text;
    for (int i = 0; i < kLines; ++i)
        text += QStringLiteral("x%1\n").arg(i);
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::Message() << row.keys << (row.whileReading ? " while reading" : ""));
        CClosingHarness h(QStringLiteral("|") + text);
        h.serialBefore = h.engine().changeSerial();
        h.whileReading = row.whileReading;
        h.keys(viKeys(row.keys));
        if (row.whileReading) {
            EXPECT_EQ(h.text(), text);
            EXPECT_EQ(h.undoAll(), 0);
            for (int l = 1; l <= h.engine().lineCount(); ++l)
                ASSERT_FALSE(h.engine().isLineGlobalCmdMarked(l)) << l;
            continue;
        }
        const QStringList lines = h.text().split(QChar(u'\n'));
        const bool deleted = QString::fromUtf8(row.keys).contains(QStringLiteral("/d"));
        // The first slice is done, the rest untouched.
        const int left = int(lines.size()) - 1;
        const int done = deleted ? kLines - left : int(std::count_if(lines.begin(), lines.end(), [](const QString &l) {
            return l.startsWith(QChar(u'y'));
        }));
        EXPECT_GT(done, 0);
        EXPECT_LT(done, kLines - 1);
        for (int i = 0; i < left; ++i) {
            const int n = deleted ? done + i : i;
            ASSERT_EQ(lines[i], QStringLiteral("%1%2").arg(QChar(!deleted && i < done ? u'y' : u'x')).arg(n)) << i;
        }
        EXPECT_TRUE(h.status.startsWith(QString::number(done) + QString::fromUtf8(row.done))) << h.status.toStdString();
        EXPECT_EQ(h.undoAll(), 1);
        EXPECT_EQ(h.text(), text);
    }
}

TEST(ExTable, GlobalMessagesAndEdges)
{
    struct Row {
        const char *keys;
        const char *message;
    };
    const Row rows[] = {
        {":g<CR>", "構文に誤りがあります。:(g|v)/regexp/ex-command"},
        {":g/a/<CR>", "構文に誤りがあります。:(g|v)/regexp/ex-command"},
        {":g/a/nosuch<CR>", "構文に誤りがあります。:(g|v)/regexp/ex-command"},
        {":g/a/!ls<CR>", "構文に誤りがあります。:(g|v)/regexp/ex-command"},
        {":g/a<CR>", "正規表現が不正です。"},
        {":g//d<CR>", "正規表現が空です。"},
        {":g/a/g/b/d<CR>", "(g|v) コマンドで (g|v) コマンドは指定できません。"},
    };
    for (const Row &r : rows) {
        CViHarness h("|a\nab\nc");
        h.keys(viKeys(r.keys));
        EXPECT_EQ(h.status.toStdString(), std::string(r.message)) << r.keys;
        EXPECT_EQ(h.text(), QStringLiteral("a\nab\nc")) << r.keys;
    }
    CViHarness d("|a\nb\na\n");
    d.keys(viKeys(":g/a/d<CR>"));
    EXPECT_EQ(d.status, QStringLiteral("2 行削除しました。"));
    // The commands :g runs stay out of the history.
    EXPECT_EQ(d.vi().exHistory.getAt(0), QStringLiteral("g/a/d"));
    EXPECT_NE(d.vi().exHistory.getAt(1), QStringLiteral("d"));
    CViHarness p("|a\nb\na");
    p.keys(viKeys(":g/a/p<CR>"));
    EXPECT_EQ(p.status, QStringLiteral("2 行表示しました。"));
    EXPECT_EQ(p.output.join(QString()), QStringLiteral("a\na\n"));
    // An empty pattern takes the last search.
    CViHarness s("|xa\nb\nxc");
    s.keys(viKeys("/x<CR>:g//d<CR>"));
    EXPECT_EQ(s.text(), QStringLiteral("b"));
}

TEST(ExTable, GlobalWordFileAndStaleMarks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("words.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("  apple \n\nkiwi\n");
    f.close();
    CViHarness h("|apple pie\nbanana\nkiwi tart\ncherry");
    h.keys(viKeys(":g\"") + path + viKeys("\"d<CR>"));
    EXPECT_EQ(h.text(), QStringLiteral("banana\ncherry"));
    EXPECT_EQ(h.undoAll(), 1);
    // A missing word file: the double quote is the pattern's delimiter.
    CViHarness q("|a\"b\nc");
    q.keys(viKeys(":g\"a\"d<CR>"));
    EXPECT_EQ(q.text(), QStringLiteral("c"));
    // Marks left by an interrupted run outside the range do not act.
    CViHarness m("|a\na\na\na");
    m.engine().setLineGlobalCmdMarked(1, true);
    m.engine().setLineGlobalCmdMarked(4, true);
    m.keys(viKeys(":2,3g/a/s/a/b/<CR>"));
    EXPECT_EQ(m.text(), QStringLiteral("a\nb\nb\na"));
}
