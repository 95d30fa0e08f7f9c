// The web services in the application against the fake host: the start
// page and its information check, the message board, the tips board, the
// questionnaires and web addresses opening in the HTML view.

#include "engine/tests/eventually.h"
#include "edit/viengine.h"
#include "engine/codec.h"
#include "online/infocheck.h"
#include "tools/znfakehost/cataloguehost.h"
#include "shell/tests/apptestutil.h"
#include "online/ui/bbsdlg.h"
#include "online/ui/hotstatic.h"
#include "online/ui/onlineservices.h"
#include "frame/ui/nofocusedit.h"
#include "online/ui/startpage.h"
#include "online/ui/tipsdlg.h"
#include "online/ui/votedlg.h"
#include "online/ui/webserviceui.h"
#include "views/ui/htmlview.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The name and window size are given here once, so the tests below all ask testApp() for the
// application in the same way.
CZnApp *app()
{
    return testApp("shell_test_webservices_app", 900, 700);
}

// Collects the texts from the top row down, so one comparison checks both the content and the
// current sort order. Child items are not visited.
QStringList column(QTreeWidget *list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

// Gives the bytes expected in a posted form. Comparing these with the host's record checks the
// encoding that was sent, not just the text shown in the dialog.
QByteArray cp932(const QString &s)
{
    QByteArray b;
    wideToAnsiBytes(QStringView(s), b);
    return b;
}

// GoogleTest builds a new fixture object per test, so each one starts with its own host, empty
// message and question lists and answerYes set. The profile settings and the hooks live outside
// the fixture and have to be set and cleared around it.
class WebAppTest : public ::testing::Test {
protected:
    // The application comes before the fixture's host listens.
    static void SetUpTestSuite() { app(); }
    // Points the services at this test's host and puts recording functions in place of the message
    // and question boxes, which would otherwise wait for a user. The settings must be written
    // before a test starts a service.
    void SetUp() override
    {
        writeProfileString(QStringLiteral("Settings"), QStringLiteral("webServiceHost"), host.base());
        writeProfileString(QStringLiteral("Settings"), QStringLiteral("userMail"), QStringLiteral("taro@example.jp"));
        writeProfileString(QStringLiteral("Settings"), QStringLiteral("userName"), QStringLiteral("taro"));
        webServiceMessageHook = [this](QWidget *, const QString &text) { messages << text; };
        // answerYes is read when the question is asked, so a test can change the answer between
        // two calls.
        webServiceQuestionHook = [this](QWidget *, const QString &text) {
            questions << text;
            return answerYes;
        };
    }
    void TearDown() override
    {
        // The hooks capture this fixture, and those set by the tips test refer to its local
        // variables. They outlive both, so they are cleared here before a later call could reach a
        // destroyed object.
        webServiceMessageHook = nullptr;
        webServiceQuestionHook = nullptr;
        CTipsDlg::execDialog = nullptr;
        CVoteDlg::askNewItem = nullptr;
        writeProfileString(QStringLiteral("Settings"), QStringLiteral("webServiceHost"), QString());
    }
    // Makes the host unreachable in the middle of a test. The port is read before close(), because
    // a closed server no longer reports it. The setting keeps that port, so the next request goes
    // to an address where nobody listens.
    void hostDown()
    {
        const quint16 port = host.serverPort();
        host.close();
        writeProfileString(QStringLiteral("Settings"),
                           QStringLiteral("webServiceHost"),
                           QStringLiteral("http://127.0.0.1:%1").arg(port));
    }

    // The last form posted with the field (lists are read again after posts).
    QMap<QByteArray, QByteArray> lastPostWith(const char *field) const
    {
        // Searches from the newest post backwards, so later requests without the field do not hide
        // the wanted form. If no post has the field the result is an empty map, and value() on it
        // gives empty bytes, which fail the comparison instead of crashing.
        for (qsizetype i = host.posts.size() - 1; i >= 0; --i)
            if (host.posts[i].contains(field))
                return host.posts[i];
        return {};
    }

    CCatalogueHost host;
    QStringList messages, questions;
    bool answerYes = true;
};

TEST_F(WebAppTest, StartPageOpensAfterTheInformationCheck)
{
    CZnApp *a = app();
    a->online().releaseCheckPending = false;
    a->online().OnStartPage();
    // The first call returns before the page exists, because the page waits for the check. The
    // event loop has to run until the pointer is set.
    ASSERT_TRUE(QTest::qWaitFor([&] { return a->startPageView != nullptr; }, 5000));
    // The whole list is compared, so this also proves that exactly one bare request was made. The
    // ordinary HTTP request with the "from" query is recorded separately in requestLines.
    EXPECT_EQ(host.rawRequests, QList<QByteArray>{"GET /zuno/info.txt\n\n"});
    StartPageView *view = a->startPageView;
    ASSERT_TRUE(view->edit());
    // toPlainText() separates lines with a single "\n", so the CR LF pairs of the decoded text are
    // reduced before comparing.
    EXPECT_EQ(view->edit()->toPlainText(),
              decodeInfoText(CCatalogueHost::infoText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_TRUE(view->edit()->isReadOnly());
    EXPECT_TRUE(host.requestLines.contains(QStringLiteral("GET /zuno/info.txt?from=4.02.001 HTTP/1.1")));
    auto *frame = qobject_cast<StartPageChildFrame *>(view->parentWidget());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->windowText(), QStringLiteral("StartPage"));

    // The command again only activates the page; no second check is made.
    const int frames = a->mainFrame()->mdiArea()->subWindowList().size();
    a->online().OnStartPage();
    EXPECT_EQ(a->startPageView, view);
    EXPECT_EQ(a->mainFrame()->mdiArea()->subWindowList().size(), frames);
    EXPECT_EQ(host.rawRequests.size(), 1);

    // ':' opens the ex command line; other letters do nothing.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_X, Qt::NoModifier);
    EXPECT_NE(a->viEngine()->mode, EViMode::CommandLine);
    QTest::keyClick(view, Qt::Key_Colon, Qt::ShiftModifier);
    EXPECT_EQ(a->viEngine()->mode, EViMode::CommandLine);
    // The command line may have taken the focus from the page, so Escape goes to whichever widget
    // has it now. The page is used only when no widget has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, Qt::Key_Escape);
    EXPECT_NE(a->viEngine()->mode, EViMode::CommandLine);

    // Closed and asked again: a new page without a new check.
    frame->parentWidget()->close();
    // Closing may take some turns of the event loop to destroy the page. Asking for the page again
    // before the pointer is null would find the old one.
    ZN_EXPECT_EVENTUALLY(a->startPageView == nullptr, 5000);
    a->online().OnStartPage();
    // No wait is needed this time: with the check already done, the page is there when the call
    // returns.
    ASSERT_TRUE(a->startPageView);
    EXPECT_EQ(host.rawRequests.size(), 1);
    // The same window as before, reached from the view: its parent is the child frame, and the
    // frame's parent is the window to close.
    a->startPageView->parentWidget()->parentWidget()->close();
    ZN_EXPECT_EVENTUALLY(a->startPageView == nullptr, 5000);
}

TEST_F(WebAppTest, InformationCheckFailures)
{
    // The host closes without a byte, then nobody listens: both fail quietly.
    host.rawReply.clear();
    CInfoCheck check;
    // Shorter than the 5000 ms waits below, so a check that ends by its timeout still reports
    // within them.
    check.timeoutMs = 3000;
    QList<bool> results;
    QObject::connect(&check, &CInfoCheck::finished, [&](bool ok) { results << ok; });
    check.start(QUrl(host.base()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !results.isEmpty(); }, 5000));
    EXPECT_EQ(results, QList<bool>{false});
    // Back in Idle after a failure, the same object can be started again, as the next two steps
    // do.
    EXPECT_EQ(check.state(), CInfoCheck::EState::Idle);
    const quint16 port = host.serverPort();
    host.close();
    check.start(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.size() == 2; }, 5000));
    EXPECT_FALSE(results[1]);
    check.start(QUrl());  // no base: fails at once
    // The third result is counted without running the event loop, so finished must be emitted from
    // within start().
    EXPECT_EQ(results.size(), 3);
    // The message hook records any message box, so an empty list shows that the failures were
    // silent.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(WebAppTest, MessageBoardListsAndPosts)
{
    CZnApp *a = app();
    a->online().OnBulletinBoard();
    auto *dlg = qobject_cast<CBBS1Dlg *>(a->online().boardDialog.data());
    ASSERT_TRUE(dlg);
    EXPECT_FALSE(dlg->isModal());
    EXPECT_EQ(dlg->minimumSize(), QSize(440, 340));
    // The inner parentheses are required: the preprocessor does not treat braces as grouping, so
    // the comma in the list would split the macro's arguments.
    EXPECT_EQ(column(dlg->list(), 3),
              (QStringList{QStringLiteral("こんにちは"), QStringLiteral("Zuno 4 を使ってます")}));
    EXPECT_EQ(dlg->nicknameEdit()->text(), QStringLiteral("taro"));
    EXPECT_EQ(host.requestLines.last(), QStringLiteral("GET /zunoCert/zunoBBS1.phtml?build=4.02.001%20Dev HTTP/1.1"));
    EXPECT_TRUE(dlg->reportLink()->url().endsWith(QStringLiteral("/SPR/SPR.phtml?project=Zuno401")));
    a->online().OnBulletinBoard();  // the one dialog comes to the top
    EXPECT_EQ(a->online().boardDialog, dlg);

    // Empty message: refused. A message with "&" and "=" arrives whole.
    QTest::mouseClick(dlg->postButton(), Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("ニックネームまたはメッセージが入力されていません。")});
    // Each special character tests the form encoding. A bare "&" would end the field, and an
    // unescaped "%41" would arrive as "A".
    const QString text = QStringLiteral("a&b=c 漢字%41");
    dlg->messageEdit()->setText(text);
    QTest::mouseClick(dlg->postButton(), Qt::LeftButton);
    // Checked directly after the click, so the post and the new reading of the list must both be
    // finished when the button's handler returns.
    ASSERT_EQ(dlg->list()->topLevelItemCount(), 3);
    EXPECT_EQ(dlg->list()->topLevelItem(2)->text(3), text);
    EXPECT_TRUE(dlg->messageEdit()->text().isEmpty());
    EXPECT_EQ(host.posts.last().value("message"), cp932(text));

    // A refused post and a host that is gone keep the typed message.
    host.routes[QStringLiteral("/zunoCert/zunoBBS1post.phtml")] = {200, fakehost::doctypePage("x")};
    // Only posts are answered with 503. For other methods the handler returns false and leaves the
    // request to the host's usual answer.
    host.handler = [](const QByteArray &method, const QString &, const QByteArray &, SFakeRoute &r) {
        if (method != "POST")
            return false;
        r = {503, "busy"};
        return true;
    };
    messages.clear();
    dlg->messageEdit()->setText(QStringLiteral("again"));
    QTest::mouseClick(dlg->postButton(), Qt::LeftButton);
    EXPECT_EQ(dlg->messageEdit()->text(), QStringLiteral("again"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("サーバが投稿を受け付けませんでした（ステータス 503）。")});
    hostDown();
    messages.clear();
    QTest::mouseClick(dlg->postButton(), Qt::LeftButton);
    EXPECT_EQ(dlg->messageEdit()->text(), QStringLiteral("again"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("インターネットにつながっていないか")));
    // SetUp() stored this address as the user's mail, and the error text must not disclose it.
    EXPECT_FALSE(messages[0].contains(QStringLiteral("taro@example.jp")));
    dlg->close();
    ZN_EXPECT_EVENTUALLY(a->online().boardDialog == nullptr, 5000);
}

TEST_F(WebAppTest, TipsBoard)
{
    CTipsDlg dlg(app()->mainFrame());
    dlg.loadTips();
    QTreeWidget *list = dlg.list();
    EXPECT_EQ(column(list, 0), (QStringList{"3", "2", "1"}));  // reverse order
    // Scores are padded to four characters, and a tip without a score shows "N/A".
    EXPECT_EQ(column(list, 1), (QStringList{"   7", "N/A", " 5.5"}));
    ASSERT_TRUE(list->currentItem());
    EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("3"));
    dlg.sortByColumn(1);  // highest score first
    // The order is numeric, 7 before 5.5, with "N/A" last. Comparing the padded texts would give
    // another order, since "   7" sorts below " 5.5".
    EXPECT_EQ(column(list, 0), (QStringList{"3", "1", "2"}));
    dlg.sortByColumn(1);
    // The second call on the same column reverses the order. Tip 2 is now in row 0, which the next
    // step relies on.
    EXPECT_EQ(column(list, 0), (QStringList{"2", "1", "3"}));

    // Details of tip 2: its text, the comments, a vote with S and a comment
    // with "&" that arrives whole.
    list->setCurrentItem(list->topLevelItem(0));
    list->topLevelItem(0)->setSelected(true);
    bool shown = false;
    // Stands in for running the dialog: it operates the dialog directly and returns the result
    // code. A failed cast is reported with EXPECT and a return of 0, because ASSERT macros cannot
    // be used in a function that returns a value.
    CTipsDlg::execDialog = [&](QDialog *d) {
        auto *details = qobject_cast<CTipDetailsDlg *>(d);
        EXPECT_TRUE(details);
        if (!details)
            return 0;
        shown = true;
        EXPECT_EQ(details->detailsEdit()->toPlainText(), QStringLiteral("tip 2 details\nsecond line\n"));
        EXPECT_EQ(column(details->comments(), 2), QStringList{"useful"});
        EXPECT_EQ(details->grade(), 3);
        EXPECT_EQ(details->byEdit()->text(), QStringLiteral("taro"));
        details->setGrade(0);
        details->onVote();
        // The grade index is not the value sent: index 0, shown as S, goes out as 7.
        EXPECT_EQ(lastPostWith("eval").value("eval"), QByteArray("7"));
        EXPECT_TRUE(questions.last().startsWith(QStringLiteral("評価値：S で投票します。")));
        details->commentEdit()->setText(QStringLiteral("x&tipNo=9"));
        details->onPost();
        const auto posted = lastPostWith("comment");
        EXPECT_EQ(posted.value("comment"), QByteArray("x&tipNo=9"));
        EXPECT_EQ(posted.value("tipNo"), QByteArray("2"));
        // An unescaped "&" would have turned the comment into "x" plus a second tipNo of 9. The
        // unchanged comment, tipNo 2 and the count of three fields rule that out.
        EXPECT_EQ(posted.size(), 3);
        EXPECT_TRUE(details->commentEdit()->text().isEmpty());
        return 1;
    };
    dlg.onDetails();
    EXPECT_TRUE(shown);
    // The row is kept, not the tip: row 0 held tip 2 before the reload and holds tip 3 after it.
    EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("3"));  // the same index after the reload

    // A new tip: empty fields are named in order; a refusal keeps the dialog.
    CTipPostDlg post;
    post.nameEdit()->setText(QStringLiteral("jiro"));
    post.onPost();
    EXPECT_EQ(messages.last(), QStringLiteral("[分類] を入力してください。"));
    post.classEdit()->setText(QStringLiteral("全般"));
    post.headlineEdit()->setText(QStringLiteral("h"));
    post.detailsEdit()->setPlainText(QStringLiteral("d"));
    answerYes = false;
    post.onPost();
    // Answering no leaves the dialog's result at 0, so it was not accepted.
    EXPECT_EQ(post.result(), 0);
    answerYes = true;
    int rounds = 0;
    CTipsDlg::execDialog = [&](QDialog *d) {
        auto *p = qobject_cast<CTipPostDlg *>(d);
        EXPECT_TRUE(p);
        // Round 1 fills in the dialog and its post is refused, round 2 sends the kept text and is
        // refused again, and round 3 returns 0, which ends the loop in onNewTip(). Hence the count
        // of 3 below.
        if (!p || ++rounds > 2)
            return 0;
        if (rounds == 1) {
            p->headlineEdit()->setText(QStringLiteral("新しい Tip"));
            p->detailsEdit()->setPlainText(QStringLiteral("d"));
            host.routes[QStringLiteral("/zunoCert/zunoTipsPost.phtml")] = {200, fakehost::doctypePage("x")};
            host.handler = [](const QByteArray &method, const QString &, const QByteArray &, SFakeRoute &r) {
                if (method != "POST")
                    return false;
                r = {500, "no"};
                return true;
            };
        } else {
            EXPECT_EQ(p->headlineEdit()->text(), QStringLiteral("新しい Tip"));  // kept after the refusal
        }
        return 1;
    };
    dlg.onNewTip();
    EXPECT_EQ(rounds, 3);
}

TEST_F(WebAppTest, Questionnaires)
{
    CVoteDlg dlg(app()->mainFrame());
    dlg.refresh();
    QTreeWidget *list = dlg.list();
    EXPECT_EQ(column(list, 0), (QStringList{"12", "13"}));
    EXPECT_EQ(column(list, 1), (QStringList{"26/12/01 10:00", "26/12/03 21:30"}));
    EXPECT_FALSE(dlg.newItemButton()->isEnabled());
    list->setCurrentItem(list->topLevelItem(1));
    list->topLevelItem(1)->setSelected(true);
    dlg.onJump();
    ASSERT_TRUE(dlg.answerMode());
    EXPECT_EQ(dlg.questionnaire(), 13);
    // The number is sent with leading zeros to six digits, so 13 becomes 000013.
    EXPECT_EQ(host.requestBodies.last(), QByteArray("voteNo=000013"));
    // Shares are taken from the four votes: 3 / 4 is 75.0% and 1 / 4 is 25.0%. Smaller values are
    // padded so that the figures line up.
    EXPECT_EQ(column(list, 1), (QStringList{"3 (75.0%)", "1 (25.0%)", "0 ( 0.0%)", "0 ( 0.0%)", "0 ( 0.0%)"}));
    EXPECT_EQ(column(list, 2)[1], QStringLiteral("A*"));  // the last vote
    EXPECT_TRUE(dlg.infoEdit()->toPlainText().contains(QStringLiteral("（評価結果平均 =  6.75, 投票数：4）")));
    EXPECT_EQ(dlg.jumpButton()->text(), QStringLiteral("&Vote"));
    EXPECT_EQ(dlg.closeButton()->text(), QStringLiteral("&Back"));

    // Ctrl+2 twice: by the counts one way, then the other.
    QTest::keyClick(list, Qt::Key_2, Qt::ControlModifier);
    // Key 2 sorts by the second column, index 1. The first press puts the counts in the order 3,
    // 1, 0, 0, 0, and the second press reverses it, so answer 1 moves to the last row and answer 2
    // to index 3.
    EXPECT_EQ(column(list, 0).first(), QStringLiteral("1"));  // 3 votes first
    EXPECT_EQ(column(list, 0)[1], QStringLiteral("2"));
    QTest::keyClick(list, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(column(list, 0).last(), QStringLiteral("1"));
    EXPECT_EQ(column(list, 0)[3], QStringLiteral("2"));
    // Ctrl+C, Ctrl+V and Ctrl+F5 copy; Ctrl+B does not.
    for (int k : {Qt::Key_C, Qt::Key_V, Qt::Key_F5}) {
        // Cleared before each key, so the copy made by the previous key cannot satisfy the
        // comparison.
        QApplication::clipboard()->clear();
        QTest::keyClick(list, Qt::Key(k), Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), dlg.copyText());
    }
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    QTest::keyClick(list, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
    // copyText() follows the rows as sorted now, so the answer with 3 votes comes last.
    EXPECT_TRUE(dlg.copyText().endsWith(QStringLiteral("S (Excellent)\t3 (75.0%)\r\n")));  // list order

    // Vote for the selected answer, then a new answer.
    QTreeWidgetItem *first = list->findItems(QStringLiteral("1"), Qt::MatchExactly, 0).value(0);
    ASSERT_TRUE(first);
    list->setCurrentItem(first);
    first->setSelected(true);
    dlg.onJump();
    EXPECT_TRUE(questions.last().startsWith(QStringLiteral("'S (Excellent)'\r\nに投票します。")));
    EXPECT_EQ(lastPostWith("act").value("act"), QByteArray("vote"));
    EXPECT_EQ(lastPostWith("act").value("itemNo"), QByteArray("000001"));
    // Replaces the input box: it supplies the text and returns true as if the user had confirmed.
    // Half-width kana and "&" test the encoding and the escaping together.
    CVoteDlg::askNewItem = [](QWidget *, QString &text) {
        text = QStringLiteral("ｶﾅ & 1");
        return true;
    };
    dlg.onNewItem();
    EXPECT_EQ(lastPostWith("itemText").value("itemText"), cp932(QStringLiteral("ｶﾅ & 1")));
    EXPECT_TRUE(column(list, 2).contains(QStringLiteral("ｶﾅ & 1")));

    // Back restores the list and its row; Jump again restores the answers' sort.
    const SListSort answerSort = dlg.currentSort();
    // In answer mode reject() goes back to the list of questionnaires instead of closing the
    // dialog.
    dlg.reject();
    EXPECT_FALSE(dlg.answerMode());
    EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("13"));
    list->currentItem()->setSelected(true);
    dlg.onJump();
    EXPECT_EQ(dlg.currentSort().column, answerSort.column);
    EXPECT_EQ(dlg.currentSort().descending, answerSort.descending);
}

TEST_F(WebAppTest, WebAddressesOpenInTheHtmlView)
{
    CDocManager *mgr = CDocManager::instance();
    ASSERT_TRUE(mgr);
    const QString page = host.base() + QStringLiteral("/page.html");
    // A web page gives no text document, so the null result is expected here, and the page has to
    // be found through htmlDocuments().
    EXPECT_EQ(mgr->openPath(page), nullptr);  // no text document
    std::vector<CZHtmlDoc *> docs = mgr->htmlDocuments();
    ASSERT_EQ(docs.size(), 1u);
    ASSERT_EQ(mgr->htmlFramesOf(docs[0]).size(), 1u);
    CZHtmlFrame *frame = mgr->htmlFramesOf(docs[0])[0];
    // The page is fetched in the background.
    ASSERT_TRUE(QTest::qWaitFor([frame] { return !frame->view()->isFetching(); }, 10000));
    EXPECT_EQ(docs[0]->pathName(), page);
    EXPECT_TRUE(frame->view()->toPlainText().contains(QStringLiteral("Zuno fake host")));
    EXPECT_EQ(frame->windowText(), page.mid(7));
    // Asked again it is the same view; a local page opens there too.
    mgr->openPath(page);
    EXPECT_EQ(mgr->htmlDocuments().size(), 1u);
    const QString local = writeTestAppFile(QStringLiteral("local.html"), "<html><body><p>local page</p></body></html>");
    mgr->openPath(QStringLiteral("file://") + local);
    // Asserted before index 1 is used. The local page is added after the web page.
    ASSERT_EQ(mgr->htmlDocuments().size(), 2u);
    CZHtmlDoc *localDoc = mgr->htmlDocuments()[1];
    EXPECT_EQ(localDoc->title(), QStringLiteral("file://") + local);
    EXPECT_TRUE(mgr->htmlFramesOf(localDoc)[0]->view()->toPlainText().contains(QStringLiteral("local page")));
    for (CZHtmlDoc *d : mgr->htmlDocuments())
        for (CZHtmlFrame *f : mgr->htmlFramesOf(d))
            f->parentWidget()->close();
    // The document manager outlives the test, so the pages are closed and the wait lets their
    // documents go before another test counts them.
    ZN_EXPECT_EVENTUALLY(mgr->htmlDocuments().empty(), 5000);
}

}  // namespace
