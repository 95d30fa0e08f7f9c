// A grep run in the running application: the worker thread, its output
// through the sink, the summary, and what the user can do meanwhile (a second
// start does nothing, closing the main frame is refused, Esc stops the run).
// The run is held at a known point by "open matched files": the worker waits
// for the user-interface thread to open each file with a result.

#include "engine/tests/eventually.h"
#include "engine/profile.h"
#include "search/ui/grepdlg.h"
#include "settings/globalsettings.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/znapp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

CZnApp *app()
{
    static CZnApp *a = nullptr;
    if (!a) {
        static int argc = 1;
        static char arg0[] = "shell_test_grepapp";
        static char *argv[] = {arg0, nullptr};
        static QTemporaryDir profile;
        CProfileStore::instance().useFiles(profile.filePath("profile.ini"), profile.filePath("registry.ini"));
        a = new CZnApp(argc, argv);
        EXPECT_TRUE(a->initHeadless(true));
        a->mainFrame()->show();
    }
    return a;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(GrepApp, RunOnTheWorkerWithStopSecondStartAndRefusedClose)
{
    CZnApp *a = app();
    QTemporaryDir dir;
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        writeFile(dir.filePath(QString::fromLatin1(name)), "first line\nthe needle here\n");
    CGlobalSettings *gs = a->getGlobalSettings();
    gs->bools[GB::openMatchedFiles] = true;
    gs->bools[GB::grepSubdir] = false;
    gs->bools[GB::findRegexp] = false;
    gs->bools[GB::grepFileNameTogether] = false;
    gs->bools[GB::grepOnlyFileName] = false;
    QString out;
    a->outputSink = [&](const QString &text, bool, bool grep) {
        if (grep)
            out += text;
    };
    QStringList opened;
    bool closeRefused = false, secondIgnored = false;
    // The documents the grep opens, as the document layer sees them.
    struct SOpen final : IAppDocumentLayer {
        std::function<QObject *(const QString &)> open;
        QObject *openDocumentFile(const QString &path) override { return open(path); }
    } documents;
    IAppDocumentLayer *const keepDocuments = a->installedDocumentLayer();
    a->setDocumentLayer(&documents);
    documents.open = [&](const QString &path) -> QObject * {
        opened << QFileInfo(path).fileName();
        if (opened.size() == 1) {
            EXPECT_TRUE(a->grepBusy());
            EXPECT_TRUE(a->grep().running());
            a->startGrep(QStringLiteral("other"), dir.path(), QStringLiteral("*.txt"), QString(), false);
            secondIgnored = a->grep().job().pattern == QLatin1String("needle");
            closeRefused = !a->mainFrame()->close();
            CTermGrepDlg *progress = a->grep().progressDialog();
            EXPECT_NE(progress, nullptr);
            if (progress)
                QTest::keyClick(progress, Qt::Key_Escape);
        }
        return nullptr;
    };
    a->startGrep(QStringLiteral("needle"), dir.path(), QStringLiteral("*.txt"), QString(), false);
    EXPECT_TRUE(a->grepBusy());
    ZN_EXPECT_EVENTUALLY(!a->grepBusy(), 20000);
    EXPECT_TRUE(secondIgnored);
    EXPECT_TRUE(closeRefused);
    EXPECT_TRUE(a->mainFrame()->isVisible());
    EXPECT_EQ(opened, QStringList{QStringLiteral("a.txt")});
    EXPECT_TRUE(out.contains(QStringLiteral("/a.txt(2):the needle here\n"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("b.txt")));
    EXPECT_TRUE(out.contains(QStringLiteral("grepを中断しました。")));
    EXPECT_TRUE(out.contains(QStringLiteral("  1 行がマッチしました。")));
    EXPECT_FALSE(a->grep().running());
    EXPECT_EQ(a->grep().progressDialog(), nullptr);

    // a whole run with the summary; then the pattern is the program-wide one
    gs->bools[GB::openMatchedFiles] = false;
    out.clear();
    a->startGrep(QStringLiteral("needle"), dir.path(), QStringLiteral("*.txt"), QString(), false);
    ZN_EXPECT_EVENTUALLY(!a->grepBusy(), 20000);
    EXPECT_EQ(out.count(QStringLiteral("(2):the needle here")), 3);
    EXPECT_TRUE(out.contains(QStringLiteral("  検索したファイル拡張子：txt\r\n")));
    EXPECT_TRUE(out.contains(QStringLiteral("  3 行がマッチしました。(")));
    EXPECT_EQ(a->findHistory.getAt(0), QStringLiteral("needle"));
    a->outputSink = nullptr;
    a->setDocumentLayer(keepDocuments);
}

}  // namespace
