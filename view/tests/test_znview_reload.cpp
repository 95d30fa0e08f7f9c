// A file changed on disk is read again when the window gets the focus:
// without a question for an unmodified document, with one when it is
// modified or "confirmReload" is on; a declined question is not repeated
// until the file changes again.

#include "test_znview_support.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace znviewtest;

namespace {

struct SFakeDoc : IViewDocument {
    CEditEngine *engine = nullptr;
    QString path;
    QDateTime time;
    bool modified = false;
    int reloads = 0;

    QString filePath() const override { return path; }
    QDateTime knownFileTime() const override { return time; }
    void storeFileTime(const QDateTime &t) override { time = t; }
    bool isModified() const override { return modified; }
    bool reloadFile() override
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        engine->clearText();
        STextPos p(1, 0);
        engine->insertAndUpdate(p, QString::fromUtf8(f.readAll()), true);
        time = QFileInfo(path).lastModified();
        modified = false;
        ++reloads;
        return true;
    }
};

void writeFile(const QString &path, const QByteArray &data, const QDateTime &time)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
}

}  // namespace

TEST(ZnViewReload, QuestionAndReloadByState)
{
    struct SCase {
        bool modified;
        bool confirmReload;
        bool answer;
        bool asked;
        bool reloaded;
    };
    const SCase cases[] = {
        {false, false, false, false, true},  // unmodified: reloaded without a question
        {true, false, true, true, true},     // modified: asked, Yes reloads
        {true, false, false, true, false},   // modified: asked, No keeps the text
        {false, true, true, true, true},     // confirmReload: asked even when unmodified
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime t0 = QDateTime::currentDateTime().addSecs(-3600);
    for (const SCase &c : cases) {
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeFile(path, "old text\n", t0);
        SViewFixture f(QStringLiteral("old text\n"), QStringLiteral("TXT"));
        SFakeDoc doc;
        doc.engine = f.engine.get();
        doc.path = path;
        doc.time = QFileInfo(path).lastModified();
        doc.modified = c.modified;
        f.view->setDocument(&doc);
        globals().bools[GB::confirmReload] = c.confirmReload;
        int asked = 0;
        f.view->setQuestionAsker([&](const QString &q) {
            ++asked;
            EXPECT_EQ(q.toStdString(), "ファイルが他のアプリで更新されています。読み込みますか？");
            return c.answer;
        });
        f.core().setCursorPos(SLayoutPos(2, 0));

        EXPECT_FALSE(f.view->checkFileChangedOnDisk());  // unchanged: nothing happens
        EXPECT_EQ(asked, 0);

        writeFile(path, "new\n", t0.addSecs(60));
        EXPECT_EQ(f.view->checkFileChangedOnDisk(), c.reloaded);
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        EXPECT_EQ(f.text().toStdString(), c.reloaded ? "new\n" : "old text\n");
        EXPECT_FALSE(f.engine->endPosition() < f.core().lineMgr->toLogical(f.core().getCursorPos()));

        // Asked once per change of the file.
        EXPECT_FALSE(f.view->checkFileChangedOnDisk());
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        EXPECT_FALSE(doc.reloadCheckRunning);
        f.view->setDocument(nullptr);
    }
    globals().bools[GB::confirmReload] = false;
}

TEST(ZnViewReload, DocumentWithoutFileOrTimeIsLeftAlone)
{
    SViewFixture f(QStringLiteral("text"), QStringLiteral("TXT"));
    SFakeDoc doc;
    doc.engine = f.engine.get();
    f.view->setDocument(&doc);
    EXPECT_FALSE(f.view->checkFileChangedOnDisk());
    doc.path = QStringLiteral("/nonexistent/zuno-test-file");
    doc.time = QDateTime::currentDateTime();
    EXPECT_FALSE(f.view->checkFileChangedOnDisk());  // a vanished file is not "changed"
    EXPECT_EQ(doc.reloads, 0);
    EXPECT_EQ(f.text().toStdString(), "text");
}
