// The text view's tool commands in the running application: Escape leaves
// the ruled-line mode whether or not the view has the focus, the view's
// conversion message from a script and from another thread, encryption
// and a wrong password through the password dialog, the document
// properties dialog and the per-line latest update without a backup log.

#include "engine/tests/eventually.h"
#include "apptestutil.h"
#include "edit/ui/cryptdlg.h"
#include "engine/editengine.h"
#include "script/scriptrunner.h"
#include "settings/cmdids_convert.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_help.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_tools.h"
#include "settings/globalsettings.h"
#include "textwin/ui/childframe.h"
#include "edit/ui/docpropdlg.h"
#include "frame/ui/zstatusbar.h"
#include "edit/ui/viewtoolcmds.h"
#include "shell/ui/textviewapp.h"
#include "script/ui/scriptrun.h"
#include "shell/ui/scriptwiring.h"
#include "document/wordedit.h"
#include "document/zndoc.h"
#include "view/ui/znview.h"
#include "view/viewlinemgr.h"

#include <QAbstractEventDispatcher>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QThread>
#include <QTimer>

#include <functional>

namespace {

QString g_output;

CZnApp *app()
{
    CZnApp *a = testApp("shell_test_viewtools_app", 900, 600);
    static bool wired = false;
    if (!wired) {
        wired = true;
        installScriptLayer(a, a->mainFrame());
        a->outputSink = [](const QString &text, bool, bool) { g_output += text; };
    }
    return a;
}

QString docText(CZnDoc *doc)
{
    return doc->engine()->text();
}

// Runs fill on the next modal dialog of type T as soon as it shows.
template <typename T> void onNextDialog(std::function<void(T *)> fill)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, fill] {
        if (auto *dlg = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            fill(dlg);
        }
    });
    timer->start();
}

class ViewToolsApp : public ::testing::Test {
protected:
    void open(const QByteArray &bytes, const char *ext = "txt")
    {
        app();
        globalSettingsInstance()->bools[GB::vi] = 0;
        path = testAppDir()->filePath(QStringLiteral("t%1.%2").arg(++serial).arg(QLatin1String(ext)));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        doc = CDocManager::instance()->openPath(path);
        ASSERT_NE(doc, nullptr);
        const std::vector<CChildFrame *> frames = CDocManager::instance()->framesOf(doc);
        ASSERT_FALSE(frames.empty());
        view = frames.front()->activeView()->textView();
        ASSERT_NE(view, nullptr);
        view->setFocus();
        QApplication::processEvents();
        g_output.clear();
    }
    void TearDown() override
    {
        setAppRuledLineMode(false);
        if (doc)
            doc->setModifiedFlag(false);
        app()->mainFrame()->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
    }
    void run(int id)
    {
        app()->mainFrame()->runCommand(id);
        QApplication::processEvents();
    }
    QString status() const { return app()->mainFrame()->zStatusBar()->paneText(ZnPane::Message); }
    static inline int serial = 0;
    QString path;
    CZnDoc *doc = nullptr;
    CZnView *view = nullptr;
};

}  // namespace

TEST_F(ViewToolsApp, EscapeLeavesRuledLineModeWithOrWithoutTheFocus)
{
    open("abc\n");
    CGlobalSettings *g = globalSettingsInstance();
    struct Case {
        bool viewFocused, escCancels, modeAfter;
    } cases[] = {{true, true, false}, {false, true, false}, {true, false, true}, {false, false, true}};
    for (const Case &c : cases) {
        g->bools[GB::escCancelBoxKeisen] = c.escCancels ? 1 : 0;
        run(ID_RULED_LINE_MODE);
        ASSERT_TRUE(app()->ruledLineMode);
        if (c.viewFocused) {
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Escape);
        } else {
            // The keys came through the frame's table (the view without the focus).
            app()->mainFrame()->setFocus();
            run(ID_ESCAPE);
        }
        EXPECT_EQ(app()->ruledLineMode, c.modeAfter) << c.viewFocused << c.escCancels;
        setAppRuledLineMode(false);
    }
    g->bools[GB::escCancelBoxKeisen] = 1;
    EXPECT_EQ(docText(doc), QStringLiteral("abc\n"));
}

TEST_F(ViewToolsApp, ConversionMessageFromScriptsAndOtherThreads)
{
    open("abc\nｶﾞｷﾞ\n");
    const QString script = testAppDir()->filePath(QStringLiteral("conv.zns"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("thisView.translate(TRANS_TOUPPER);\n"
            "writeln('[', 'ｶﾞｷﾞ'.translate(TRANS_HANKANA_ZENKANA), ']');\n"
            "writeln('[', 'abc'.translate(TRANS_SJIS_JIS), ']');\n");
    f.close();
    runScriptFile(script, false);
    for (int k = 0; k < 500 && currentScriptRun(); ++k)
        QTest::qWait(10);
    ASSERT_EQ(currentScriptRun(), nullptr);
    ZN_EXPECT_EVENTUALLY(g_output.contains(QStringLiteral("[ガギ]")), 5000);
    EXPECT_TRUE(g_output.contains(QStringLiteral("[abc]")));
    // The view converted its whole text (no selection) as one undo step.
    EXPECT_EQ(docText(doc), QStringLiteral("ABC\nｶﾞｷﾞ\n"));
    EXPECT_TRUE(doc->isModified());

    // From another thread the message waits for the user-interface thread.
    QThread *worker =
        QThread::create([this] { view->sendViewMessage(EViewMsg::ConvertSelection, 4 /* half to full kana */); });
    worker->start();
    ZN_EXPECT_EVENTUALLY(worker->isFinished(), 5000);
    delete worker;
    EXPECT_EQ(docText(doc), QStringLiteral("ABC\nガギ\n"));
    // A posted message runs when the loop comes round.
    view->postViewMessage(EViewMsg::ConvertSelection, 11);
    EXPECT_EQ(docText(doc), QStringLiteral("ABC\nガギ\n"));
    QApplication::processEvents();
    EXPECT_EQ(docText(doc), QStringLiteral("abc\nガギ\n"));
    run(ID_EDIT_UNDO);
    run(ID_EDIT_UNDO);
    EXPECT_EQ(docText(doc), QStringLiteral("ABC\nｶﾞｷﾞ\n"));
}

TEST_F(ViewToolsApp, ByteCodeConversionsOfTheFallbackContextMenu)
{
    // JIS → SJIS re-reads JIS escape text held as bytes in units as
    // Shift_JIS bytes; the other byte-code conversions change nothing.
    const QString jis = QStringLiteral("\x1b$B$\"\x1b(B");  // あ in JIS
    const struct {
        int id;
        QString after;
    } rows[] = {
        {ID_CONVERT_JIS_TO_SJIS, QStringLiteral("\u0082\u00a0\n")},
        {ID_CONVERT_SJIS_TO_JIS, jis + u'\n'},
        {ID_CONVERT_SJIS_TO_EUC, jis + u'\n'},
        {ID_CONVERT_EUC_TO_SJIS, jis + u'\n'},
    };
    for (const auto &r : rows) {
        open("\n");
        STextPos at(1, 0);
        ASSERT_TRUE(doc->engine()->insertText(at, jis));
        run(ID_SELECT_ALL);
        EXPECT_TRUE(app()->mainFrame()->dispatcher().update(r.id).enabled) << r.id;
        run(r.id);
        EXPECT_EQ(docText(doc), r.after) << r.id;
        TearDown();
    }
}

TEST_F(ViewToolsApp, EncryptThenWrongPasswordLeavesTheDocument)
{
    open("秘密 text\nline 2\n");
    const auto type = [](const QString &password, const QString &confirmation) {
        onNextDialog<CCryptDlg>([password, confirmation](CCryptDlg *dlg) {
            dlg->passwordEdit()->setText(password);
            if (dlg->confirmationEdit()->isEnabled())
                dlg->confirmationEdit()->setText(confirmation);
            dlg->accept();
        });
    };
    type(QStringLiteral("correct horse"), QStringLiteral("correct horse"));
    run(ID_ENCRYPT);
    const QString encrypted = docText(doc);
    ASSERT_TRUE(encrypted.startsWith(QStringLiteral("Zuno encrypted text ver 3.0"))) << encrypted.toStdString();
    EXPECT_FALSE(encrypted.contains(QStringLiteral("秘密")));
    EXPECT_TRUE(doc->isModified());

    // A wrong password: the message, and text, undo and modified flag as they were.
    doc->setModifiedFlag(false);
    const bool couldUndo = view->lineMgr()->canUndo();
    type(QStringLiteral("wrong horse"), QString());
    run(ID_DECRYPT);
    EXPECT_EQ(docText(doc), encrypted);
    EXPECT_FALSE(doc->isModified());
    EXPECT_EQ(view->lineMgr()->canUndo(), couldUndo);
    EXPECT_EQ(status(), QStringLiteral("パスワードが違うか、暗号化テキストが壊れています。"));

    // One changed symbol of the body is refused the same way.
    QString damaged = encrypted;
    const qsizetype body = damaged.indexOf(QStringLiteral("-\r\n")) + 3;
    damaged[body] = damaged[body] == u'A' ? u'B' : u'A';
    {
        CEditEngine *e = doc->engine();
        STextPos from(1, 0), to = e->endPosition(), end;
        e->replaceText(from, to, damaged, end);
    }
    doc->setModifiedFlag(false);
    type(QStringLiteral("correct horse"), QString());
    run(ID_DECRYPT);
    EXPECT_EQ(docText(doc), damaged);
    EXPECT_FALSE(doc->isModified());

    // The right password over the intact text restores the plain text.
    run(ID_EDIT_UNDO);
    ASSERT_EQ(docText(doc), encrypted);
    type(QStringLiteral("correct horse"), QString());
    EXPECT_TRUE(doc->recordWordEdits);
    run(ID_DECRYPT);
    EXPECT_EQ(docText(doc), QStringLiteral("秘密 text\nline 2\n"));
    // Edits of the decrypted text leave the word-edit history alone.
    EXPECT_FALSE(doc->recordWordEdits);
    wordEditHistory().clear();
    view->viewCore().setCursorPos(SLayoutPos(1, 3));
    Q_EMIT view->cursorMoved();
    STextPos at(1, 3);
    ASSERT_TRUE(doc->engine()->insertText(at, QStringLiteral("x")));
    EXPECT_TRUE(wordEditHistory().entries().empty());
}

TEST_F(ViewToolsApp, DocumentPropertiesShowAndApply)
{
    open("a b\tc\nde\n");
    SDocProperties shown;
    onNextDialog<CDocPropDlg>([&shown](CDocPropDlg *dlg) {
        shown = dlg->properties();
        // The newline choice is greyed until "改行ｺｰﾄﾞ変更" is checked.
        EXPECT_FALSE(dlg->newlineGroup()->button(0)->isEnabled());
        dlg->changeNewlineCheck()->setChecked(true);
        EXPECT_TRUE(dlg->newlineGroup()->button(0)->isEnabled());
        dlg->newlineGroup()->button(0)->setChecked(true);
        dlg->codeGroup()->button(5)->click();  // UTF-8 enables the BOM
        EXPECT_TRUE(dlg->bomCheck()->isEnabled());
        dlg->bomCheck()->setChecked(true);
        dlg->accept();
    });
    run(ID_DOCUMENT_INFO);
    EXPECT_EQ(shown.fileName, QFileInfo(path).fileName());
    EXPECT_EQ(shown.fullPath, path);
    EXPECT_EQ(shown.lines, QStringLiteral("2"));
    EXPECT_EQ(shown.characters, QStringLiteral("5"));
    EXPECT_EQ(shown.charactersWithBlanks, QStringLiteral("7"));
    EXPECT_EQ(shown.bytes, QStringLiteral("18"));
    EXPECT_EQ(shown.modifiedTime, QFileInfo(path).lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    EXPECT_EQ(shown.newlineIndex, 1);
    EXPECT_FALSE(shown.changeNewline);
    // The newlines were rewritten in one undo step; code and mark stored.
    EXPECT_EQ(docText(doc), QStringLiteral("a b\tc\r\nde\r\n"));
    EXPECT_EQ(doc->engine()->charCode(), 6);
    EXPECT_TRUE(doc->engine()->hasBom());
    EXPECT_TRUE(doc->isModified());
    run(ID_EDIT_UNDO);
    EXPECT_EQ(docText(doc), QStringLiteral("a b\tc\nde\n"));

    // A type that does not exist is reported; write protection still applies.
    onNextDialog<CDocPropDlg>([](CDocPropDlg *dlg) {
        dlg->typeList()->addItem(QStringLiteral("NOSUCHTYPE"));
        dlg->typeList()->setCurrentText(QStringLiteral("NOSUCHTYPE"));
        dlg->writeProtectCheck()->setChecked(true);
        dlg->accept();
    });
    const QString typeBefore = doc->typeName();
    run(ID_DOCUMENT_INFO);
    EXPECT_EQ(status(), QStringLiteral("指定タイプは存在しませんでした。"));
    EXPECT_EQ(doc->typeName(), typeBefore);
    EXPECT_TRUE(doc->engine()->readOnly());
    doc->engine()->setReadOnlyForced(false);
    doc->engine()->setReadOnly(false);

    // "閉じる" changes nothing.
    onNextDialog<CDocPropDlg>([](CDocPropDlg *dlg) {
        dlg->codeGroup()->button(0)->click();
        dlg->reject();
    });
    run(ID_DOCUMENT_INFO);
    EXPECT_EQ(doc->engine()->charCode(), 6);
}

TEST_F(ViewToolsApp, GroupedDigits)
{
    const struct {
        qint64 n;
        const char *text;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1000, "-1,000"}};
    for (const auto &c : cases)
        EXPECT_EQ(groupDigits(c.n), QString::fromLatin1(c.text)) << c.n;
}

TEST_F(ViewToolsApp, LineRevisionsWithoutABackupLog)
{
    open("a\nb\n");
    view->viewCore().selectRange(SLayoutPos(1, 0), SLayoutPos(2, 0), true, false);
    run(ID_SHOW_LINE_HISTORY);
    EXPECT_EQ(status(), QStringLiteral("差分バックアップファイルが存在しません。"));
    EXPECT_TRUE(g_output.isEmpty());
}

TEST_F(ViewToolsApp, IdleShowsTheFoldedLinesOfTheCaretLine)
{
    open("head\na\nb\nc\ntail\n");
    CViewLineMgr *m = view->lineMgr();
    ASSERT_TRUE(m->foldLines(1, 4));
    view->viewCore().setCursorPos(SLayoutPos(1, 0));
    app()->mainFrame()->setStatusText(QString());
    app()->onIdle(50);
    EXPECT_EQ(status(), QStringLiteral("（3 行が折り畳まれています）"));
    // A message already in the pane stays; a caret line without a fold shows nothing.
    app()->mainFrame()->setStatusText(QStringLiteral("msg"));
    app()->onIdle(50);
    EXPECT_EQ(status(), QStringLiteral("msg"));
    view->viewCore().setCursorPos(SLayoutPos(2, 0));
    app()->mainFrame()->setStatusText(QString());
    app()->onIdle(50);
    EXPECT_EQ(status(), QString());
    // A fold that runs to the end of the text.
    open("head\na\nb\nc\n");
    ASSERT_TRUE(view->lineMgr()->foldLines(1, 4));
    view->viewCore().setCursorPos(SLayoutPos(1, 0));
    app()->mainFrame()->setStatusText(QString());
    app()->onIdle(50);
    EXPECT_EQ(status(), QStringLiteral("（3 行が折り畳まれています）"));
}

// The idle pass a key arms waits in the queue behind the paint the key
// asked for, not at the event loop's turn before it: the key's pixels go to
// the display before the idle work (here: a message made stale by the key's
// edit goes) runs.
TEST_F(ViewToolsApp, IdlePassRunsBehindTheKeysPaint)
{
    open("aaa\n");
    QApplication::processEvents();
    struct SPaintWatch : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                onPaint();
            return false;
        }
    } watch;
    QString atPaint = QStringLiteral("(no paint)");
    watch.onPaint = [&] { atPaint = status(); };
    view->viewport()->installEventFilter(&watch);
    const QString stale = QStringLiteral("3 個所を置換しました。");
    app()->mainFrame()->setStatusText(stale);
    QTest::keyClicks(view, QStringLiteral("x"));
    Q_EMIT QAbstractEventDispatcher::instance()->aboutToBlock();
    EXPECT_EQ(status(), stale) << "the idle pass ran at the loop's turn";
    QCoreApplication::sendPostedEvents();
    view->viewport()->removeEventFilter(&watch);
    EXPECT_EQ(atPaint, stale) << "the key's paint came after the idle pass";
    EXPECT_EQ(status(), QString());
}

// A message about the text goes once the text changes after it (an undo);
// without a change, or set after the change, it stays.
TEST_F(ViewToolsApp, MessageGoesWhenTheTextChangesAfterIt)
{
    open("aaa\n");
    QTest::keyClicks(view, QStringLiteral("x"));
    QApplication::processEvents();
    const QString replaced = QStringLiteral("3 個所を置換しました。");
    app()->mainFrame()->setStatusText(replaced);
    app()->onIdle(0);
    EXPECT_EQ(status(), replaced);
    run(ID_EDIT_UNDO);
    app()->onIdle(0);
    EXPECT_EQ(status(), QString());
    app()->mainFrame()->setStatusText(replaced);
    app()->onIdle(0);
    EXPECT_EQ(status(), replaced);
}
