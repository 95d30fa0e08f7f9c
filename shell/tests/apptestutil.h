#pragma once
// The one application of a GUI test program: profile files in a temporary
// folder, the headless start-up, the document layer and a shown main frame.
#include "engine/profile.h"
#include "settings/globalsettings.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "document/zndoc.h"
#include "dochooksspy.h"
#include "workbound.h"
#include "view/ui/znview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>

inline QTemporaryDir *&testAppDir()
{
    static QTemporaryDir *dir = nullptr;
    return dir;
}

inline CZnApp *testApp(const char *name, int width, int height)
{
    static CZnApp *a = nullptr;
    if (!a) {
        static int argc = 1;
        static QByteArray arg0 = QByteArray(name);
        static char *argv[] = {arg0.data(), nullptr};
        testAppDir() = new QTemporaryDir;
        // The application's own settings live in the test's folder: tests
        // that run at once never read each other's values (nor the user's).
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, testAppDir()->path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, testAppDir()->path());
        CProfileStore::instance().useFiles(testAppDir()->filePath("profile.ini"),
                                           testAppDir()->filePath("registry.ini"));
        a = new CZnApp(argc, argv);
        EXPECT_TRUE(a->initHeadless(true));
        installDocumentLayer(a, a->mainFrame());
        a->mainFrame()->resize(width, height);
        a->mainFrame()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(a->mainFrame()));
    }
    return a;
}

// The test application for tests whose files no other process holds: the
// document manager is told so once, so opening never asks about a holder.
inline CZnApp *testAppAlone(const char *name, int width, int height)
{
    static bool first = true;
    CZnApp *a = testApp(name, width, height);
    if (first) {
        first = false;
        // Kept for the whole program; later environments stack on it.
        static CDocManagerTestEnv *alone = new CDocManagerTestEnv(*CDocManager::instance());
        alone->onFindHolder = [](const QString &) { return QString(); };
    }
    return a;
}

// Runs the event loop until the document's save in the background has
// ended and reported, as a user waits for it; false when it is still
// writing after `ms` milliseconds.
inline bool waitForBackgroundSave(CZnDoc *doc, int ms = 20000)
{
    for (int waited = 0; doc->backgroundSaveRunning() && waited < ms; waited += 5)
        QTest::qWait(5);
    return !doc->backgroundSaveRunning();
}

// The longest time the event loop did not run while measured, as a user
// of the window would feel it: the largest gap between the ticks of a
// 10 ms timer. Beside it, the largest of the window thread's processor time
// within one gap: the work that held the window, which other processes on a
// busy machine do not stretch as they stretch the gap itself.
class CLongestWait {
public:
    CLongestWait()
    {
        QObject::connect(&m_tick, &QTimer::timeout, [this] { note(); });
    }
    // Measures from now on (again).
    void start()
    {
        if (!m_clock.isValid())
            m_clock.start();
        m_last = m_clock.elapsed();
        m_lastWork = threadWork();
        m_longest = m_longestWork = 0;
        m_tick.start(10);
    }
    // Ends the measuring; the longest wait in milliseconds.
    qint64 stop()
    {
        note();
        m_tick.stop();
        return m_longest;
    }
    // The most processor time the window thread spent between two turns
    // of the event loop, in milliseconds (after stop()).
    qint64 longestWork() const { return m_longestWork / 1000000; }

private:
    static qint64 threadWork()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    void note()
    {
        const qint64 now = m_clock.elapsed(), work = threadWork();
        m_longest = std::max(m_longest, now - m_last);
        m_longestWork = std::max(m_longestWork, work - m_lastWork);
        m_last = now;
        m_lastWork = work;
    }
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_lastWork = 0;
    qint64 m_longestWork = 0;
};

// Runs the event loop until the rows of documents the manager opens a slice
// at a time are all open; false when one still opens after `ms`.
inline bool waitForOpeningRows(int ms = 60000)
{
    CDocManager *mgr = CDocManager::instance();
    for (int waited = 0; mgr->openingRows() && waited < ms; waited += 5)
        QTest::qWait(5);
    return !mgr->openingRows();
}

// Writes a file into the test application's folder; its path.
inline QString writeTestAppFile(const QString &name, const QByteArray &bytes)
{
    const QString p = testAppDir()->filePath(name);
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return p;
}

// Opens a modal dialog of class Dlg with `open` and, once it shows, runs
// `body` on it; a dialog still open afterwards is rejected.
template <class Dlg> void withDialog(const std::function<void()> &open, const std::function<void(Dlg &)> &body)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<Dlg *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        seen = true;
        body(*d);
        if (d->isVisible())
            d->reject();
    });
    open();
    EXPECT_TRUE(seen);
}

// A test on one document opened in the test application (made first by the
// test's own testApp call): its path, document, pane and text view. The
// tear-down closes every window without questions.
class CAppDocTest : public ::testing::Test {
protected:
    // Writes the bytes to name in the test folder and opens it, vi off
    // unless asked.
    void openDoc(const QString &name, const QByteArray &bytes, bool vi = false)
    {
        globalSettingsInstance()->bools[GB::vi] = vi ? 1 : 0;
        path = writeTestAppFile(name, bytes);
        doc = CDocManager::instance()->openPath(path);
        ASSERT_NE(doc, nullptr);
        const std::vector<CChildFrame *> frames = CDocManager::instance()->framesOf(doc);
        ASSERT_FALSE(frames.empty());
        pane = frames.front()->activeView();
        view = pane->textView();
        ASSERT_NE(view, nullptr);
        view->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (doc)
            doc->setModifiedFlag(false);
        if (CZnApp *a = qobject_cast<CZnApp *>(qApp))
            a->mainFrame()->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
    }
    void run(int id)
    {
        if (CZnApp *a = qobject_cast<CZnApp *>(qApp))
            a->mainFrame()->runCommand(id);
        QApplication::processEvents();
    }
    static inline int serial = 0;
    QString path;
    CZnDoc *doc = nullptr;
    CViewPane *pane = nullptr;
    CZnView *view = nullptr;
};
