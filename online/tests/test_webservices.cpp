// The web services' catalogue against the fake host, the form encoding, the
// pass text and the readers of the replies.

#include "engine/codec.h"
#include "online/releasecheck.h"
#include "tools/znfakehost/cataloguehost.h"
#include "online/webexchange.h"
#include "online/webservices.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Checks the web services from both ends. Requests from the catalogue functions go through
// runWebService and CWebExchange to a local host that records what arrives, and the test compares
// request lines, headers and bodies with literal text. runWebService fetches a test page first and
// holds the real request back when that page is not as expected. The reply readers need no host:
// byte strings are cut into lines by replyLines, and the parsers turn those lines into rows. A
// fixed version, time and mail address keep the expected text the same in every run.
const QString kVersion = QStringLiteral("4.02.001 Dev");
const QDateTime kNow(QDate(2026, 12, 15), QTime(9, 41));
const QString kMail = QStringLiteral("taro@example.jp");

// Gives the expected bytes through the program's own converter, so a comparison with it shows only
// that encoding and decoding agree. The literal percent codes in the form table pin down the bytes
// themselves.
QByteArray cp932(const QString &s)
{
    QByteArray b;
    wideToAnsiBytes(QStringView(s), b);
    return b;
}

// Googletest builds a new fixture object for each test, so recorded requests, routes and the
// closed state of the host do not carry over from one test to the next. The application object is
// shared, since Qt allows only one at a time.
class WebServicesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char arg0[] = "test_webservices";
            static char *argv[] = {arg0, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }
    void SetUp() override
    {
        QUrl base;
        // A fatal failure here leaves web null, but googletest then skips the test body, so the
        // tests may use *web without checking it.
        ASSERT_TRUE(parseWebServiceBase(host.base(), base));
        web = std::make_unique<CWebExchange>(base);
        // Bounds the wait in the test with the stalled reply, which has to run into this limit.
        web->timeoutMs = 1500;
    }
    // The header lines of the last request, "Host:" with the port replaced by "PORT".
    QList<QByteArray> lastHeaders() const
    {
        // Needs at least one recorded request, because last() may not be called on an empty list.
        // Splitting at LF leaves a CR on the lines, which trimmed() removes. The port differs
        // between runs, so its digits are replaced before the comparison.
        QList<QByteArray> lines = host.requestHeaders.last().split('\n');
        for (QByteArray &l : lines) {
            l = l.trimmed();
            l.replace(QByteArray::number(host.serverPort()), "PORT");
        }
        return lines;
    }

    // Declared before web, so it is destroyed after it: the exchange goes away while its host
    // still exists.
    CCatalogueHost host;
    std::unique_ptr<CWebExchange> web;
};

// Unreserved characters stay as they are, and a space becomes %20, which keeps it apart from a
// typed plus sign, sent as %2B. Encoding works on bytes, not characters: a kanji gives two bytes
// and a half-width kana one. In the line break case the second kanji is 8D 73, and since 73 is the
// letter s it appears as "%8Ds".
TEST(WebForms, ValuesAreCp932BytesPercentEncoded)
{
    // clang-format off
    const struct { QString value; const char *sent; } cases[] = {
        {QStringLiteral("abcXYZ019-._~"), "abcXYZ019-._~"},
        {QStringLiteral("a b+c&d=e%41"),  "a%20b%2Bc%26d%3De%2541"},
        {QStringLiteral("漢字"),           "%8A%BF%8E%9A"},
        {QStringLiteral("ｶﾅ"),            "%B6%C5"},
        {QStringLiteral("x&tipNo=9"),     "x%26tipNo%3D9"},
        {QStringLiteral("改行\r\n/?#"),    "%89%FC%8Ds%0D%0A%2F%3F%23"},
        {QString(),                       ""},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(formValue(c.value), QByteArray(c.sent));
        // Whatever was typed, the server decodes the same CP932 bytes.
        EXPECT_EQ(QByteArray::fromPercentEncoding(formValue(c.value)), cp932(c.value));
    }
    // The separators between pairs stay plain while an ampersand inside a value is encoded, so the
    // receiver can still tell them apart.
    EXPECT_EQ(formBody({{"a", QStringLiteral("1")}, {"b", QStringLiteral("&")}}), QByteArray("a=1&b=%26"));
}

TEST(WebForms, PassTextIsTheDocumentedHashOfMailAndHour)
{
    // FNV-1a over "taro@example.jp2026121509" (the server's reference values).
    EXPECT_EQ(makePassText(kMail, kNow), QStringLiteral("1d402ad9"));
    // The stamp ends with the hour, so 9:00 and 9:41 both hash "2026121509" and give the same
    // text, while 10:00 changes the stamp and with it the result.
    EXPECT_EQ(makePassText(kMail, QDateTime(QDate(2026, 12, 15), QTime(9, 0))), QStringLiteral("1d402ad9"));
    EXPECT_EQ(makePassText(kMail, QDateTime(QDate(2026, 12, 15), QTime(10, 0))), QStringLiteral("2a427de7"));
    EXPECT_EQ(makePassText(QString(), kNow), QStringLiteral("33be5761"));  // the stamp alone
}

// Each catalogue row's request as the host receives it.
struct SCatalogueRow {
    SWebRequest request;
    const char *requestLine;
    bool standard;
    QByteArray body;
    // The page that is fetched before the request itself; it differs between services.
    const char *testPath;
};

// The rows also fix how arguments are reshaped. From "4.02.001 Dev" the message list sends the
// whole text, the tip post sends 402001, and the start page sends 4.02.001. Questionnaire and item
// numbers are padded to six digits, so 12 becomes 000012, whereas tip numbers are sent unpadded.
TEST_F(WebServicesTest, CatalogueRequestsByteExact)
{
    const QString nick = QStringLiteral("たろう");
    // Uses the same function as the requests, so these rows check only where the pass text is
    // placed; its value is checked against fixed hashes in the test above.
    const QString pass = makePassText(kMail, kNow);
    // clang-format off
    const SCatalogueRow rows[] = {
        {messageListRequest(kVersion), "GET /zunoCert/zunoBBS1.phtml?build=4.02.001%20Dev HTTP/1.1", false, "", "/"},
        {messagePostRequest(nick, kMail, QStringLiteral("a&b=c"), kNow), "POST /zunoCert/zunoBBS1post.phtml HTTP/1.1", true,
         "act=bbsPost&userName=%82%BD%82%EB%82%A4&userMail=taro%40example.jp&passText=" + pass.toLatin1() + "&message=a%26b%3Dc",
         "/zunoCert/zunoBBS1post.phtml"},
        {tipsListRequest(), "POST /zunoCert/zunoTips.phtml HTTP/1.1", true, "tipNo=0", "/index.html"},
        {tipTextRequest(12), "POST /zunoCert/zunoTips.phtml HTTP/1.1", true, "tipNo=12", "/index.html"},
        {tipVoteRequest(12, tipEval(0), kMail), "POST /zunoCert/zunoTips.phtml HTTP/1.1", true,
         "tipNo=12&eval=7&userMail=taro%40example.jp", "/index.html"},
        {tipCommentsRequest(3), "POST /zunoCert/zunoTipsCmnt.phtml HTTP/1.1", true, "tipNo=3", "/index.html"},
        {commentPostRequest(3, QStringLiteral("jiro"), QStringLiteral("x&tipNo=9")), "POST /zunoCert/zunoTipsCmnt.phtml HTTP/1.1",
         true, "tipNo=3&by=jiro&comment=x%26tipNo%3D9", "/index.html"},
        {tipPostRequest(kVersion, QStringLiteral("jiro"), kMail, QStringLiteral("全般"), QStringLiteral("h 1"),
                        QStringLiteral("d+e"), kNow),
         "POST /zunoCert/zunoTipsPost.phtml HTTP/1.1", true,
         "act=doPost&buildNo=402001&userName=jiro&userMail=taro%40example.jp&passText=" + pass.toLatin1()
             + "&class=%91S%94%CA&headline=h%201&details=d%2Be",
         "/zunoCert/zunoTipsPost.phtml"},
        {questionnaireListRequest(), "POST /zuno/voteRaw.phtml HTTP/1.1", false, "timeOpt=1", "/index.html"},
        {questionnaireItemsRequest(12), "POST /zuno/voteRaw.phtml HTTP/1.1", true, "voteNo=000012", "/"},
        {voteRequest(12, 3, kMail), "POST /zuno/voteRaw.phtml HTTP/1.1", true,
         "act=vote&voteNo=000012&itemNo=000003&userMail=taro%40example.jp", "/"},
        {newItemRequest(12, kMail, QStringLiteral("ｶﾅ 1")), "POST /zuno/voteRaw.phtml HTTP/1.1", true,
         "act=newItem&voteNo=000012&userMail=taro%40example.jp&itemText=%B6%C5%201", "/"},
        {startPageTextRequest(kVersion), "GET /zuno/info.txt?from=4.02.001 HTTP/1.1", false, "", "/"},
    };
    // clang-format on
    for (const SCatalogueRow &row : rows) {
        SCOPED_TRACE(row.requestLine);
        // Cleared for each row so that index 0 is this row's test page and index 1 its real
        // request. The size assertion below guards both indexes.
        host.requestLines.clear();
        host.requestHeaders.clear();
        host.requestBodies.clear();
        const SServiceReply reply = runWebService(*web, row.request);
        EXPECT_TRUE(reply.reached);
        EXPECT_TRUE(reply.message.isEmpty()) << reply.message.toStdString();
        ASSERT_EQ(host.requestLines.size(), 2);
        EXPECT_EQ(host.requestLines[0], QStringLiteral("GET %1 HTTP/1.1").arg(QLatin1String(row.testPath)));
        EXPECT_EQ(host.requestLines[1], QLatin1String(row.requestLine));
        EXPECT_EQ(host.requestBodies[1], row.body);
        // The header set is built up from the row and compared as a whole, so an extra header
        // fails the test just as a missing one does. A POST adds the content type and the length
        // of the expected body; a GET adds the two cache headers.
        QList<QByteArray> expected = {row.requestLine, "Host: 127.0.0.1:PORT"};
        if (row.request.post)
            expected << "Content-Type: application/x-www-form-urlencoded"
                     << "Content-Length: " + QByteArray::number(row.body.size());
        if (row.standard)
            expected << "Accept: text/*";
        expected << "User-Agent: zuno"
                 << "Connection: Keep-Alive"
                 << "Accept-Encoding: identity"
                 << "Accept-Language: ja,*";
        if (!row.request.post)
            expected << "Cache-Control: no-cache"
                     << "Pragma: no-cache";
        QList<QByteArray> got = lastHeaders();
        // Sorting starts after the first entry: the request line must stay in front, while the
        // order of the headers is left free.
        std::sort(expected.begin() + 1, expected.end());
        std::sort(got.begin() + 1, got.end());
        EXPECT_EQ(got, expected);
    }
}

TEST_F(WebServicesTest, TrickyValuesArriveAsTheirCp932Bytes)
{
    const QString values[] = {
        QStringLiteral("100% & 50%41 = a+b"),
        QStringLiteral("漢字とｶﾀｶﾅ、全角　空白"),
        QStringLiteral("&tipNo=9&eval=1"),
        QStringLiteral(" lead and trail "),
    };
    for (const QString &v : values) {
        SCOPED_TRACE(v.toStdString());
        host.posts.clear();
        ASSERT_TRUE(runWebService(*web, messagePostRequest(v, kMail, v, kNow)).ok());
        ASSERT_EQ(host.posts.size(), 1);
        const auto &form = host.posts[0];
        EXPECT_EQ(form.value("userName"), cp932(v));
        EXPECT_EQ(form.value("message"), cp932(v));
        EXPECT_EQ(form.value("userMail"), cp932(kMail));
        // The five are act, userName, userMail, passText and message. The value "&tipNo=9&eval=1"
        // would add keys of its own if its ampersands were sent plain.
        EXPECT_EQ(form.keys().size(), 5);  // nothing injected
        host.posts.clear();
        ASSERT_TRUE(runWebService(*web, commentPostRequest(7, v, v)).ok());
        EXPECT_EQ(host.posts[0].value("tipNo"), QByteArray("7"));
        EXPECT_EQ(host.posts[0].value("comment"), cp932(v));
    }
    // The board lists what was posted, decoded from CP932.
    const SServiceReply list = runWebService(*web, messageListRequest(kVersion));
    ASSERT_TRUE(list.ok());
    const QList<SBoardMessage> rows = parseBoardMessages(replyLines(list.body));
    // Clearing host.posts does not empty the board. Its two initial messages are followed by the
    // four posted in the loop, which gives six rows and puts values[1] at index 2 + 1 = 3.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0].by, QStringLiteral("たろう"));
    EXPECT_EQ(rows[3].message, values[1]);
}

TEST_F(WebServicesTest, StatusStallAndUnreachable)
{
    // Status other than 200: no body, no message.
    host.routes[QStringLiteral("/zuno/info.txt?from=4.02.001")] = {404, "missing"};
    host.handler = nullptr;
    SServiceReply r = runWebService(*web, startPageTextRequest(kVersion));
    // A 404 on the request itself is not reported as a failed connection: the test page had
    // answered, so reached is true and message stays empty. A caller has to look at status to
    // notice it.
    EXPECT_TRUE(r.reached);
    EXPECT_EQ(r.status, 404);
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_TRUE(r.message.isEmpty());

    // A stalled reply ends with a message after the time-out.
    host.routes[QStringLiteral("/zuno/info.txt?from=4.02.001")] = {200, "", true};
    r = runWebService(*web, startPageTextRequest(kVersion));
    // The test page had already answered when the reply stalled, so reached is true although the
    // exchange failed. Here the message, not reached, tells of the failure.
    EXPECT_TRUE(r.reached);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("サーバとの通信に失敗しました。"))) << r.message.toStdString();

    // No "<!doctype" page: the service's message, nothing sent.
    host.routes[QStringLiteral("/")] = {200, "<html>no doctype</html>"};
    host.requestLines.clear();
    r = runWebService(*web, questionnaireItemsRequest(1));
    EXPECT_FALSE(r.reached);
    EXPECT_EQ(r.message, QStringLiteral("サーバにアクセスできません。"));
    // The one recorded request is the test page; the questionnaire request was held back.
    EXPECT_EQ(host.requestLines.size(), 1);
    host.routes[QStringLiteral("/zunoCert/zunoBBS1post.phtml")] = {404, ""};
    r = runWebService(*web, messagePostRequest(QStringLiteral("a"), kMail, QStringLiteral("b"), kNow));
    // Posting a message uses its target page as the test page and has its own text for an
    // unreachable host, unlike the general one checked above.
    EXPECT_EQ(r.message, QString::fromUtf16(kMsgPostHostUnreachable));
    EXPECT_FALSE(r.message.contains(kMail));

    // Nobody listening, and no base at all.
    const quint16 port = host.serverPort();
    host.close();
    QUrl closed;
    ASSERT_TRUE(parseWebServiceBase(QStringLiteral("http://127.0.0.1:%1").arg(port), closed));
    CWebExchange gone(closed);
    EXPECT_EQ(runWebService(gone, tipsListRequest()).message, QStringLiteral("サーバにアクセスできません。"));
    // The braces matter: with round brackets this line would declare a function instead of an
    // exchange.
    CWebExchange none{QUrl()};
    EXPECT_EQ(runWebService(none, tipsListRequest()).message, QStringLiteral("サーバにアクセスできません。"));
}

TEST(WebReplies, LineEndsAndPreTables)
{
    // CR LF, LF and no final LF give the same lines; a CR inside a line goes.
    for (const char *body : {"x\r\n<pre>junk\r\na\tb\r\nc\r\n</pre>tail\r\nlastVote = 3",
                             "x\n<pre>junk\na\tb\nc\n</pre>tail\nlastVote = 3\n",
                             "x\n<pre>junk\na\t\rb\nc\n</pre>tail\nlastVote = 3"}) {
        SCOPED_TRACE(body);
        // Text on the same line as either tag is not a row, so "junk" and "tail" are both left
        // out. In these bodies the closing tag is on line index 4, and afterEnd is 5, the line
        // with lastVote.
        const QStringList lines = replyLines(body);
        const SPreTable t = preTable(lines);
        EXPECT_EQ(t.rows, (QStringList{"a\tb", "c"}));
        ASSERT_GE(t.afterEnd, 0);
        EXPECT_EQ(lines[t.afterEnd], QStringLiteral("lastVote = 3"));
    }
    EXPECT_TRUE(preTable(replyLines("a\nb\n")).rows.isEmpty());                    // no "<pre>"
    EXPECT_EQ(preTable(replyLines("<pre>\na\nb")).rows, (QStringList{"a", "b"}));  // no "</pre>"
    // Nothing follows the closing tag, so there is no index to give and -1 stands for that.
    // Callers must test for it before indexing the lines.
    EXPECT_EQ(preTable(replyLines("<pre>\na\n</pre>")).afterEnd, -1);
    // First field, an empty one, then one after two spaces.
    EXPECT_EQ(rowFields(QStringLiteral("one\t\t  three "), 4), (QStringList{"one", "", "three ", ""}));
}

TEST(WebReplies, BoardAndTips)
{
    const QStringList board =
        replyLines("<pre>\n1\t12/01 10:00\ttaro\thello\n2\t12/01\tjiro\n3\t12/02\t\tno name\n</pre>\n");
    const QList<SBoardMessage> msgs = parseBoardMessages(board);
    // An empty field still counts: the third row has four fields, one of them an empty name, and
    // is kept.
    ASSERT_EQ(msgs.size(), 2);  // the row with three fields is skipped
    EXPECT_EQ(msgs[0].message, QStringLiteral("hello"));
    EXPECT_EQ(msgs[1].by, QString());
    EXPECT_EQ(msgs[1].message, QStringLiteral("no name"));

    const QStringList tips =
        replyLines("<pre>\n1\t550\td1\ta\tc\tfirst\tx\n2\t0\td2\tb\tc\tsecond\t\n"
                   "3\tabc\td3\tc\tc\tthird\t\n4\t700\td4\td\tc\t\t\n5\t1234\td5\te\tc\tfifth\n</pre>\n");
    const QList<STipRow> rows = parseTipList(tips);
    // A score is divided by 100 and padded to four characters: 550 becomes " 5.5", and 1234
    // becomes "  12", without a decimal. The fifth row ends before its last field and is still
    // accepted.
    ASSERT_EQ(rows.size(), 4);  // reverse order, the row without a headline skipped
    EXPECT_EQ(rows[0].headline, QStringLiteral("fifth"));
    EXPECT_EQ(rows[0].score, QStringLiteral("  12"));
    EXPECT_EQ(rows[1].score, QStringLiteral("N/A"));  // not a number
    EXPECT_EQ(rows[2].score, QStringLiteral("N/A"));  // 0
    EXPECT_EQ(rows[3].score, QStringLiteral(" 5.5"));
    EXPECT_EQ(rows[3].commented, QStringLiteral("x"));
    // "scr" sorts "N/A" as 0; the first click sorts the highest first.
    EXPECT_LT(compareTipColumn(1, QStringLiteral(" 5.5"), QStringLiteral("N/A"), true), 0);
    EXPECT_EQ(compareTipColumn(1, QStringLiteral("N/A"), QStringLiteral("0"), false), 0);
    // Column 0 compares as numbers, so 10 comes after 9, while column 3 compares as text, where
    // "10" comes before "9".
    EXPECT_GT(compareTipColumn(0, QStringLiteral("10"), QStringLiteral("9"), false), 0);
    EXPECT_LT(compareTipColumn(3, QStringLiteral("10"), QStringLiteral("9"), false), 0);  // as text

    // Blanks at the end of a line are removed, the lines are joined again with CR LF, and text
    // after the closing tag is left out.
    EXPECT_EQ(parseTipText(replyLines("<pre>\nline one  \r\nline two\t\n</pre>\nafter\n")),
              QStringLiteral("line one\r\nline two\r\n"));
    const QList<STipComment> cm = parseTipComments(replyLines("<pre>\nd\tn\tc\nd2\tn2\t\n</pre>"));
    // The second row has an empty comment field and is dropped.
    ASSERT_EQ(cm.size(), 1);
    EXPECT_EQ(cm[0].comment, QStringLiteral("c"));
    // The value sent as eval falls as the index rises: index 0 gives 7 and index 4 gives 3.
    EXPECT_EQ(tipEval(0), 7);
    EXPECT_EQ(tipEval(4), 3);
}

TEST(WebReplies, Questionnaires)
{
    const QList<SQuestionnaireRow> list = parseQuestionnaires(
        replyLines("<pre>\n26/12/01 10:00 000012 Title one  \n\nshort line\n26/12/02 11:30 000013\n</pre>\n"));
    // A line is usable once it reaches the end of the six-digit number; the title may be missing
    // and is then empty. The number loses its leading zeros, so 000012 becomes "12", and the title
    // loses its trailing spaces.
    ASSERT_EQ(list.size(), 2);  // the empty and the short line are skipped
    EXPECT_EQ(list[0].number, QStringLiteral("12"));
    EXPECT_EQ(list[0].dateTime, QStringLiteral("26/12/01 10:00"));
    EXPECT_EQ(list[0].title, QStringLiteral("Title one"));
    EXPECT_EQ(list[1].title, QString());

    // clang-format off
    const struct {
        const char *reply;
        // Votes with their share of the total, padded to four characters before the percent sign:
        // 1 of 20 gives " 5.0%". With no votes at all the share is a plain 0, which avoids a
        // division by zero.
        QStringList counts;
        // The row whose number equals lastVote gets a star. A lastVote that is not a number, as in
        // the second case, marks no row.
        QStringList texts;
        // An average appears for two kinds of answer list. In the rating list S counts 7 and D
        // counts 3, so one vote each gives (7 + 3) / 2 = 5.00. In the numbered list the values are
        // 0 and 1, so one and three votes give (0 * 1 + 1 * 3) / 4 = 0.75. A rating without votes
        // has no summary.
        QString summary;
    } cases[] = {
        {"<pre>\n000001 000003 vi\n000002 000001 emacs\n</pre>\nlastVote = 2\n",
         {"3 (75.0%)", "1 (25.0%)"}, {"vi", "emacs*"}, ""},
        {"<pre>\n000001 000001 a\n000002 000019 b\n</pre>\nlastVote = x\n",
         {"1 ( 5.0%)", "19 (95.0%)"}, {"a", "b"}, ""},
        {"<pre>\n000001 000000 S (Excellent)\n000002 000000 A\n</pre>\n",
         {"0 (   0%)", "0 (   0%)"}, {"S (Excellent)", "A"}, ""},  // a rating without votes
        {"<pre>\n000001 000001 S (Excellent)\n000002 000000 A\n000003 000000 B\n000004 000000 C\n000005 000001 D\n</pre>\n",
         {"1 (50.0%)", "0 ( 0.0%)", "0 ( 0.0%)", "0 ( 0.0%)", "1 (50.0%)"},
         {"S (Excellent)", "A", "B", "C", "D"}, QStringLiteral("（評価結果平均 =  5.00, 投票数：2）")},
        {"<pre>\n000001 000004 S (Excellent)\n000002 000000 A\n</pre>\nlastVote = 1",
         {"4 (100.0%)", "0 ( 0.0%)"}, {"S (Excellent)*", "A"}, QStringLiteral("（評価結果平均 =  7.00, 投票数：4）")},
        {"<pre>\n000001 000001 0 \x82\xD6\x83\x46\n000002 000003 1\n</pre>\n",
         {"1 (25.0%)", "3 (75.0%)"}, {QStringLiteral("0 へェ"), "1"}, QStringLiteral("（平均 =  0.75ヘェ, 投票数：4）")},
        {"<pre>\nshort\n000001 00000\n000007 000002\n</pre>\n", {"2 (100.0%)"}, {""}, ""},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        const SAnswerTable t = parseAnswers(replyLines(c.reply));
        QStringList counts, texts;
        for (const SAnswerRow &r : t.rows) {
            counts << r.countText;
            texts << r.text;
        }
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(t.summary, c.summary);
    }
    // The last vote is read even when the table has no rows; a line with another name leaves it at
    // -1.
    EXPECT_EQ(parseAnswers(replyLines("<pre>\n</pre>\nlastVote = 5\n")).lastVote, 5);
    EXPECT_EQ(parseAnswers(replyLines("<pre>\n</pre>\nlast = 5\n")).lastVote, -1);
    // Counts compare by value in the answer mode, as text in the list.
    EXPECT_GT(compareVoteColumn(1, true, QStringLiteral("10 (50.0%)"), QStringLiteral("9 (45.0%)"), false), 0);
    // Compared as text "10" comes before "9", the opposite of the answer mode above.
    EXPECT_LT(compareVoteColumn(1, false, QStringLiteral("10"), QStringLiteral("9"), false), 0);
    EXPECT_LT(compareVoteColumn(0, false, QStringLiteral("12"), QStringLiteral("13"), false), 0);
    EXPECT_GT(compareVoteColumn(0, false, QStringLiteral("12"), QStringLiteral("13"), true), 0);
}

TEST(WebReplies, StartPageText)
{
    const QString text = QStringLiteral("お知らせ");
    // Copies the string's memory as it is, so the bytes are in the platform's order. The length is
    // doubled because QByteArray counts bytes, not characters.
    QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    EXPECT_EQ(decodeInfoText(utf16), text);
    EXPECT_EQ(decodeInfoText(utf16 + "A"), text);                                         // an odd last byte is dropped
    // The explicit length 2 keeps the zero byte after x; without it the constructor would stop
    // there and add a single byte.
    EXPECT_EQ(decodeInfoText(utf16 + QByteArray(2, '\0') + QByteArray("x\0", 2)), text);  // up to a zero character
    // Exactly 4096 bytes are shown whole, the 4097th and later never.
    QByteArray full(4096, '\0');
    // Sets the low byte of each two-byte character and leaves the high byte zero, so 4096 bytes
    // make 2048 letters.
    for (int i = 0; i < 4096; i += 2)
        full[i] = 'a';
    EXPECT_EQ(decodeInfoText(full).size(), 2048);
    EXPECT_EQ(decodeInfoText(full + QByteArray("b\0", 2)).size(), 2048);
}

// Random reply bodies through every reader: no crash, no read out of bounds
// (run under the sanitizers by scripts/sanitize.sh).
TEST(WebReplies, RandomRepliesAreReadSafely)
{
    // The fixed seed repeats the same bodies in every run, so a failure can be reproduced.
    QRandomGenerator rng(48);
    // Weighted towards characters that mean something to the readers, such as digits, tabs, line
    // ends and bytes above 7F, so that more bodies get past the first checks.
    const QByteArray alphabet("0123456789 \t\r\n<pre></pre>lastVote = S (Excellent)\x81\x82\x83\xE0");
    for (int round = 0; round < 2000; ++round) {
        QByteArray body;
        const int n = int(rng.bounded(200));
        if (rng.bounded(2))
            body += "<pre>\n";
        // About three of four bytes come from the alphabet, the rest from the full range 0 to 255,
        // zero included. The opening and closing tags are added independently, so bodies with only
        // one of them occur too.
        for (int i = 0; i < n; ++i)
            body += rng.bounded(4) ? alphabet[int(rng.bounded(alphabet.size()))] : char(rng.bounded(256));
        if (rng.bounded(2))
            body += "\n</pre>\nlastVote = " + QByteArray::number(int(rng.bounded(10)));
        // Printed as hex because a body may hold zero bytes and broken characters that plain
        // output would cut off or garble.
        EXPECT_TRUE(readEveryReply(body)) << body.toHex().constData();
    }
}

}  // namespace
