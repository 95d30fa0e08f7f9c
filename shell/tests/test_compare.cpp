// Comparing two open documents from their views: refusals and targets, the
// spacer lines that make equal lines face each other, stepping from
// difference to difference, what an edit does to the comparison, copying a
// block to the other side, the character and clipboard listings, Escape in a
// listing and the comparison dialog.
#include "edit/editops.h"
#include "engine/editengine.h"
#include "engine/keypeek.h"
#include "search/linediff.h"
#include "settings/cmdids_search.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "shell/commandline.h"
#include "handover/handover.h"
#include "textwin/ui/childframe.h"
#include "compare/ui/compare.h"
#include "search/ui/diffdlg.h"
#include "textwin/ui/viewvihost.h"
#include "document/zndoc.h"
#include "document/docui.h"
#include "view/ui/znview.h"
#include "view/viewcore.h"
#include "view/viewlinemgr.h"

#include "apptestutil.h"
#include "dochooksspy.h"
#include "view/ui/colorref.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTimer>

namespace {

CZnApp *app()
{
    return testApp("shell_test_compare", 1000, 700);
}

CGlobalSettings *gs()
{
    return globalSettingsInstance();
}

class CQuietUi : public IDocUi {
public:
    EDocAnswer ask(const QString &t) override
    {
        questions << t;
        return EDocAnswer::Cancel;
    }
    void message(const QString &t) override { messages << t; }
    SSaveDialogResult saveDialog(const SSaveDialogRequest &) override { return {}; }
    QStringList messages, questions;
};

// Lines written "a,b,c" become "a\nb\nc\n".
QByteArray linesOf(const char *commaSeparated)
{
    QByteArray b;
    for (const QByteArray &l : QByteArray(commaSeparated).split(','))
        b += l + '\n';
    return b;
}

class CompareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        previousUi = &docUi();
        setDocUi(&ui);
        outputSpy.emplace(output);
        gs()->enums[GE::editAtDiff] = 1;
        gs()->enums[GE::diffViewPosition] = 2;
        gs()->enums[GE::diffBlockAutoDiff] = 2;
        for (int b : {GB::diffIgnHTSpc, GB::diffIgnSpcChg, GB::diffIgnSpc, GB::diffIgnoreCase})
            gs()->bools[b] = false;
        gs()->bools[GB::diffOutput] = true;
    }
    void TearDown() override
    {
        setKeyDownPeeker(nullptr);
        CDocManager::instance()->closeAll(false);
        outputSpy.reset();
        setDocUi(previousUi);
    }
    CDocManager &mgr() { return *CDocManager::instance(); }
    CViewPane *open(const QString &name, const QByteArray &bytes)
    {
        CZnDoc *d = mgr().openPath(writeTestAppFile(name, bytes));
        EXPECT_TRUE(d);
        const auto frames = mgr().framesOf(d);
        return frames.empty() ? nullptr : frames.front()->viewAt(0, 0);
    }
    // The first and the second document of the engine's own edge cases,
    // compared from the first.
    void openPair(CViewPane *&s, CViewPane *&r)
    {
        s = open("s.txt", linesOf("12345,12345,abc,ddddd,xyz,ZZZZ,bbb,ZZZZZZZZ"));
        r = open("r.txt", linesOf("12345,12345,xyz,----,ZZZZ,aaaa,ZZZZZZZZ"));
        ASSERT_TRUE(s && r);
        ASSERT_TRUE(compareWithDocument(s, r->document(), false));
        s = static_cast<CViewPane *>(partnerPane(r));
        ASSERT_TRUE(s);
    }
    // Each layout line as its logical line (0: a spacer).
    static std::vector<int> layout(CViewPane *p)
    {
        std::vector<int> v;
        CViewLineMgr *m = p->textView()->lineMgr();
        for (int n = 1; n <= m->lineCount(); ++n)
            v.push_back(m->logicalLineOf(n));
        return v;
    }
    static std::vector<int> marks(CViewPane *p)
    {
        std::vector<int> v;
        CEditEngine *e = p->document()->engine();
        for (int l = 1; l <= e->lineCount(); ++l)
            v.push_back(e->getLineDiffMark(l));
        return v;
    }
    static QString text(CViewPane *p)
    {
        const CEditEngine *e = p->document()->engine();
        return rangeText(*e, 1, e->lineCount() + 1);
    }
    static void cursorTo(CViewPane *p, int layoutLine)
    {
        p->textView()->viewCore().cancelSelection();
        p->textView()->viewCore().setCursorPos(SLayoutPos(layoutLine, 0));
    }
    static bool enabled(CViewPane *p, int id)
    {
        SCmdUIState st;
        st.id = id;
        p->updateCommandUI(id, st);
        return st.enabled;
    }

    CQuietUi ui;
    IDocUi *previousUi = nullptr;
    // The output window as the documents write to it.
    struct SOutputSpy final : CDocAppHooksSpy {
        QString &output;
        explicit SOutputSpy(QString &out) : output(out) {}
        void appendOutput(const QString &t) override { output += t; }
    };
    std::optional<SOutputSpy> outputSpy;
    QString output;
};

TEST_F(CompareTest, RefusedTargetsAndAFolderTarget)
{
    CViewPane *a = open("a.txt", "one\n");
    ASSERT_TRUE(a);
    QString message;
    const QString before = text(a);
    EXPECT_FALSE(compareWithDocument(a, a->document(), false, &message));
    EXPECT_EQ(message, QStringLiteral("自分自身との文書比較は出来ません。\r\n（って言うか、意味がありません）"));
    EXPECT_FALSE(a->document()->compareDoc);
    EXPECT_EQ(text(a), before);

    const struct {
        QString target;
        const char *message;
    } refusals[] = {
        {QString(), "比較相手文書を指定してください。"},
        {testAppDir()->filePath("missing.txt"), "存在しないファイル／ディレクトリです。"},
        {testAppDir()->path(), "指定ディレクトリに同名ファイルが存在しません。"},
    };
    QDir(testAppDir()->path()).mkpath("empty");
    for (const auto &r : refusals) {
        message.clear();
        const QString target = r.target == testAppDir()->path() ? testAppDir()->filePath("empty") : r.target;
        EXPECT_FALSE(compareWithPath(a, target, false, &message)) << qPrintable(target);
        EXPECT_EQ(message, QString::fromUtf8(r.message));
    }

    // A folder compares with the file of the same name inside it.
    QDir(testAppDir()->path()).mkpath("other");
    writeTestAppFile("other/a.txt", "one\ntwo\n");
    EXPECT_TRUE(compareWithPath(a, testAppDir()->filePath("other/"), false, &message));
    ASSERT_TRUE(a->document()->compareDoc);
    EXPECT_EQ(a->document()->compareDoc->pathName(), testAppDir()->filePath("other/a.txt"));
    EXPECT_EQ(lastCompareTarget().path, testAppDir()->filePath("other/a.txt"));
    EXPECT_EQ(lastCompareTarget().fileName, QStringLiteral("a.txt"));
    EXPECT_EQ(message, QStringLiteral("1 個の不一致個所があります。"));
}

TEST_F(CompareTest, SpacersNextDifferenceAndTheEnd)
{
    CViewPane *s = nullptr, *r = nullptr;
    openPair(s, r);
    // Lines only one side has face spacer lines on the other.
    EXPECT_EQ(layout(s), (std::vector<int>{1, 2, 3, 4, 5, 0, 6, 7, 8}));
    EXPECT_EQ(layout(r), (std::vector<int>{1, 2, 0, 0, 3, 4, 5, 6, 7}));
    EXPECT_EQ(marks(s), (std::vector<int>{0, 0, 2, 2, 0, 4, 1, 0}));
    EXPECT_EQ(marks(r), (std::vector<int>{0, 0, 4, 2, 0, 1, 0}));

    // From a block to the first line of the next, spacers of the current
    // one skipped; nothing after the last block or on the last line.
    const struct {
        int from, to;
    } steps[] = {{1, 3}, {3, 6}, {4, 6}, {6, 8}, {8, 8}, {9, 9}};
    for (const auto &st : steps) {
        cursorTo(s, st.from);
        s->onCommand(ID_COMPARE_NEXT_DIFF);
        EXPECT_EQ(s->textView()->viewCore().getCursorPos().line, st.to) << st.from;
    }
    cursorTo(r, 1);
    r->onCommand(ID_COMPARE_NEXT_DIFF);
    EXPECT_EQ(r->textView()->viewCore().getCursorPos().line, 3);
    // The partner's caret follows.
    EXPECT_EQ(s->textView()->viewCore().getCursorPos().line, 3);

    // Both frames carry the compare mark of their tabs.
    CChildFrame *fr = nullptr, *fs = nullptr;
    for (QWidget *w = r; w && !fr; w = w->parentWidget())
        fr = qobject_cast<CChildFrame *>(w);
    for (QWidget *w = s; w && !fs; w = w->parentWidget())
        fs = qobject_cast<CChildFrame *>(w);
    ASSERT_TRUE(fr && fs);
    EXPECT_TRUE(fr->hasDiffMark());
    EXPECT_TRUE(fs->hasDiffMark());

    // Ending: no spacers, no marks, no partners, the caret on its text.
    cursorTo(r, 5);
    EXPECT_TRUE(enabled(r, ID_COMPARE_CLEAR));
    r->onCommand(ID_COMPARE_CLEAR);
    EXPECT_FALSE(r->document()->compareDoc);
    EXPECT_FALSE(s->document()->compareDoc);
    EXPECT_EQ(layout(r), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(marks(r), std::vector<int>(7, 0));
    EXPECT_EQ(marks(s), std::vector<int>(8, 0));
    EXPECT_EQ(r->textView()->viewCore().getCursorPos().line, 3);
    EXPECT_FALSE(enabled(r, ID_COMPARE_CLEAR));
    EXPECT_FALSE(enabled(r, ID_COMPARE_NEXT_DIFF));
    EXPECT_FALSE(fr->hasDiffMark());
    EXPECT_FALSE(fs->hasDiffMark());

    // A maximised frame is placed beside its partner and maximised again at
    // the end.
    gs()->enums[GE::diffViewPosition] = 2;
    auto *sub = qobject_cast<QMdiSubWindow *>(fs->parentWidget());
    ASSERT_TRUE(sub);
    sub->showMaximized();
    ASSERT_TRUE(compareWithDocument(s, r->document(), false));
    EXPECT_FALSE(sub->isMaximized());
    s->onCommand(ID_COMPARE_CLEAR);
    EXPECT_TRUE(sub->isMaximized());
}

// Folding and a new wrap mode end a running comparison first: no partner,
// no marks and no spacers are left on either side, so no equal lines face
// each other falsely.
TEST_F(CompareTest, FoldingAndWrappingEndTheComparisonFirst)
{
    const struct {
        const char *name;
        void (*change)(CZnView *view);
    } cases[] = {
        {"fold", [](CZnView *v) { v->foldRegions(1, true); }},
        {"wrap", [](CZnView *v) { v->relayoutLines(true); }},
        {"no wrap", [](CZnView *v) { v->relayoutLines(false); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CViewPane *s = nullptr, *r = nullptr;
        openPair(s, r);
        ASSERT_TRUE(s->textView()->isComparing());
        c.change(s->textView());
        EXPECT_FALSE(s->document()->compareDoc);
        EXPECT_FALSE(r->document()->compareDoc);
        EXPECT_FALSE(s->textView()->isComparing());
        EXPECT_FALSE(r->textView()->isComparing());
        EXPECT_EQ(marks(s), std::vector<int>(8, 0));
        EXPECT_EQ(marks(r), std::vector<int>(7, 0));
        EXPECT_EQ(layout(r), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
        CDocManager::instance()->closeAll(false);
    }
}

// Closing either side's window, or answering Yes to the refused split,
// ends the comparison as "比較結果をクリア" does: the side left has no
// spacer lines, no difference marks and no partner, beside each other and
// in the two-pane layout alike.
TEST_F(CompareTest, ClosingASideOrTheRefusedSplitEndsTheComparison)
{
    const auto frameOf = [](CViewPane *p) {
        CChildFrame *f = nullptr;
        for (QWidget *w = p; w && !f; w = w->parentWidget())
            f = qobject_cast<CChildFrame *>(w);
        return f;
    };
    const auto closeFrame = [](CChildFrame *f) {
        auto *sub = qobject_cast<QMdiSubWindow *>(f->parentWidget());
        ASSERT_TRUE(sub);
        EXPECT_TRUE(sub->close());
    };
    enum class EEnd { CloseSource, ClosePartner, SplitYes };
    const struct {
        const char *name;
        int position;  // diffViewPosition: 2 beside, 5 two panes
        EEnd how;
    } cases[] = {
        {"beside, the source closes", 2, EEnd::CloseSource},
        {"beside, the partner closes", 2, EEnd::ClosePartner},
        {"beside, split answered Yes", 2, EEnd::SplitYes},
        {"below, the source closes", 4, EEnd::CloseSource},
        {"two panes, the frame closes", 5, EEnd::CloseSource},
        {"two panes, the partner's own frame closes", 5, EEnd::ClosePartner},
        {"two panes, split answered Yes", 5, EEnd::SplitYes},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gs()->enums[GE::diffViewPosition] = c.position;
        CViewPane *s = open("s.txt", linesOf("12345,12345,abc,ddddd,xyz,ZZZZ,bbb,ZZZZZZZZ"));
        CViewPane *r = open("r.txt", linesOf("12345,12345,xyz,----,ZZZZ,aaaa,ZZZZZZZZ"));
        ASSERT_TRUE(s && r);
        CZnDoc *sd = s->document(), *rd = r->document();
        ASSERT_TRUE(compareWithDocument(s, rd, false));
        ASSERT_TRUE(sd->compareDoc && rd->compareDoc);
        CChildFrame *source = frameOf(s);
        ASSERT_TRUE(source);
        std::vector<CChildFrame *> theirs = mgr().framesOf(rd);
        ASSERT_FALSE(theirs.empty());
        switch (c.how) {
        case EEnd::CloseSource:
            closeFrame(source);
            break;
        case EEnd::ClosePartner:
            closeFrame(theirs.front());
            break;
        case EEnd::SplitYes: {
            QStringList asked;
            source->question = [&asked](const QString &t) {
                asked << t;
                return EDocAnswer::Yes;
            };
            EXPECT_FALSE(source->splitRow());
            source->question = nullptr;
            EXPECT_EQ(asked, QStringList{QStringLiteral("diff 状態では画面分割できません。\r\ndiff 解除しますか？")});
            break;
        }
        }
        QApplication::processEvents();
        EXPECT_FALSE(sd->compareDoc);
        EXPECT_FALSE(rd->compareDoc);
        // Every view left of either document: its own lines only, unmarked,
        // unlinked, and its frame with neither partner column nor mark.
        for (CZnDoc *d : {sd, rd})
            for (CChildFrame *f : mgr().framesOf(d)) {
                EXPECT_FALSE(f->isComparing());
                EXPECT_FALSE(f->hasDiffMark());
                for (CViewPane *p : f->findChildren<CViewPane *>()) {
                    const int n = p->document()->engine()->lineCount();
                    std::vector<int> own(n);
                    for (int i = 0; i < n; ++i)
                        own[i] = i + 1;
                    EXPECT_EQ(layout(p), own) << p->document()->title().toStdString();
                    EXPECT_EQ(marks(p), std::vector<int>(n, 0)) << p->document()->title().toStdString();
                    EXPECT_FALSE(p->textView()->isComparing());
                    EXPECT_FALSE(p->textView()->linkedView);
                    EXPECT_FALSE(partnerPane(p));
                }
            }
        CDocManager::instance()->closeAll(false);
    }
    gs()->enums[GE::diffViewPosition] = 2;
}

// The compared pair stands in front of the other windows, the output's
// among them, beside each other or one above the other.
TEST_F(CompareTest, TheComparedPairStandsInFrontOfTheOtherWindows)
{
    for (int position : {1, 2, 3, 4}) {
        SCOPED_TRACE(position);
        gs()->enums[GE::diffViewPosition] = position;
        CViewPane *s = open("s.txt", linesOf("a,b,c"));
        CViewPane *r = open("r.txt", linesOf("a,x,c"));
        // A window made after them covers the area.
        CViewPane *t = open("t.txt", linesOf("t"));
        ASSERT_TRUE(s && r && t);
        auto subOf = [](CViewPane *p) {
            QMdiSubWindow *sub = nullptr;
            for (QWidget *w = p; w && !sub; w = w->parentWidget())
                sub = qobject_cast<QMdiSubWindow *>(w);
            return sub;
        };
        ASSERT_TRUE(subOf(t));
        subOf(t)->showNormal();
        subOf(t)->setGeometry(QRect(QPoint(0, 0), subOf(t)->mdiArea()->viewport()->size()));
        subOf(t)->raise();
        ASSERT_TRUE(compareWithDocument(s, r->document(), false));
        const QList<QMdiSubWindow *> stack = subOf(t)->mdiArea()->subWindowList(QMdiArea::StackingOrder);
        ASSERT_GE(stack.size(), 3);
        const QList<QMdiSubWindow *> front = stack.mid(stack.size() - 2);
        EXPECT_TRUE(front.contains(subOf(s)));
        EXPECT_TRUE(front.contains(subOf(r)));
        CDocManager::instance()->closeAll(false);
    }
    gs()->enums[GE::diffViewPosition] = 2;
}

TEST_F(CompareTest, AnEditComparesAgainOrEndsTheComparison)
{
    CViewPane *s = nullptr, *r = nullptr;
    openPair(s, r);
    ASSERT_TRUE(s->viHost());
    // reDiff: "bbb" becomes "aaaa" and the pair no longer differs there.
    {
        CEditOps ops(s->viHost(), &s->textView()->viewCore());
        ASSERT_TRUE(ops.replaceRange(SLayoutPos(8, 0), SLayoutPos(8, 3), QStringLiteral("aaaa")));
    }
    EXPECT_TRUE(s->document()->compareDoc);
    EXPECT_EQ(marks(s), (std::vector<int>{0, 0, 2, 2, 0, 4, 0, 0}));
    EXPECT_EQ(marks(r), (std::vector<int>{0, 0, 4, 2, 0, 0, 0}));
    EXPECT_EQ(layout(r), (std::vector<int>{1, 2, 0, 0, 3, 4, 5, 6, 7}));

    // clear: the next edit ends the comparison.
    gs()->enums[GE::editAtDiff] = 0;
    for (CViewPane *p : {s, r})
        p->textView()->lineMgr()->reDiff = false;
    {
        CEditOps ops(s->viHost(), &s->textView()->viewCore());
        ASSERT_TRUE(ops.replaceRange(SLayoutPos(1, 0), SLayoutPos(1, 1), QStringLiteral("9")));
    }
    EXPECT_FALSE(s->document()->compareDoc);
    EXPECT_FALSE(r->document()->compareDoc);
    EXPECT_EQ(layout(r), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(marks(s), std::vector<int>(8, 0));
}

TEST_F(CompareTest, MakeEqualCopiesTheBlockAtTheCursor)
{
    CViewPane *s = nullptr, *r = nullptr;
    openPair(s, r);
    // Nothing to copy on an equal line, and never on the line after the end.
    cursorTo(s, 1);
    EXPECT_FALSE(enabled(s, ID_COMPARE_MERGE_TO_OTHER));
    EXPECT_FALSE(enabled(s, ID_COMPARE_MERGE_FROM_OTHER));
    // A block only this side has goes to the partner; the comparison stays.
    cursorTo(s, 4);
    EXPECT_TRUE(enabled(s, ID_COMPARE_MERGE_TO_OTHER));
    s->onCommand(ID_COMPARE_MERGE_TO_OTHER);
    EXPECT_EQ(text(r), QString::fromLatin1(linesOf("12345,12345,abc,ddddd,xyz,----,ZZZZ,aaaa,ZZZZZZZZ")));
    EXPECT_TRUE(r->document()->isModified());
    EXPECT_FALSE(s->document()->isModified());
    EXPECT_TRUE(s->document()->compareDoc);
    EXPECT_EQ(layout(r), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(layout(s), (std::vector<int>{1, 2, 3, 4, 5, 0, 6, 7, 8}));

    // A spacer line of this side: the partner's line is taken over.
    cursorTo(s, 6);
    EXPECT_TRUE(enabled(s, ID_COMPARE_MERGE_FROM_OTHER));
    s->onCommand(ID_COMPARE_MERGE_FROM_OTHER);
    EXPECT_EQ(text(s), QString::fromLatin1(linesOf("12345,12345,abc,ddddd,xyz,----,ZZZZ,bbb,ZZZZZZZZ")));
    // A changed line; then the texts are equal.
    cursorTo(s, 8);
    s->onCommand(ID_COMPARE_MERGE_FROM_OTHER);
    EXPECT_EQ(text(s), text(r));
    EXPECT_EQ(marks(s), std::vector<int>(9, 0));
    EXPECT_EQ(layout(s), layout(r));

    // Deleting: the partner lacks the block, so this side's lines go; with
    // "editAtDiff" clear the comparison then ends.
    CDocManager::instance()->closeAll(false);
    openPair(s, r);
    gs()->enums[GE::editAtDiff] = 0;
    cursorTo(s, 3);
    s->onCommand(ID_COMPARE_MERGE_FROM_OTHER);
    EXPECT_EQ(text(s), QString::fromLatin1(linesOf("12345,12345,xyz,ZZZZ,bbb,ZZZZZZZZ")));
    EXPECT_FALSE(s->document()->compareDoc);
}

TEST_F(CompareTest, MakeEqualOverALineSelectionIsOneUndoStep)
{
    CViewPane *s = nullptr, *r = nullptr;
    openPair(s, r);
    const QString before = text(r);
    s->textView()->viewCore().selectLines(1, 9, true);
    EXPECT_TRUE(enabled(s, ID_COMPARE_MERGE_TO_OTHER));
    s->onCommand(ID_COMPARE_MERGE_TO_OTHER);
    EXPECT_EQ(text(r), text(s));
    EXPECT_EQ(s->textView()->viewCore().selectionKind, SelectionNone);
    CEditOps ops(r->viHost(), &r->textView()->viewCore());
    ops.undo();
    EXPECT_EQ(text(r), before);
}

TEST_F(CompareTest, CharacterCompareOfTheBlockAtTheCursor)
{
    CViewPane *s = nullptr, *r = nullptr;
    openPair(s, r);
    cursorTo(s, 3);
    EXPECT_FALSE(enabled(s, ID_COMPARE_CHARS));  // mark 2: nothing to compare with
    cursorTo(s, 8);
    EXPECT_TRUE(enabled(s, ID_COMPARE_CHARS));
    output.clear();
    s->onCommand(ID_COMPARE_CHARS);
    // The partner's block first.
    EXPECT_EQ(output,
              QStringLiteral("\r\n< aaaa   \\n\r\n>     bbb\\n\r\n  ^^^^^^^  \r\n"
                             "\r\n1 個の不一致個所があります。\r\n"));

    // Escape stops the listing.
    setKeyDownPeeker([](int key) { return key == VK_ESCAPE_KEY; });
    output.clear();
    s->onCommand(ID_COMPARE_CHARS);
    EXPECT_EQ(output, QStringLiteral("\r\n\r\n処理を中断しました。\r\n"));
}

TEST_F(CompareTest, ClipboardAgainstTheSelection)
{
    CViewPane *a = open("a.txt", "one\ntwo\nthree\nfour\n");
    CZnView *v = a->textView();
    EXPECT_FALSE(enabled(a, ID_COMPARE_CLIPBOARD_LINES));
    EXPECT_FALSE(enabled(a, ID_COMPARE_CLIPBOARD_CHARS));
    // Lines 2 to 3, the end inside line 3.
    v->viewCore().selectRange(SLayoutPos(2, 0), SLayoutPos(3, 2), true, false);
    EXPECT_TRUE(enabled(a, ID_COMPARE_CLIPBOARD_LINES));
    EXPECT_TRUE(enabled(a, ID_COMPARE_CLIPBOARD_CHARS));
    output.clear();
    EXPECT_TRUE(compareClipboardLines(a, QStringLiteral("two\nTHREE\n")));
    EXPECT_EQ(output, QStringLiteral("2c3\r\n< THREE\n---\r\n> three\n\r\n1 個の不一致個所があります。\r\n"));
    output.clear();
    EXPECT_TRUE(compareClipboardLines(a, QStringLiteral("two\nthree\n")));
    EXPECT_EQ(output, QStringLiteral("不一致個所はありません。\r\n"));
    // Characters: the clipboard against the selected text "two\nth".
    output.clear();
    EXPECT_TRUE(compareClipboardChars(a, QStringLiteral("two\nTh")));
    EXPECT_EQ(output,
              QStringLiteral("\r\n< two\\nT h\r\n> two\\n th\r\n       ^^ \r\n"
                             "\r\n1 個の不一致個所があります。\r\n"));
    // An empty clipboard writes nothing.
    output.clear();
    EXPECT_FALSE(compareClipboardChars(a, QString()));
    EXPECT_TRUE(output.isEmpty());
}

TEST_F(CompareTest, EscapeStopsTheComparisonListing)
{
    CViewPane *s = open("s.txt", "a\nb\n");
    CViewPane *r = open("r.txt", "a\nc\n");
    setKeyDownPeeker([](int key) { return key == VK_ESCAPE_KEY; });
    QString message;
    EXPECT_TRUE(compareWithDocument(s, r->document(), true, &message));
    EXPECT_EQ(message, QStringLiteral("処理を中断しました。"));
    EXPECT_TRUE(output.endsWith(QStringLiteral("\r\n処理を中断しました。\r\n")));
    // The documents are compared all the same.
    EXPECT_EQ(marks(s), (std::vector<int>{0, 1}));
}

TEST_F(CompareTest, TheDialogStoresItsSettingsAndCompares)
{
    CViewPane *a = open("a.txt", "x\nY\n");
    const QString b = writeTestAppFile("b.txt", "x\ny\n");
    lastCompareTarget() = SCompareTarget{QString(), QStringLiteral("b.txt")};
    withDialog<CDiffDlg>([a] { a->onCommand(ID_COMPARE); },
                         [&](CDiffDlg &d) {
                             auto *target = qobject_cast<QLineEdit *>(d.control(CDiffDlg::IdTarget));
                             auto *current = qobject_cast<QLineEdit *>(d.control(CDiffDlg::IdCurrent));
                             ASSERT_TRUE(target && current);
                             EXPECT_EQ(target->text(), QStringLiteral("b.txt"));
                             EXPECT_EQ(current->text(), a->document()->pathName());
                             target->setText(b);
                             qobject_cast<QCheckBox *>(d.control(CDiffDlg::IdIgnoreCase))->setChecked(true);
                             qobject_cast<QCheckBox *>(d.control(CDiffDlg::IdOutput))->setChecked(false);
                             qobject_cast<QAbstractButton *>(d.control(CDiffDlg::IdEditClear))->click();
                             qobject_cast<QPushButton *>(d.control(1))->click();
                         });
    EXPECT_TRUE(gs()->bools[GB::diffIgnoreCase]);
    EXPECT_FALSE(gs()->bools[GB::diffOutput]);
    EXPECT_EQ(gs()->enums[GE::editAtDiff], 0);
    ASSERT_TRUE(a->document()->compareDoc);
    // Case ignored: no differences; no listing.
    EXPECT_EQ(marks(a), (std::vector<int>{0, 0}));
    EXPECT_TRUE(output.isEmpty());
    EXPECT_EQ(lastCompareTarget().path, b);

    // Cancel changes nothing.
    gs()->bools[GB::diffIgnoreCase] = false;
    withDialog<CDiffDlg>(
        [a] { a->onCommand(ID_COMPARE); },
        [](CDiffDlg &d) { qobject_cast<QCheckBox *>(d.control(CDiffDlg::IdIgnoreCase))->setChecked(true); });
    EXPECT_FALSE(gs()->bools[GB::diffIgnoreCase]);
}

}  // namespace

namespace {

// A click in the overview pane brings the clicked line to the middle of
// the view; the top line stays between 0 and the largest one less one.
TEST_F(CompareTest, OverviewClickScrollsTheView)
{
    QByteArray text;
    for (int i = 1; i <= 2000; ++i)
        text += "line " + QByteArray::number(i) + '\n';
    CViewPane *a = open("long.txt", text);
    CViewPane *b = open("long2.txt", text + "tail\n");
    ASSERT_TRUE(compareWithDocument(a, b->document(), false));
    a = static_cast<CViewPane *>(partnerPane(b));
    CChildFrame *f = nullptr;
    for (QWidget *w = a; w && !f; w = w->parentWidget())
        f = qobject_cast<CChildFrame *>(w);
    ASSERT_TRUE(f && f->overviewShown());
    COverviewPane *pane = f->overviewPane();
    CViewCore &core = f->activeView()->textView()->viewCore();
    const int visible = core.visibleLines;
    ASSERT_GT(visible, 1);
    const double s = double(f->activeView()->textView()->lineMgr()->lineCount()) / (pane->height() - 8);
    ASSERT_GT(s, 1.0);
    const int y = pane->height() / 2;
    QTest::mouseClick(pane, Qt::LeftButton, {}, QPoint(10, y));
    EXPECT_EQ(core.topLine(), int((y - 4) * s) - visible / 2);
    // Dragging on follows the mouse; the ends are clamped.
    QTest::mousePress(pane, Qt::LeftButton, {}, QPoint(10, 0));
    EXPECT_EQ(core.topLine(), 0);
    QMouseEvent move(QEvent::MouseMove,
                     QPointF(10, pane->height() + 50),
                     pane->mapToGlobal(QPointF(10, 0)),
                     Qt::NoButton,
                     Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(pane, &move);
    EXPECT_EQ(core.topLine(), core.maxTopLine() - 1);
    QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(10, 0));
    // The partner view follows the scroll.
    EXPECT_EQ(partnerPane(f->activeView())->textView()->viewCore().topLine(), core.topLine());
}

// A comparison started in a table view measures the partner's table blocks
// afresh, with the partner's own separator.
TEST_F(CompareTest, TableViewMeasuresThePartnersBlocks)
{
    CViewPane *a = open("t1.txt", "a,b,c\nd,x\n");
    CViewPane *b = open("t2.dat", "a,bb,c\ndddd,y\n");
    ASSERT_TRUE(a && b);
    CTypeSettings *ts = a->textView()->getTypeSettings();
    ASSERT_TRUE(ts);
    ASSERT_NE(ts, b->textView()->getTypeSettings());  // the partner shows no table
    const bool was = ts->bools[TB::ViewCSVMode];
    ts->bools[TB::ViewCSVMode] = false;
    CEditEngine *theirs = b->document()->engine();
    theirs->dropCsvBlocks();
    ASSERT_TRUE(compareWithDocument(a, b->document(), false));
    EXPECT_TRUE(theirs->csvBlocks().empty());
    endCompare(partnerPane(b));
    ts->bools[TB::ViewCSVMode] = true;
    ASSERT_TRUE(compareWithDocument(a, b->document(), false));
    ts->bools[TB::ViewCSVMode] = was;
    EXPECT_TRUE(theirs->csvBlocksValid());
    ASSERT_EQ(theirs->csvBlocks().size(), size_t(1));
    EXPECT_EQ(theirs->csvBlocks()[0].widths, (std::vector<int>{4, 2, 1}));
}

// Without a comparison the overview column pictures the active view: its
// overview image, or only the background above "olimgMaxLine" lines.
TEST_F(CompareTest, OverviewPicturesTheActiveViewWithoutAComparison)
{
    CViewPane *a = open("ov.txt", linesOf("alpha,,        beta"));
    ASSERT_TRUE(a);
    CChildFrame *f = nullptr;
    for (QWidget *w = a; w && !f; w = w->parentWidget())
        f = qobject_cast<CChildFrame *>(w);
    ASSERT_TRUE(f);
    f->showOverviewColumn();
    const CTypeSettings *ts = a->textView()->getTypeSettings();
    ASSERT_TRUE(ts);
    const QRgb text = colorFromRef(uint32_t(ts->ints[TI::olimgTextColor])).rgb();
    const QRgb bg = colorFromRef(uint32_t(ts->ints[TI::olimgBgColor])).rgb();
    ASSERT_NE(text, bg);
    QImage shot = f->overviewPane()->grab().toImage();
    EXPECT_EQ(shot.pixel(7, 4), text);      // "alpha": columns 1 to 6
    EXPECT_EQ(shot.pixel(7 + 2, 6), text);  // "        beta" from column 9
    EXPECT_EQ(shot.pixel(7, 6), bg);
    // An edit shows at the next paint.
    CEditEngine *e = a->document()->engine();
    STextPos at(2, 0);
    e->insertAndUpdate(at, QStringLiteral("                x"), false);
    shot = f->overviewPane()->grab().toImage();
    EXPECT_EQ(shot.pixel(7 + 4, 5), text);
    const int maxLines = gs()->ints[GI::olimgMaxLine];
    gs()->ints[GI::olimgMaxLine] = 2;
    a->invalidateOverviewImage();
    shot = f->overviewPane()->grab().toImage();
    gs()->ints[GI::olimgMaxLine] = maxLines;
    EXPECT_EQ(shot.pixel(7, 4), bg);
    EXPECT_EQ(shot.pixel(7 + 2, 6), bg);
}

// The fold or bracket pair the first view marks at its caret is a black
// line at x 4 of the overview column, from the first line's row to the last
// one's; a paint that changes the range tells the column.
TEST_F(CompareTest, OverviewShowsTheMarkedLineRange)
{
    CViewPane *a = open("range.txt", linesOf("int f(),{,    a;,    b;,},tail"));
    ASSERT_TRUE(a);
    CChildFrame *f = nullptr;
    for (QWidget *w = a; w && !f; w = w->parentWidget())
        f = qobject_cast<CChildFrame *>(w);
    ASSERT_TRUE(f);
    f->showOverviewColumn();
    CZnView *v = a->textView();
    v->setActiveView(true);
    QSignalSpy changed(v, &CZnView::overviewMarkChanged);
    struct SCase {
        int line, offset;
        int first, last;  // the range reported, 0 for none
    };
    const SCase cases[] = {{2, 0, 2, 5}, {3, 5, 0, 0}, {5, 0, 2, 5}, {6, 0, 0, 0}};
    int signals = 0;
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.line);
        v->viewCore().setCursorPos(SLayoutPos(c.line, c.offset));
        int wasFirst = 0, wasLast = 0;
        v->overviewMarkedRange(wasFirst, wasLast);
        v->renderImage();
        int first = -1, last = -1;
        EXPECT_EQ(v->overviewMarkedRange(first, last), c.first > 0);
        EXPECT_EQ(std::make_pair(first, last), std::make_pair(c.first, c.last));
        if (std::make_pair(wasFirst, wasLast) != std::make_pair(first, last))
            ++signals;
        EXPECT_EQ(changed.count(), signals);
        const QImage shot = f->overviewPane()->grab().toImage();
        for (int line = 1; line <= 7; ++line) {
            const bool inRange = line >= c.first && line <= c.last;
            EXPECT_EQ(shot.pixel(4, line + 3) == qRgb(0, 0, 0), inRange) << line;
        }
    }
    v->setActiveView(false);
}

}  // namespace

namespace {

// "?=D" from another process compares the last two documents it names;
// with one document nothing is compared.
TEST_F(CompareTest, HandoverComparesTheLastTwoDocuments)
{
    const QString a = writeTestAppFile("h1.txt", "x\ny\n");
    const QString b = writeTestAppFile("h2.txt", "x\nz\n");
    gs()->bools[GB::diffOutput] = false;
    mgr().receiveHandover(parseHandoverTokens(encodeHandoverTokens({"?=D", "f=" + a})));
    CZnDoc *da = mgr().findOpenDocument(a);
    ASSERT_TRUE(da);
    EXPECT_FALSE(da->compareDoc);
    mgr().receiveHandover(parseHandoverTokens(encodeHandoverTokens({"?=D", "f=" + a, "f=" + b})));
    CZnDoc *db = mgr().findOpenDocument(b);
    ASSERT_TRUE(db);
    EXPECT_EQ(da->compareDoc, db);
    EXPECT_EQ(da->engine()->getLineDiffMark(2), 1);
    EXPECT_TRUE(output.isEmpty());  // "diffOutput" off
}

}  // namespace

namespace {

// "-diff a b" at start-up and "?=D" from another process: a, named first,
// sits on the left whatever side the source takes; a document opened while
// the two are compared opens maximised, as documents did before.
TEST_F(CompareTest, NamedPairPutsTheFirstOnTheLeftAndLaterDocumentsOpenMaximised)
{
    gs()->bools[GB::diffOutput] = false;
    gs()->bools[GB::maximizeChFrame] = true;
    const struct {
        const char *how;
        int position;
    } cases[] = {
        {"start-up", 2},
        {"start-up", 1},
        {"hand-over", 2},
        {"hand-over", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.position));
        gs()->enums[GE::diffViewPosition] = c.position;
        // A maximised document before the comparison.
        ASSERT_TRUE(open("before.txt", "x\n"));
        const QString a = writeTestAppFile("pa.txt", "x\ny\n");
        const QString b = writeTestAppFile("pb.txt", "x\nz\n");
        if (std::string(c.how) == "start-up") {
            CZCommandLineInfo info;
            info.shellCommand = EShellCommand::FileOpen;
            info.optionFlags |= ZnOpt::Diff;
            info.files = {a, b};
            SCommandLineEnv env;
            env.currentDir = testAppDir()->path();
            ASSERT_TRUE(mgr().openCommandLineFiles(info, env));
        } else {
            mgr().receiveHandover(parseHandoverTokens(encodeHandoverTokens({"?=D", "f=" + a, "f=" + b})));
        }
        QTest::qWait(20);
        CZnDoc *da = mgr().findOpenDocument(a), *db = mgr().findOpenDocument(b);
        ASSERT_TRUE(da && db);
        ASSERT_TRUE(da->compareDoc == db || db->compareDoc == da);
        QWidget *fa = mgr().framesOf(da).front()->parentWidget();
        QWidget *fb = mgr().framesOf(db).front()->parentWidget();
        EXPECT_LT(fa->geometry().left(), fb->geometry().left());
        EXPECT_EQ(fa->geometry().top(), fb->geometry().top());
        CViewPane *later = open("later.txt", "x\n");
        ASSERT_TRUE(later);
        QApplication::processEvents();
        auto *sub = qobject_cast<QMdiSubWindow *>(mgr().framesOf(later->document()).front()->parentWidget());
        ASSERT_TRUE(sub);
        EXPECT_TRUE(sub->isMaximized());
        mgr().closeAll(false);
        QApplication::processEvents();
    }
}

}  // namespace
