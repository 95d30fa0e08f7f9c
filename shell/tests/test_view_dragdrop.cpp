// Drag and drop in text views of the running application: text moved down
// and to its own end, a drop into itself refused, boxes refused left of
// column 1 and on their origin, moved boxes leaving blanks, Ctrl copying,
// a move between two panes of one document, a target that refuses edits,
// and files dropped on a view. Drags are synthetic: the drag of the source
// view hands its data straight to the target's drop steps.

#include "engine/dragformats.h"
#include "engine/editengine.h"
#include "settings/cmdids_drop.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "document/zndoc.h"
#include "document/docui.h"
#include "view/ui/znview.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace {

CZnApp *app()
{
    return testApp("shell_test_view_dragdrop", 900, 600);
}

std::string s(const QString &q)
{
    return q.toStdString();
}

QPoint cell(const CZnView &v, int line, int column)
{
    return QPoint(v.columnToX(column) + v.charWidth() / 2, v.lineToY(line) + v.lineHeight() / 2);
}

// The boundary before a display column.
QPoint boundary(const CZnView &v, int line, int column)
{
    return QPoint(v.columnToX(column) + 1, v.lineToY(line) + v.lineHeight() / 2);
}

class DragDropTest : public ::testing::Test {
protected:
    CZnView *open(const QByteArray &text)
    {
        app();
        const QString path = writeTestAppFile(QStringLiteral("d%1.txt").arg(++serial), text);
        CZnDoc *doc = CDocManager::instance()->openPath(path);
        EXPECT_NE(doc, nullptr);
        if (!doc)
            return nullptr;
        docs.push_back(doc);
        CChildFrame *f = CDocManager::instance()->framesOf(doc).front();
        CZnView *v = f->activeView()->textView();
        v->setFocus();
        QApplication::processEvents();
        return v;
    }
    // The next drag out of a view lands on the target at the point, with
    // the modifiers; answers what the target chose.
    void dropNextDragOn(CZnView *target, QPoint point, Qt::KeyboardModifiers mods = {})
    {
        CZnView::setDragRunner([this, target, point, mods](CZnView *, QMimeData *data, Qt::DropActions allowed) {
            std::unique_ptr<QMimeData> owned(data);
            lastFormats = data->formats();
            Qt::DropAction a = target->OnDragEnter(data, mods, Qt::LeftButton, point);
            if (a != Qt::IgnoreAction)
                a = target->OnDragOver(data, mods, point);
            if (a == Qt::IgnoreAction || !(allowed & a)) {
                target->OnDragLeave();
                return Qt::IgnoreAction;
            }
            bool sourceDeletes = true;
            if (!target->OnDrop(data, a, point, &sourceDeletes))
                return Qt::IgnoreAction;
            return a == Qt::MoveAction && !sourceDeletes ? Qt::CopyAction : a;
        });
    }
    // Presses at a point inside the source's selection and drags away.
    static void dragFrom(CZnView *source, QPoint press)
    {
        QTest::mousePress(source->viewport(), Qt::LeftButton, {}, press);
        QTest::mouseMove(source->viewport(), press + QPoint(40, 40));
        QTest::mouseRelease(source->viewport(), Qt::LeftButton, {}, press + QPoint(40, 40));
    }
    static QString textOf(CZnView *v) { return v->getEditEngine()->text(); }
    static void undoAll(CZnView *v, const QString &before)
    {
        v->viewCore().undo();
        EXPECT_EQ(s(textOf(v)), s(before));
    }
    void TearDown() override
    {
        CZnView::setDragRunner(nullptr);
        for (CZnDoc *d : docs)
            d->setModifiedFlag(false);
        app()->mainFrame()->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
    }
    static inline int serial = 0;
    std::vector<CZnDoc *> docs;
    QStringList lastFormats;
};

}  // namespace

TEST_F(DragDropTest, TextMovedDownAndToItsOwnEnd)
{
    CZnView *v = open("aaa\nbbb\nc12\nddd\n");
    ASSERT_NE(v, nullptr);
    const QString before = textOf(v);
    CViewCore &c = v->viewCore();
    // "aaa\nb" dropped at the start of line 4: the drop point moves up.
    c.selectRange(SLayoutPos(1, 0), SLayoutPos(2, 1), true, false);
    dropNextDragOn(v, boundary(*v, 4, 1));
    dragFrom(v, cell(*v, 1, 2));
    EXPECT_TRUE(lastFormats.contains(QStringLiteral("text/plain")));
    EXPECT_EQ(s(textOf(v)), "bb\nc12\naaa\nbddd\n");
    QString sel;
    c.getSelectedText(sel);
    EXPECT_EQ(s(sel), "aaa\nb");
    EXPECT_TRUE(v->droppedHere());
    undoAll(v, before);

    // Dropped right at its own end: the text stays, selected.
    c.selectRange(SLayoutPos(2, 0), SLayoutPos(2, 2), true, false);
    dropNextDragOn(v, boundary(*v, 2, 3));
    dragFrom(v, cell(*v, 2, 1));
    EXPECT_EQ(s(textOf(v)), s(before));
    c.getSelectedText(sel);
    EXPECT_EQ(s(sel), "bb");

    // On the same line, further right: the drop point moves left.
    c.selectRange(SLayoutPos(3, 0), SLayoutPos(3, 1), true, false);
    dropNextDragOn(v, boundary(*v, 3, 4));
    dragFrom(v, cell(*v, 3, 1));
    EXPECT_EQ(s(textOf(v)), "aaa\nbbb\n12c\nddd\n");
    undoAll(v, before);
}

TEST_F(DragDropTest, DropIntoItselfIsRefusedAndTheClickPlacesTheCaret)
{
    CZnView *v = open("alpha beta gamma\n");
    ASSERT_NE(v, nullptr);
    const QString before = textOf(v);
    CViewCore &c = v->viewCore();
    c.selectRange(SLayoutPos(1, 6), SLayoutPos(1, 10), true, false);
    dropNextDragOn(v, boundary(*v, 1, 9));
    dragFrom(v, cell(*v, 1, 7));
    EXPECT_EQ(s(textOf(v)), s(before));
    // Nothing dropped: the press was a click at its point.
    EXPECT_EQ(c.selectionKind, SelectionNone);
    EXPECT_EQ(c.getCursorPos(), SLayoutPos(1, 6));
}

TEST_F(DragDropTest, CtrlCopiesText)
{
    CZnView *v = open("one two\nthree\n");
    ASSERT_NE(v, nullptr);
    const QString before = textOf(v);
    v->viewCore().selectRange(SLayoutPos(1, 0), SLayoutPos(1, 3), true, false);
    dropNextDragOn(v, boundary(*v, 2, 6), Qt::ControlModifier);
    dragFrom(v, cell(*v, 1, 2));
    EXPECT_EQ(s(textOf(v)), "one two\nthreeone\n");
    undoAll(v, before);
}

TEST_F(DragDropTest, BoxesMoveLeavingBlanksCopyWithCtrlAndAreRefusedLeftOfColumnOne)
{
    CZnView *v = open("abcdef\nghijkl\nmnopqr\nstuvwx\n");
    ASSERT_NE(v, nullptr);
    const QString before = textOf(v);
    CViewCore &c = v->viewCore();
    const auto selectBox = [&c] {
        c.selectionKind = SelectionBox;
        c.boxAnchorLine = 1;
        c.boxAnchorColumn = 2;
        c.boxCornerLine = 2;
        c.boxCornerColumn = 3;
    };
    // Pressed on column 3 of line 1: the box's left edge is one column left of the pointer.
    selectBox();
    dropNextDragOn(v, cell(*v, 3, 6));
    dragFrom(v, cell(*v, 1, 3));
    EXPECT_TRUE(lastFormats.contains(QString::fromLatin1(kMimeBoxText)));
    EXPECT_FALSE(lastFormats.contains(QStringLiteral("text/plain")));
    EXPECT_EQ(s(textOf(v)), "a  def\ng  jkl\nmnopbcqr\nstuvhiwx\n");
    EXPECT_EQ(c.selectionKind, SelectionBox);
    EXPECT_EQ(c.boxAnchorLine, 3);
    EXPECT_EQ(c.boxAnchorColumn, 5);
    EXPECT_EQ(c.boxCornerLine, 4);
    EXPECT_EQ(c.boxCornerColumn, 6);
    undoAll(v, before);
    EXPECT_EQ(s(textOf(v)), s(before));

    // Ctrl copies: the source stays.
    selectBox();
    dropNextDragOn(v, cell(*v, 3, 6), Qt::ControlModifier);
    dragFrom(v, cell(*v, 1, 3));
    EXPECT_EQ(s(textOf(v)), "abcdef\nghijkl\nmnopbcqr\nstuvhiwx\n");
    undoAll(v, before);

    // The pointer on column 1: the box would start at column 0.
    selectBox();
    dropNextDragOn(v, cell(*v, 3, 1));
    dragFrom(v, cell(*v, 1, 3));
    EXPECT_EQ(s(textOf(v)), s(before));
    // On its own origin.
    selectBox();
    dropNextDragOn(v, cell(*v, 1, 3));
    dragFrom(v, cell(*v, 1, 3));
    EXPECT_EQ(s(textOf(v)), s(before));
    // The synthetic record itself: a header asking for a start left of column 1.
    QMimeData data;
    data.setData(QString::fromLatin1(kMimeBoxText),
                 encodeBoxDrag(SBoxDragHeader{2, 1, 3, 0}, QStringLiteral("zz\r\n")));
    EXPECT_EQ(v->OnDragEnter(&data, {}, Qt::LeftButton, cell(*v, 2, 2)), Qt::IgnoreAction);
    EXPECT_EQ(v->OnDragEnter(&data, {}, Qt::LeftButton, cell(*v, 2, 5)), Qt::MoveAction);
    EXPECT_TRUE(v->OnDrop(&data, Qt::CopyAction, cell(*v, 2, 5)));
    EXPECT_EQ(s(textOf(v)), "abcdef\ngzzhijkl\nmnopqr\nstuvwx\n");
    undoAll(v, before);
}

TEST_F(DragDropTest, MoveBetweenTwoPanesOfOneDocument)
{
    CZnView *v = open("first line\nsecond line\nthird line\nfourth line\n");
    ASSERT_NE(v, nullptr);
    const QString before = textOf(v);
    CChildFrame *f = CDocManager::instance()->framesOf(docs.back()).front();
    ASSERT_TRUE(f->splitRow());
    QApplication::processEvents();
    CZnView *top = f->viewAt(0, 0)->textView();
    CZnView *bottom = f->viewAt(1, 0)->textView();
    ASSERT_NE(top, bottom);
    ASSERT_EQ(top->getEditEngine(), bottom->getEditEngine());
    // "first " moved from the top pane to the start of line 3 in the bottom pane.
    top->viewCore().selectRange(SLayoutPos(1, 0), SLayoutPos(1, 6), true, false);
    dropNextDragOn(bottom, boundary(*bottom, 3, 1));
    dragFrom(top, cell(*top, 1, 2));
    EXPECT_EQ(s(textOf(v)), "line\nsecond line\nfirst third line\nfourth line\n");
    undoAll(v, before);
    // Upwards: "third" to the start of line 1.
    top->viewCore().selectRange(SLayoutPos(3, 0), SLayoutPos(3, 5), true, false);
    dropNextDragOn(bottom, boundary(*bottom, 1, 1));
    dragFrom(top, cell(*top, 3, 2));
    EXPECT_EQ(s(textOf(v)), "thirdfirst line\nsecond line\n line\nfourth line\n");
    undoAll(v, before);
    // Into the dragged range as the other pane shows it: refused.
    top->viewCore().selectRange(SLayoutPos(2, 0), SLayoutPos(2, 6), true, false);
    dropNextDragOn(bottom, boundary(*bottom, 2, 3));
    dragFrom(top, cell(*top, 2, 2));
    EXPECT_EQ(s(textOf(v)), s(before));
}

TEST_F(DragDropTest, TargetThatRefusesEditsTakesNothingAndTheSourceKeepsItsText)
{
    CZnView *source = open("keep me\n");
    CZnView *target = open("locked\n");
    ASSERT_TRUE(source && target);
    target->setReadOnly(true);
    const QString sourceBefore = textOf(source), targetBefore = textOf(target);
    source->viewCore().selectRange(SLayoutPos(1, 0), SLayoutPos(1, 4), true, false);
    QMimeData data;
    data.setText(QStringLiteral("x"));
    EXPECT_EQ(target->OnDragEnter(&data, {}, Qt::LeftButton, cell(*target, 1, 2)), Qt::IgnoreAction);
    EXPECT_EQ(target->OnDragOver(&data, {}, cell(*target, 1, 2)), Qt::IgnoreAction);
    EXPECT_FALSE(target->OnDrop(&data, Qt::MoveAction, cell(*target, 1, 2)));
    dropNextDragOn(target, boundary(*target, 1, 2));
    dragFrom(source, cell(*source, 1, 2));
    EXPECT_EQ(s(textOf(source)), s(sourceBefore));
    EXPECT_EQ(s(textOf(target)), s(targetBefore));
    target->setReadOnly(false);
}

TEST_F(DragDropTest, TextFromOutsideAndFilesDroppedOnAView)
{
    CZnView *v = open("abc\n");
    ASSERT_NE(v, nullptr);
    // Text from another program, with its own line ends.
    QMimeData text;
    text.setText(QStringLiteral("x\r\ny"));
    const QPoint at = boundary(*v, 1, 2);
    EXPECT_EQ(v->OnDragEnter(&text, {}, Qt::LeftButton, at), Qt::MoveAction);
    EXPECT_EQ(v->OnDragOver(&text, {}, at), Qt::MoveAction);
    EXPECT_TRUE(v->OnDrop(&text, Qt::MoveAction, at));
    EXPECT_EQ(s(textOf(v)), "ax\nybc\n");
    // A file: the caret follows, the right button is recorded (its drop
    // offers the file-drop menu), a left-button drop opens it.
    const QString path = writeTestAppFile(QStringLiteral("dropped.txt"), "dropped\n");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(path)});
    EXPECT_EQ(v->OnDragEnter(&files, {}, Qt::RightButton, at), Qt::CopyAction);
    EXPECT_TRUE(app()->mainFrame()->fileDropRightButton);
    EXPECT_EQ(v->OnDragEnter(&files, {}, Qt::LeftButton, at), Qt::CopyAction);
    EXPECT_FALSE(app()->mainFrame()->fileDropRightButton);
    EXPECT_TRUE(v->OnDrop(&files, Qt::CopyAction, at));
    CZnDoc *opened = CDocManager::instance()->findOpenDocument(path);
    ASSERT_NE(opened, nullptr);
    docs.push_back(opened);
}

// The dropped-files command inserts the files of the last drop at the caret,
// in the drop's order, as one undo step; a read-only document takes none.
TEST_F(DragDropTest, DroppedFilesAreInsertedAtTheCaret)
{
    CZnView *v = open("xy\n");
    ASSERT_NE(v, nullptr);
    const QString a = writeTestAppFile(QStringLiteral("ins-a.txt"), "A1\nA2\n");
    const QString b = writeTestAppFile(QStringLiteral("ins-b.txt"), "B\n");
    CMainFrame *frame = app()->mainFrame();
    frame->lastDroppedFiles = QStringList{a, b};
    v->viewCore().setCursorPos(SLayoutPos(1, 1));
    frame->dispatcher().dispatch(ID_INSERT_DROPPED_FILES);
    EXPECT_EQ(s(textOf(v)), "xA1\nA2\nB\ny\n");
    v->viewCore().undo();
    EXPECT_EQ(s(textOf(v)), "xy\n");
    v->viewCore().redo();
    EXPECT_EQ(s(textOf(v)), "xA1\nA2\nB\ny\n");
    v->viewCore().undo();
    // Nothing dropped, or a document that takes no edits: nothing changes.
    frame->lastDroppedFiles.clear();
    frame->dispatcher().dispatch(ID_INSERT_DROPPED_FILES);
    EXPECT_EQ(s(textOf(v)), "xy\n");
    frame->lastDroppedFiles = QStringList{a};
    v->setReadOnly(true);
    frame->dispatcher().dispatch(ID_INSERT_DROPPED_FILES);
    v->setReadOnly(false);
    EXPECT_EQ(s(textOf(v)), "xy\n");
    frame->lastDroppedFiles.clear();
}

// A link to a file that does not exist asks whether to make it: No opens
// nothing, Yes makes a new document of that path (not saved yet).
TEST_F(DragDropTest, MissingTagTargetIsMadeOnlyWhenTheUserSaysYes)
{
    class CAnswerUi : public IDocUi {
    public:
        EDocAnswer answer = EDocAnswer::No;
        QStringList questions;
        EDocAnswer ask(const QString &q) override
        {
            questions << q;
            return answer;
        }
        void message(const QString &) override {}
        SSaveDialogResult saveDialog(const SSaveDialogRequest &) override { return {}; }
    } ui;
    CZnView *v = open("see [[notes]]\n");
    ASSERT_NE(v, nullptr);
    IDocUi *previous = &docUi();
    setDocUi(&ui);
    const QString dir = QFileInfo(v->document()->filePath()).absolutePath();
    const QString target = dir + QStringLiteral("/notes-new.txt");
    QFile::remove(target);
    EXPECT_FALSE(v->openTagTarget(QStringLiteral("notes-new"), QString()));
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(s(ui.questions[0]), s(QStringLiteral("'%1' は存在しません。\r\n新規作成しますか？").arg(target)));
    EXPECT_EQ(CDocManager::instance()->findOpenDocument(target), nullptr);
    ui.answer = EDocAnswer::Yes;
    EXPECT_TRUE(v->openTagTarget(QStringLiteral("notes-new"), QString()));
    CZnDoc *made = CDocManager::instance()->findOpenDocument(target);
    ASSERT_NE(made, nullptr);
    docs.push_back(made);
    EXPECT_EQ(made->pathName(), target);
    EXPECT_FALSE(QFile::exists(target));
    made->setModifiedFlag(false);
    setDocUi(previous);
}
