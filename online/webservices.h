#pragma once
// The web services of the editor's host, decided without windows: the
// catalogue of requests (paths, queries and form bodies byte for byte), the
// form encoding, the pass text, the exchange of one service with its
// messages, and the readers of the replies.
//
// Form values are the text's CP932 bytes with every byte but the unreserved
// ones (A-Z a-z 0-9 "-" "." "_" "~") written as "%XX" (upper-case hex), so
// "%", "&", "=", "+", blanks and multi-byte characters arrive on the server
// as the same CP932 bytes and no value can add a field. Query values are
// encoded the same way (the board's "build=4.02.001%20Dev").
//
// Pass text: FNV-1a (32 bits: offset basis 0x811c9dc5, prime 0x01000193)
// over the UTF-8 bytes of the mail address followed by the local date and
// hour "yyyyMMddHH", written as eight lower-case hex digits. The server
// computes the same over the hour it receives the post in (and the hour
// before, for posts made at the turn of the hour).
//
// Replies are read as lines (after each LF, CR dropped, CP932). Tables sit
// between a line beginning with "<pre>" and one beginning with "</pre>"
// (both marker lines excluded; no "</pre>": to the end). Tab-separated rows
// are split like nextField; fixed-column rows shorter than their number
// columns are skipped.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class CWebExchange;

// ---- Encoding ----

QByteArray formValue(const QString &text);
// "name=value&..." with each value through formValue; names are ASCII.
QByteArray formBody(const QList<std::pair<const char *, QString>> &fields);
// "%Y%m%d%H" of the local time.
QString passStamp(const QDateTime &localTime);
QString makePassText(const QString &mail, const QDateTime &localTime = QDateTime::currentDateTime());

// The user's mail ("userMail") and the nickname of the boards ("nickname",
// else "userName"), from the profile's "Settings".
QString webUserMail();
QString webNickname();

// ---- The catalogue ----

enum class EWebService {
    MessageList,
    MessagePost,
    TipsList,
    TipText,
    TipVote,
    TipComments,
    CommentPost,
    TipPost,
    QuestionnaireList,
    QuestionnaireItems,
    Vote,
    NewItem,
    StartPageText,
};

struct SWebRequest {
    EWebService service = EWebService::MessageList;
    bool post = false;
    QString pathAndQuery;          // encoded already
    bool standardHeaders = false;  // "Accept: text/*" and "User-Agent: zuno"
    QByteArray form;               // the body of a POST
    QString testPath;              // the reachability test's page
};

SWebRequest messageListRequest(const QString &versionText);
SWebRequest messagePostRequest(const QString &nickname, const QString &mail, const QString &message,
                               const QDateTime &now = QDateTime::currentDateTime());
SWebRequest tipsListRequest();
SWebRequest tipTextRequest(int tipNo);
SWebRequest tipVoteRequest(int tipNo, int eval, const QString &mail);
SWebRequest tipCommentsRequest(int tipNo);
SWebRequest commentPostRequest(int tipNo, const QString &by, const QString &comment);
// buildNo is the running build value written with "%05x".
SWebRequest tipPostRequest(const QString &versionText, const QString &name, const QString &mail,
                           const QString &tipClass, const QString &headline, const QString &details,
                           const QDateTime &now = QDateTime::currentDateTime());
SWebRequest questionnaireListRequest();
SWebRequest questionnaireItemsRequest(int voteNo);
SWebRequest voteRequest(int voteNo, int itemNo, const QString &mail);
SWebRequest newItemRequest(int voteNo, const QString &mail, const QString &itemText);
SWebRequest startPageTextRequest(const QString &versionText);

// The message shown when the host does not answer the reachability test.
QString unreachableMessage(EWebService service);
extern const char16_t *const kMsgHostUnreachable;      // "サーバにアクセスできません。"
extern const char16_t *const kMsgPostHostUnreachable;  // the long message of the two posts

// ---- Running one service ----

struct SServiceReply {
    bool reached = false;  // the reachability test passed and a request was sent
    int status = 0;        // 0 after a transport error
    QByteArray body;       // of a 200 reply
    QString message;       // to show the user; empty when nothing is to be said
    bool ok() const { return reached && status == 200; }
};

// Reachability test, then the request. An unreachable host gives the
// service's message; a transport error (refused, reset, timed out) a
// message with the system's text; any other status nothing.
SServiceReply runWebService(CWebExchange &web, const SWebRequest &request);

// ---- Reading replies ----

// Rows between the "<pre>" and "</pre>" lines; afterEnd is the index of the
// line after "</pre>" (-1 when there is none).
struct SPreTable {
    QStringList rows;
    qsizetype afterEnd = -1;
};
SPreTable preTable(const QStringList &lines);
// Tab-separated fields of a row, padded with empty ones to at least n.
QStringList rowFields(const QString &row, int n);
QString rightTrimmed(const QString &s);

struct SBoardMessage {
    QString number, dateTime, by, message;
};
// Rows with an empty message are skipped.
QList<SBoardMessage> parseBoardMessages(const QStringList &lines);

struct STipRow {
    QString number, score, date, by, tipClass, headline, commented;
};
// In display order: the reply's rows reversed, those without a headline
// skipped; score is "N/A" for 0 or a non-number, else score/100 by "%4.2g".
QList<STipRow> parseTipList(const QStringList &lines);
QString tipScoreText(const QString &field);
// The table's lines trimmed at the end, each followed by CR LF.
QString parseTipText(const QStringList &lines);

struct STipComment {
    QString date, name, comment;
};
QList<STipComment> parseTipComments(const QStringList &lines);
// S A B C D (index 0-4) are sent as 7 down to 3.
inline int tipEval(int gradeIndex)
{
    return 7 - gradeIndex;
}
// Column order of the tips list: columns 0 and 1 as numbers (difference
// × 100, truncated), others as text; negated when descending.
int compareTipColumn(int column, const QString &a, const QString &b, bool descending);

struct SQuestionnaireRow {
    QString number;    // column 0: without leading zeros
    QString dateTime;  // column 1: date, a space, time
    QString title;     // column 2
};
QList<SQuestionnaireRow> parseQuestionnaires(const QStringList &lines);

enum class EQuestionnaireKind { Plain, Rating, Hee };
struct SAnswerRow {
    int number = 0;
    int count = 0;
    QString numberText;  // column 0
    QString countText;   // column 1: "3 (75.0%)", "0 (   0%)"
    QString text;        // column 2, "*" after the last vote
};
struct SAnswerTable {
    QList<SAnswerRow> rows;
    int lastVote = -1;  // -1: none
    EQuestionnaireKind kind = EQuestionnaireKind::Plain;
    qint64 total = 0;
    QString summary;  // empty for a plain questionnaire and for one without votes
};
SAnswerTable parseAnswers(const QStringList &lines);
// Column order of the questionnaire dialog: column 0, and column 1 in the
// answer mode, by their leading decimal values; others as text.
int compareVoteColumn(int column, bool answerMode, const QString &a, const QString &b, bool descending);

// The start page's text: at most 4096 bytes of UTF-16LE up to the first
// zero character; an odd last byte is dropped.
QString decodeInfoText(const QByteArray &bytes);
constexpr int kInfoTextBytes = 4096;

// A reply body through every reader above and the release check's; false
// when one gives what no reply may: a negative count or total, or a start
// page text past its limit. The random-reply test and the fuzz target use it.
bool readEveryReply(const QByteArray &body);
