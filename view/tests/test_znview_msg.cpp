// The text window's private messages as a script thread sends them: each
// request waits for the answer made on the user-interface thread, and a
// request to a view that was closed answers 0.

#include "test_znview_support.h"

#include "view/viewlinemgr.h"
#include "view/viewedits.h"
#include "engine/uithreadcall.h"

#include <QEventLoop>

#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

using namespace znviewtest;

namespace {

// Runs the work on a worker thread while this thread serves the requests.
// The worker tells its end through postTo and is joined, so that what it
// wrote is seen here in a way thread checkers follow.
void fromWorker(const std::function<void()> &work)
{
    // The loop is declared before the thread and outlives it, because the worker's last act names
    // it and the join comes before it goes out of scope.
    QEventLoop loop;
    std::thread t([&] {
        work();
        postTo(&loop, [&loop] { loop.quit(); });
    });
    // Each send in the worker blocks until this thread has answered, so joining without running
    // the loop first would leave both threads waiting on each other.
    loop.exec();
    t.join();
}

// The edits a window makes through the layer above (its insertion
// converts LF to the document's newline).
struct SEdits : IViewEditOps {
    // Not owned, and dereferenced by insertText without a null check, so it has to be set before
    // the first insertion arrives.
    CZnView *view = nullptr;
    // Depth of open undo groups: back at 0 once every begin has had its end.
    int groups = 0;
    bool isEditable() const override { return true; }
    void beginUndoGroup() override { ++groups; }
    void endUndoGroup() override { --groups; }
    bool deleteRange(const SLayoutPos &, const SLayoutPos &) override { return false; }
    void insertText(const QString &text) override
    {
        // The text is expected with bare LF. With a CR LF document "a\nb" goes in as "a\r\nb".
        QString t = text;
        t.replace(QStringLiteral("\n"), view->getEditEngine()->newlineString());
        view->viewCore().insertAtCursor(t);
    }
    void pasteBoxLines(int, int, const QStringList &) override {}
    void blankBoxRegion(int, int, int, int) override {}
};

}  // namespace

TEST(ZnViewMessages, AnswersFromAWorkerThread)
{
    SViewFixture f(QStringLiteral("one\r\ntwo words\r\nthree\r\n"), QStringLiteral("TEXT"), QSize(400, 300));
    SEdits edits;
    edits.view = f.view.get();
    f.view->setEditOps(&edits);
    // The worker addresses the view by this number alone and never touches the view object.
    const int id = f.view->viewId();
    // Written by the worker and read here only after the join, so plain fields are enough. The
    // "unchanged" texts tell a request that wrote nothing apart from one that wrote an empty
    // string.
    struct SAnswers {
        qintptr lines = 0, logical = 0, layout = 0, beyond = 0, column = 0, offset = 0;
        qintptr lineAfterSet = 0, offsetAfterSet = 0, lineAfterBigSet = 0, offsetAfterBigSet = 0;
        qintptr selected = 0, rangeKind = 0, textOfLine0 = 0, layouted = 0, box = 0;
        int range[4] = {0, 0, 0, 0};
        QString line2 = QStringLiteral("unchanged"), line0 = QStringLiteral("unchanged"), selection;
        qintptr typeCopied = 0;
        QString typeName;
        bool typeIsCopy = false;
    } a;
    const CTypeSettings *live = f.ts.get();
    fromWorker([&] {
        a.lines = CZnView::sendViewMessage(id, EViewMsg::LineCount);
        a.logical = CZnView::sendViewMessage(id, EViewMsg::LayoutToLogical, 2);
        a.layout = CZnView::sendViewMessage(id, EViewMsg::LogicalToLayout, 3);
        a.beyond = CZnView::sendViewMessage(id, EViewMsg::LayoutToLogical, 99);
        CZnView::sendViewMessage(id, EViewMsg::LineText, SViewParams::intoText(&a.line2, 2));
        a.textOfLine0 = CZnView::sendViewMessage(id, EViewMsg::LineText, SViewParams::intoText(&a.line0, 0));
        // Offsets count from 0 and columns from 1: in "two words" the "w" has offset 4 and column
        // 5, and the next request goes the opposite way.
        a.column = CZnView::sendViewMessage(id, EViewMsg::OffsetToColumn, 2, 4);
        a.offset = CZnView::sendViewMessage(id, EViewMsg::ColumnToOffset, 2, 5);
        // Past the end: the last line; past the line's end: its end.
        CZnView::sendViewMessage(id, EViewMsg::SetCursor, 2, 3);
        a.lineAfterSet = CZnView::sendViewMessage(id, EViewMsg::CursorLine);
        a.offsetAfterSet = CZnView::sendViewMessage(id, EViewMsg::CursorOffset);
        // "three" has five units, so offset 99 is cut to 5 while the line stays 3.
        CZnView::sendViewMessage(id, EViewMsg::SetCursor, 3, 99);
        a.lineAfterBigSet = CZnView::sendViewMessage(id, EViewMsg::CursorLine);
        a.offsetAfterBigSet = CZnView::sendViewMessage(id, EViewMsg::CursorOffset);
        // Without a selection the stored ends come back with result 1.
        a.selected = CZnView::sendViewMessage(id, EViewMsg::IsSelected);
        a.rangeKind = CZnView::sendViewMessage(id, EViewMsg::SelectedRange, SViewParams::intoRange(a.range));
        a.layouted = CZnView::sendViewMessage(id, EViewMsg::IsLayouted);
        a.box = CZnView::sendViewMessage(id, EViewMsg::IsBoxSelected);
        std::unique_ptr<CTypeSettings> copy;
        a.typeCopied = CZnView::sendViewMessage(id, EViewMsg::TypeSettings, SViewParams::intoSettings(&copy));
        // If nothing was handed over, the name stays empty and the checks below fail instead of a
        // null pointer being read.
        if (copy) {
            a.typeName = copy->name;
            // The copy dies with this lambda, so the comparison with the live settings, by address
            // only, is made here and just its result is kept.
            a.typeIsCopy = copy.get() != live;
        }
    });
    EXPECT_EQ(a.lines, 3);
    EXPECT_EQ(a.logical, 2);
    EXPECT_EQ(a.layout, 3);
    EXPECT_EQ(a.beyond, 4);
    EXPECT_EQ(a.line2.toStdString(), "two words");
    EXPECT_EQ(a.textOfLine0, 0);
    EXPECT_EQ(a.line0.toStdString(), "unchanged");
    EXPECT_EQ(a.column, 5);
    EXPECT_EQ(a.offset, 4);
    EXPECT_EQ(a.lineAfterSet, 2);
    EXPECT_EQ(a.offsetAfterSet, 3);
    EXPECT_EQ(a.lineAfterBigSet, 3);
    EXPECT_EQ(a.offsetAfterBigSet, 5);
    EXPECT_EQ(a.selected, 0);
    EXPECT_EQ(a.rangeKind, 1);
    EXPECT_EQ(a.range[0], 1);
    EXPECT_EQ(a.range[1], 0);
    EXPECT_EQ(a.layouted, 0);
    EXPECT_EQ(a.box, 0);
    EXPECT_EQ(a.typeCopied, 1);
    EXPECT_EQ(a.typeName.toStdString(), "TEXT");
    EXPECT_TRUE(a.typeIsCopy);
}

TEST(ZnViewMessages, EditsAndSelectionFromAWorkerThread)
{
    SViewFixture f(QStringLiteral("one\r\ntwo\r\n"), QStringLiteral("TEXT"), QSize(400, 300));
    f.engine->setNewlineCode(0);  // CR LF
    SEdits edits;
    edits.view = f.view.get();
    f.view->setEditOps(&edits);
    const int id = f.view->viewId();
    QString selected;
    // Starting at -1 keeps an assignment that never ran from passing as the balanced depth 0.
    qintptr isSelected = 0, undoDepth = -1;
    fromWorker([&] {
        // Offset 3 is the end of "one", so the insertion splits that line: "onea", "b", and then
        // the old second line "two".
        CZnView::sendViewMessage(id, EViewMsg::SetCursor, 1, 3);
        CZnView::sendViewMessage(id, EViewMsg::BeginUndo);
        const char16_t text[] = u"a\nb";
        CZnView::sendViewMessage(id, EViewMsg::InsertText, SViewParams::withText(QString::fromUtf16(text)));
        CZnView::sendViewMessage(id, EViewMsg::EndUndo);
        // Read on the worker without a lock: the counter changes only while a request is being
        // served, and EndUndo has already been answered.
        undoDepth = edits.groups;
        CZnView::sendViewMessage(id, EViewMsg::SelectAll);
        isSelected = CZnView::sendViewMessage(id, EViewMsg::IsSelected);
        CZnView::sendViewMessage(id, EViewMsg::SelectedText, SViewParams::intoText(&selected));
        CZnView::sendViewMessage(id, EViewMsg::CancelSelection);
        CZnView::sendViewMessage(id, EViewMsg::SetCursor, 1, 0);
        CZnView::sendViewMessage(id, EViewMsg::CursorDown, 2);
    });
    // LF becomes the document's CR LF.
    EXPECT_EQ(f.text().toStdString(), "onea\r\nb\r\ntwo\r\n");
    EXPECT_EQ(undoDepth, 0);
    EXPECT_EQ(isSelected, 1);
    EXPECT_EQ(selected.toStdString(), "onea\r\nb\r\ntwo\r\n");
    EXPECT_EQ(f.view->viewCore().selectionKind, SelectionNone);
    EXPECT_EQ(f.view->viewCore().getCursorPos().line, 3);
}

TEST(ZnViewMessages, AClosedViewAnswersZero)
{
    // Held by pointer so that the view can be destroyed in the middle of the test while its number
    // lives on.
    auto f = std::make_unique<SViewFixture>(QStringLiteral("a\nb\n"), QStringLiteral("TEXT"), QSize(400, 300));
    const int id = f->view->viewId();
    // Sent from the user-interface thread itself with no loop running, so it has to be answered
    // directly; waiting for a posted event would never end.
    EXPECT_EQ(CZnView::sendViewMessage(id, EViewMsg::LineCount), 2);
    f.reset();
    // Starts at -1, so the 0 checked below must have come from the request.
    std::atomic<qintptr> answer{-1};
    QString untouched = QStringLiteral("kept");
    fromWorker([&] {
        answer = CZnView::sendViewMessage(id, EViewMsg::LineCount);
        CZnView::sendViewMessage(id, EViewMsg::LineText, SViewParams::intoText(&untouched, 1));
    });
    EXPECT_EQ(answer.load(), 0);
    EXPECT_EQ(untouched.toStdString(), "kept");
    EXPECT_EQ(CZnView::viewById(id), nullptr);
    // Posted messages to it are dropped.
    CZnView::postViewMessage(id, EViewMsg::SelectAll);
    // Gives a wrongly queued message its chance to run against the destroyed view; the test passes
    // by getting through this.
    QCoreApplication::processEvents();
}

TEST(ZnViewMessages, OtherMessagesGoToTheLayerAbove)
{
    SViewFixture f(QStringLiteral("a\n"), QStringLiteral("TEXT"), QSize(400, 300));
    std::vector<std::pair<EViewMsg, qintptr>> seen;
    SFakeFrameHost host;
    // The value 7 is passed back through the waiting send, which shows that the host's answer, not
    // a default, reaches the worker.
    host.message = [&](EViewMsg m, const SViewParams &p) -> qint64 {
        seen.emplace_back(m, p.w);
        return 7;
    };
    f.view->setFrameHost(&host);
    qintptr result = 0;
    fromWorker([&] { result = f.view->sendViewMessage(EViewMsg::ConvertSelection, 4); });
    // A post returns before delivery, so the events must be processed before the host has seen it.
    // The send above had finished by then, which fixes the order of the two entries.
    f.view->postViewMessage(EViewMsg::Paste);
    QCoreApplication::processEvents();
    // Stops the test here if an entry is absent, since the checks below index both.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(seen[0].first, EViewMsg::ConvertSelection);
    EXPECT_EQ(seen[0].second, 4);
    EXPECT_EQ(seen[1].first, EViewMsg::Paste);
    EXPECT_EQ(viewMessageNumber(EViewMsg::TypeSettings), 0x8053);
    EXPECT_EQ(viewMessageNumber(EViewMsg::MemberWarning), 0x8071);
}
