// The script capability gate judged by what runs: a script reaches a
// program, a new file and the network by routes whose keys never show it
// (a map the user made, a register replayed as keys, ex commands that write,
// documents opened by address or by name). Under each policy the file
// system, a loopback server and a watch on the child processes tell what
// really happened.

#include "scriptapptestutil.h"
#include "edit/viengine.h"
#include "engine/editengine.h"
#include "settings/cmdids_file.h"
#include "frame/ui/zfiledialog.h"
#include "script/ui/scriptrun.h"
#include "doc/zndoc.h"
#include "views/htmldoc.h"
#include "views/ui/htmlview.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

namespace {

CZnApp *scriptApp(QString *output)
{
    return scriptTestApp("shell_test_scriptcapability", output);
}

bool waitIdle()
{
    return waitScriptIdle(1000);
}

// The children of this process seen while it watches (from /proc).
class CChildWatch {
public:
    CChildWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
        m_timer.start(5);
    }
    int seen() const { return int(m_pids.size()); }

private:
    void sample()
    {
        const QString self = QString::number(::getpid());
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &pid : entries) {
            if (!pid[0].isDigit())
                continue;
            QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray stat = f.readAll();
            // "pid (name) state ppid ..."; the name may hold blanks.
            const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
            if (rest.size() > 1 && rest[1] == self.toLatin1())
                m_pids.insert(pid);
        }
    }
    QTimer m_timer;
    QSet<QString> m_pids;
};

// Answers the capability questions with a fixed answer and counts them.
class CQuestionAnswerer {
public:
    explicit CQuestionAnswerer(bool yes)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, yes] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || m_answered.contains(box))
                return;
            m_answered.insert(box);
            if (box->text().contains(QStringLiteral("許可しますか"))) {
                questions.append(box->text());
                box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
            } else {
                others.append(box->text());
                box->reject();
            }
        });
        m_timer.start(10);
    }
    QStringList questions, others;

private:
    QTimer m_timer;
    QSet<QObject *> m_answered;
};

QByteArray scriptSource(const QTemporaryDir &dir, quint16 port)
{
    const QString d = dir.path();
    return QStringLiteral("var v = thisView;\n"
                          // the document written back to its own file needs no capability
                          "v.insertText('own ');\n"
                          "v.viCommand(':w\\r');\n"
                          // a program through a map the user made
                          "v.viCommand('Q');\n"
                          // new files and folders through ex commands
                          "v.viCommand(':w %1/written.txt\\r');\n"
                          "v.viCommand(':1w %1/range.txt\\r');\n"
                          "v.viCommand(':mkdir %1/newdir\\r');\n"
                          "v.viCommand(':wset %1/settings.stg\\r');\n"
                          "v.viCommand(':saveOpenFilesList %1/list.txt\\r');\n"
                          "v.viCommand(':saveAs %1/renamed.txt\\r');\n"
                          // the network, by address and by ex command
                          "openDocument('http://127.0.0.1:%2/by-open');\n"
                          "v.viCommand(':e http://127.0.0.1:%2/by-ex\\r');\n"
                          // a local file by name
                          "openDocument('%1/local.txt');\n"
                          "writeln('done');\n")
        .arg(d)
        .arg(port)
        .toUtf8();
}

}  // namespace

TEST(ScriptCapability, EveryRouteUnderEveryPolicy)
{
    const struct {
        const char *policy;
        bool answer;    // the answer to a question under "ask"
        bool happens;   // whether the effects take place
        int questions;  // one per capability and run
        bool refusalLine;
    } cases[] = {
        {"deny", false, false, 0, true},
        {"ask", false, false, 3, true},
        {"ask", true, true, 3, false},
        {"allow", false, true, 0, false},
    };
    QString out;
    CZnApp *a = scriptApp(&out);
    // The user's own map: Q runs a shell command.
    QTemporaryDir mapDir;
    ASSERT_TRUE(
        a->viEngine()->addMapping(QStringLiteral("Q"), QStringLiteral(":!touch %1/ran-map\r").arg(mapDir.path())));
    const QStringList settings{QStringLiteral("Settings/scriptAllowProgram"),
                               QStringLiteral("Settings/scriptAllowFile"),
                               QStringLiteral("Settings/scriptAllowNetwork")};
    for (const auto &c : cases) {
        const QString label = QStringLiteral("%1/%2").arg(QLatin1String(c.policy)).arg(c.answer);
        for (const QString &s : settings)
            QSettings().setValue(s, QLatin1String(c.policy));
        QFile::remove(mapDir.filePath(QStringLiteral("ran-map")));
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QStringList requests;
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            QTcpSocket *s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &requests] {
                requests.append(QString::fromLatin1(s->readAll().split(' ').value(1)));
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                s->disconnectFromHost();
            });
        });
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target.txt"));
        QFile t(target);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("text\n");
        t.close();
        QFile local(dir.filePath(QStringLiteral("local.txt")));
        ASSERT_TRUE(local.open(QIODevice::WriteOnly));
        local.close();
        const QString script = dir.filePath(QStringLiteral("routes.zns"));
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(scriptSource(dir, server.serverPort()));
        f.close();
        CZnDoc *doc = CDocManager::instance()->openPath(target);
        ASSERT_TRUE(doc);
        CDocManager::instance()->activate(doc);
        QApplication::processEvents();

        out.clear();
        CChildWatch children;
        CQuestionAnswerer answerer(c.answer);
        runScriptFile(script, false);
        ASSERT_TRUE(waitIdle()) << label.toStdString();
        QTRY_VERIFY_WITH_TIMEOUT(out.contains(QStringLiteral("done")), 5000);
        const QStringList made{QStringLiteral("written.txt"),
                               QStringLiteral("range.txt"),
                               QStringLiteral("newdir"),
                               QStringLiteral("settings.stg"),
                               QStringLiteral("list.txt"),
                               QStringLiteral("renamed.txt")};
        if (c.happens) {
            for (const QString &name : made)
                EXPECT_TRUE(QFileInfo::exists(dir.filePath(name))) << label.toStdString() << " " << name.toStdString();
            EXPECT_TRUE(QFileInfo::exists(mapDir.filePath(QStringLiteral("ran-map")))) << label.toStdString();
            QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 2, 5000);
            EXPECT_TRUE(requests.contains(QStringLiteral("/by-open")));
            EXPECT_TRUE(requests.contains(QStringLiteral("/by-ex")));
            EXPECT_TRUE(CDocManager::instance()->findOpenDocument(local.fileName())) << label.toStdString();
        } else {
            QTest::qWait(300);  // anything started late would show by now
            for (const QString &name : made)
                EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << label.toStdString() << " " << name.toStdString();
            EXPECT_FALSE(QFileInfo::exists(mapDir.filePath(QStringLiteral("ran-map")))) << label.toStdString();
            EXPECT_TRUE(requests.isEmpty()) << label.toStdString() << " " << requests.join(u' ').toStdString();
            EXPECT_EQ(server.hasPendingConnections(), false);
            EXPECT_EQ(children.seen(), 0) << label.toStdString();
            EXPECT_FALSE(CDocManager::instance()->findOpenDocument(local.fileName())) << label.toStdString();
        }
        QFile own(target);
        ASSERT_TRUE(own.open(QIODevice::ReadOnly));
        EXPECT_EQ(own.readAll(), QByteArray("own text\n")) << label.toStdString();
        EXPECT_EQ(answerer.questions.size(), c.questions)
            << label.toStdString() << " " << answerer.questions.join(u'|').toStdString();
        EXPECT_EQ(out.contains(QStringLiteral("は許可されていません。")), c.refusalLine)
            << label.toStdString() << " " << out.toStdString();

        // Nothing is left open for the next policy.
        for (CZnDoc *d : CDocManager::instance()->documents()) {
            d->setModifiedFlag(false);
            CDocManager::instance()->closeDocument(d, false);
        }
        for (CZHtmlDoc *h : CDocManager::instance()->htmlDocuments())
            for (CZHtmlFrame *frame : CDocManager::instance()->htmlFramesOf(h)) {
                QWidget *w = frame->parentWidget() ? frame->parentWidget() : frame;
                delete w;
            }
        QApplication::processEvents();
    }
    for (const QString &s : settings)
        QSettings().remove(s);
}

namespace {

// One row per answer a policy can give: deny, ask and no, ask and yes,
// allow; whether the effect happens and how many questions came.
struct SPolicyCase {
    const char *policy;
    bool answer;
    bool happens;
    int questions;
};
const SPolicyCase kPolicyCases[] = {
    {"deny", false, false, 0},
    {"ask", false, false, 1},
    {"ask", true, true, 1},
    {"allow", false, true, 0},
};

// Writes target.txt and the script into dir and opens the target as the
// active document, for the script to act on through thisView.
CZnDoc *openTargetForScript(const QTemporaryDir &dir, const QString &scriptText, QString &script)
{
    const QString target = dir.filePath(QStringLiteral("target.txt"));
    QFile t(target);
    if (!t.open(QIODevice::WriteOnly))
        return nullptr;
    t.write("text\n");
    t.close();
    script = dir.filePath(QStringLiteral("script.zns"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return nullptr;
    f.write(scriptText.toUtf8());
    f.close();
    CZnDoc *doc = CDocManager::instance()->openPath(target);
    if (doc)
        CDocManager::instance()->activate(doc);
    QApplication::processEvents();
    return doc;
}

}  // namespace

// A script writes a shell command into the text, yanks the line into a
// register and replays it: the keys it passes never show the "!", yet the
// program is judged as if typed.
TEST(ScriptCapability, RegisterReplayedAsKeys)
{

    QString out;
    scriptApp(&out);
    for (const auto &c : kPolicyCases) {
        const QString label = QStringLiteral("%1/%2").arg(QLatin1String(c.policy)).arg(c.answer);
        QSettings().setValue(QStringLiteral("Settings/scriptAllowProgram"), QLatin1String(c.policy));
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("ran-register"));
        QString script;
        CZnDoc *doc = openTargetForScript(dir,
                                          QStringLiteral("var v = thisView;\n"
                                                         "v.insertText(':!touch %1\\n');\n"
                                                         "v.viCommand('k\"ayy');\n"
                                                         "v.viCommand('@a');\n"
                                                         "writeln('done');\n")
                                              .arg(marker),
                                          script);
        ASSERT_TRUE(doc);

        out.clear();
        CChildWatch children;
        CQuestionAnswerer answerer(c.answer);
        runScriptFile(script, false);
        ASSERT_TRUE(waitIdle()) << label.toStdString();
        QTRY_VERIFY_WITH_TIMEOUT(out.contains(QStringLiteral("done")), 5000);
        if (c.happens) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(marker); }, 5000)) << label.toStdString();
        } else {
            QTest::qWait(300);  // a program started late would show by now
            EXPECT_FALSE(QFileInfo::exists(marker)) << label.toStdString();
            EXPECT_EQ(children.seen(), 0) << label.toStdString();
        }
        EXPECT_EQ(answerer.questions.size(), c.questions)
            << label.toStdString() << " " << answerer.questions.join(u'|').toStdString();
        doc->setModifiedFlag(false);
        CDocManager::instance()->closeDocument(doc, false);
        QApplication::processEvents();
    }
    QSettings().remove(QStringLiteral("Settings/scriptAllowProgram"));
}

// The save commands run by id: Save As writes where its dialog points, and
// that new file is judged like any other write the script causes.
TEST(ScriptCapability, SaveAsRunByCommandId)
{

    QString out;
    scriptApp(&out);
    for (const auto &c : kPolicyCases) {
        const QString label = QStringLiteral("%1/%2").arg(QLatin1String(c.policy)).arg(c.answer);
        QSettings().setValue(QStringLiteral("Settings/scriptAllowFile"), QLatin1String(c.policy));
        QTemporaryDir dir;
        const QString chosen = dir.filePath(QStringLiteral("chosen.txt"));
        QString script;
        CZnDoc *doc = openTargetForScript(
            dir,
            QStringLiteral("var v = thisView;\nv.doCommand(%1);\nwriteln('done');\n").arg(int(ID_FILE_SAVE_AS)),
            script);
        ASSERT_TRUE(doc);

        // The user points the dialog at a new file.
        int dialogs = 0;
        QTimer filler;
        QObject::connect(&filler, &QTimer::timeout, [&] {
            auto *d = qobject_cast<CZFileDialog *>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            ++dialogs;
            d->selectFile(chosen);
            static_cast<QDialog *>(d)->accept();
        });
        filler.start(10);
        out.clear();
        CQuestionAnswerer answerer(c.answer);
        runScriptFile(script, false);
        ASSERT_TRUE(waitIdle()) << label.toStdString();
        QTRY_VERIFY_WITH_TIMEOUT(out.contains(QStringLiteral("done")), 5000);
        filler.stop();
        EXPECT_EQ(dialogs, 1) << label.toStdString();
        EXPECT_EQ(QFileInfo::exists(chosen), c.happens) << label.toStdString();
        EXPECT_EQ(answerer.questions.size(), c.questions)
            << label.toStdString() << " " << answerer.questions.join(u'|').toStdString();
        EXPECT_EQ(out.contains(QStringLiteral("は許可されていません。")), !c.happens)
            << label.toStdString() << " " << out.toStdString();
        for (CZnDoc *d : CDocManager::instance()->documents()) {
            d->setModifiedFlag(false);
            CDocManager::instance()->closeDocument(d, false);
        }
        QApplication::processEvents();
    }
    QSettings().remove(QStringLiteral("Settings/scriptAllowFile"));
}
