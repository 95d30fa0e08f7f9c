// Files dropped on a text view: a left-button drop opens them; after a
// right-button drag the file-drop menu offers what to do with them.
#include "engine/editengine.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "document/zndoc.h"
#include "view/ui/znview.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

CZnApp *app()
{
    return testApp("shell_test_filedropmenu", 900, 600);
}

// The file is closed when f goes out of scope, so the bytes are on disk by the time the caller has
// the path. EXPECT is used because ASSERT cannot stand in a function that returns a value.
QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = testAppDir()->filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Takes the first frame of the document. Returns null when there is no frame or no active view in
// it, so callers check the result before use.
CZnView *viewOf(CZnDoc *doc)
{
    const std::vector<CChildFrame *> frames = CDocManager::instance()->framesOf(doc);
    if (frames.empty() || !frames.front()->activeView())
        return nullptr;
    return frames.front()->activeView()->textView();
}

// Drags the files over the view with the button and drops them there.
void dropFiles(CZnView *view, const QStringList &paths, Qt::MouseButtons buttons)
{
    // The events keep only a pointer to this object. That works on the stack because sendEvent()
    // handles each event before it returns.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPointF at(20, 10);
    // The enter event goes first, as in a real drag, and both carry the same button, which decides
    // between opening the files and showing the menu. They are sent to the viewport, the widget
    // that receives mouse and drop events in a scroll area.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drop);
}

// Waits for the popup menu, records its items and chooses the one named
// `choice` (none: the menu is closed); false when no menu came.
bool chooseFromPopup(const QString &choice, QStringList &items)
{
    bool seen = false;
    // A timer does the looking, because a menu may run an event loop of its own; the timer still
    // fires inside that loop, where code placed after it would have to wait.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // A visible top-level menu is taken even when Qt does not report it as the active popup.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible())
                menu = m;
        if (!menu)
            return;
        // Stopped before the menu is used, since closing it or sending a key can run events and
        // would otherwise enter this callback again.
        poll.stop();
        seen = true;
        for (QAction *a : menu->actions()) {
            items << a->text();
            // Only highlights the entry; the Return key sent below triggers it.
            if (a->text() == choice)
                menu->setActiveAction(a);
        }
        if (choice.isEmpty())
            menu->close();
        else
            QTest::keyClick(menu, Qt::Key_Return);
    });
    poll.start();
    QElapsedTimer t;
    t.start();
    // Gives up after 3 seconds, and then seen is still false.
    while (poll.isActive() && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    return seen;
}

class FileDropMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        a = writeFile("a.txt", "alpha\n");
        b = writeFile("b.c", "int b;\n");
        // Only the target is opened here. The two dropped files are just written, so finding them
        // among the open documents later proves that the drop opened them.
        target = CDocManager::instance()->openPath(writeFile("target.txt", "x\n"));
        ASSERT_TRUE(target);
        view = viewOf(target);
        ASSERT_TRUE(view);
    }
    void TearDown() override
    {
        // Clears the modified flags first, so no document counts as changed when all are closed.
        for (CZnDoc *d : CDocManager::instance()->documents())
            d->setModifiedFlag(false);
        CDocManager::instance()->closeAll(false);
        QCoreApplication::processEvents();
    }
    QString a, b;
    CZnDoc *target = nullptr;
    CZnView *view = nullptr;
};

}  // namespace

TEST_F(FileDropMenu, LeftButtonOpensTheFiles)
{
    dropFiles(view, {a, b}, Qt::LeftButton);
    EXPECT_TRUE(CDocManager::instance()->findOpenDocument(a));
    EXPECT_TRUE(CDocManager::instance()->findOpenDocument(b));
    // The drop must not also insert the names or contents into the view it landed on.
    EXPECT_EQ(target->engine()->text(), "x\n");
}

TEST_F(FileDropMenu, RightButtonOffersTheMenu)
{
    struct Row {
        const char *choice;
        const char *textAfter;  // the target's text
        bool opened;            // the dropped files are open documents
    };
    const Row rows[] = {
        {"", "x\n", false},
        {"ファイル名挿入", "a.txt\nb.c\nx\n", false},
        {"フルパス名挿入", "%1\n%2\nx\n", false},
        {"ファイル挿入", "alpha\nint b;\nx\n", false},
        {"ファイルオープン", "x\n", true},
        {"テキストとしてオープン", "x\n", true},
    };
    int n = 0;
    for (const Row &r : rows) {
        // Each row gets a fresh file, t1.txt to t6.txt, because the insert rows change the text
        // they are dropped on.
        CZnDoc *doc = CDocManager::instance()->openPath(writeFile(QStringLiteral("t%1.txt").arg(++n), "x\n"));
        ASSERT_TRUE(doc);
        CZnView *v = viewOf(doc);
        ASSERT_TRUE(v);
        // The menu is looked for only after this call has returned, so the drop handler must put
        // the menu off until later. A menu run inside the handler would block here with nobody to
        // answer it.
        dropFiles(v, {a, b}, Qt::RightButton);
        QStringList items;
        ASSERT_TRUE(chooseFromPopup(QString::fromUtf8(r.choice), items)) << r.choice;
        // The whole list is compared in order for every row, so a new or moved menu entry has to
        // be entered here as well.
        EXPECT_EQ(items,
                  QStringList({"ファイルオープン",
                               "テキストとしてオープン",
                               "バイナリモードでオープン",
                               "文書比較(&diff)",
                               "ファイル挿入",
                               "ファイル名挿入",
                               "フルパス名挿入",
                               "Zunoに関連付ける"}));
        QString want = QString::fromUtf8(r.textAfter);
        // Only the full path row has place markers. Both paths are filled in by one arg() call, so
        // a percent sign in the first is not taken for a marker.
        if (want.contains(u'%'))
            want = want.arg(a, b);
        EXPECT_EQ(doc->engine()->text(), want) << r.choice;
        EXPECT_EQ(CDocManager::instance()->findOpenDocument(a) != nullptr, r.opened) << r.choice;
        EXPECT_EQ(CDocManager::instance()->findOpenDocument(b) != nullptr, r.opened) << r.choice;
        // Closes all but the fixture's target, so the next row starts with neither dropped file
        // open.
        for (CZnDoc *d : CDocManager::instance()->documents())
            if (d != target) {
                d->setModifiedFlag(false);
                CDocManager::instance()->closeDocument(d, false);
            }
        QCoreApplication::processEvents();
    }
}
