/*
 * Builds the requests of the editor's web services and reads their replies. A builder returns an
 * SWebRequest whose body and query are already encoded; runWebService tests that the host answers,
 * sends the request and hands back the body of a 200 reply. A table body, split into lines, goes
 * to the parser of its service, which cuts rows at tabs or at fixed columns, while the start
 * page's text is decoded from raw bytes. Nothing is kept between calls: apart from the two profile
 * readers, the functions work on their arguments alone.
 */
#include "online/webservices.h"

#include "engine/codec.h"
#include "engine/fieldscan.h"
#include "engine/profile.h"
#include "online/releasecheck.h"
#include "online/webexchange.h"

#include <algorithm>

// The header's extern declarations give these two constants external linkage. A const pointer at
// namespace scope would otherwise be private to this source file, so the header has to be included
// before them.
const char16_t *const kMsgHostUnreachable = u"サーバにアクセスできません。";
const char16_t *const kMsgPostHostUnreachable =
    u"インターネットにつながっていないか、Zuno サーバがダウンしているようです。\r\n"
    u"インターネット設定を確認するか、しばらく待って認証要求を行ってください。";

namespace {

// Plain ASCII ranges instead of a library classification, so the answer depends on no locale and
// bytes from 0x80 up are refused, which makes formValue write them as "%XX".
bool isUnreserved(unsigned char b)
{
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.'
           || b == '_' || b == '~';
}

// Zero-padded to at least six digits, as the questionnaire page's number fields are sent: 42
// becomes "000042". A longer number is not cut.
QString number6(int n)
{
    return QString::asprintf("%06d", n);
}

// Shared by the POST builders. The form must be encoded by the caller, because it is put into the
// request as it stands and runWebService passes it on unchanged.
SWebRequest postRequest(EWebService service, const char *path, bool standardHeaders, QByteArray form,
                        const char *testPath)
{
    SWebRequest r;
    r.service = service;
    r.post = true;
    r.pathAndQuery = QString::fromLatin1(path);
    r.standardHeaders = standardHeaders;
    r.form = std::move(form);
    r.testPath = QString::fromLatin1(testPath);
    return r;
}

// Leaves post and standardHeaders false and the form empty, so runWebService takes its get branch.
// The caller encodes the query values.
SWebRequest getRequest(EWebService service, const QString &pathAndQuery, const char *testPath)
{
    SWebRequest r;
    r.service = service;
    r.pathAndQuery = pathAndQuery;
    r.testPath = QString::fromLatin1(testPath);
    return r;
}

// The leading decimal value of a text (0 when it has none).
long long leadingDecimal(const QString &s)
{
    long long v = 0;
    qsizetype i = 0;
    const bool negative = !s.isEmpty() && s[0] == u'-';
    if (negative)
        ++i;
    // The cap is applied after each digit, so v stays at or below 2^40 and v * 10 + 9 can't
    // overflow however long the digit run is. The scan stops at the first other character: "12
    // (75.0%)" gives 12.
    for (; i < s.size() && s[i].unicode() >= '0' && s[i].unicode() <= '9'; ++i)
        v = std::min<long long>(v * 10 + (s[i].unicode() - '0'), 1LL << 40);
    return negative ? -v : v;
}

int sign(long long v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

int compareText(const QString &a, const QString &b)
{
    return sign(a.compare(b, Qt::CaseSensitive));
}

}  // namespace

// Encodes bytes, not characters. In CP932 the second byte of a character may be an ASCII letter:
// "ア" is 0x83 0x41 and comes out as "%83A", which decodes to the same two bytes.
QByteArray formValue(const QString &text)
{
    QByteArray bytes;
    wideToAnsiBytes(QStringView(text), bytes);
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        // The conversion to unsigned must come before the shift: a negative char would give a
        // negative index into hex. Byte 0x26 ("&") picks hex[2] and hex[6] and is written "%26".
        const auto b = static_cast<unsigned char>(c);
        if (isUnreserved(b)) {
            out += c;
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

// An empty body marks the first field, so the "&" goes between fields and not before the first.
// The fields a = "1" and b = "x y" give "a=1&b=x%20y". Names are copied without encoding.
QByteArray formBody(const QList<std::pair<const char *, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += name;
        body += '=';
        body += formValue(value);
    }
    return body;
}

QString passStamp(const QDateTime &localTime)
{
    return localTime.toString(QStringLiteral("yyyyMMddHH"));
}

QString makePassText(const QString &mail, const QDateTime &localTime)
{
    // The hour is part of the hashed text, so the same mail gives another pass text in the next
    // hour. No time zone is converted here: localTime must already be the local time.
    const QByteArray bytes = (mail + passStamp(localTime)).toUtf8();
    uint32_t h = 0x811c9dc5u;
    for (char c : bytes) {
        // The XOR before the multiplication is what makes this FNV-1a. Without the unsigned
        // conversion a byte from 0x80 up would be sign-extended and flip the upper 24 bits too.
        // The product wraps at 32 bits, as the hash requires.
        h ^= static_cast<unsigned char>(c);
        h *= 0x01000193u;
    }
    return QString::asprintf("%08x", h);
}

QString webUserMail()
{
    return getProfileString(QStringLiteral("Settings"), QStringLiteral("userMail"));
}

QString webNickname()
{
    // userName is read first because it serves as the default of the nickname lookup.
    const QString name = getProfileString(QStringLiteral("Settings"), QStringLiteral("userName"));
    return getProfileString(QStringLiteral("Settings"), QStringLiteral("nickname"), name);
}

SWebRequest messageListRequest(const QString &versionText)
{
    return getRequest(EWebService::MessageList,
                      QStringLiteral("/zunoCert/zunoBBS1.phtml?build=") + QString::fromLatin1(formValue(versionText)),
                      "/");
}

// passText is computed from the same mail that goes out as userMail. The two must stay in step,
// since the receiver recomputes the text from the mail and the hour.
SWebRequest messagePostRequest(const QString &nickname, const QString &mail, const QString &message,
                               const QDateTime &now)
{
    return postRequest(EWebService::MessagePost,
                       "/zunoCert/zunoBBS1post.phtml",
                       true,
                       formBody({{"act", QStringLiteral("bbsPost")},
                                 {"userName", nickname},
                                 {"userMail", mail},
                                 {"passText", makePassText(mail, now)},
                                 {"message", message}}),
                       "/zunoCert/zunoBBS1post.phtml");
}

SWebRequest tipsListRequest()
{
    return postRequest(EWebService::TipsList, "/zunoCert/zunoTips.phtml", true, "tipNo=0", "/index.html");
}

// Uses the page of tipsListRequest, where tipNo 0 asks for the list. Calling this with 0 therefore
// builds the same body as the list request, so a single tip needs a nonzero number.
SWebRequest tipTextRequest(int tipNo)
{
    return postRequest(EWebService::TipText,
                       "/zunoCert/zunoTips.phtml",
                       true,
                       formBody({{"tipNo", QString::number(tipNo)}}),
                       "/index.html");
}

// Goes to the same page as tipTextRequest; the eval and userMail fields are what set a vote apart
// from reading the tip. eval is the value from tipEval, not the index of the grade.
SWebRequest tipVoteRequest(int tipNo, int eval, const QString &mail)
{
    return postRequest(
        EWebService::TipVote,
        "/zunoCert/zunoTips.phtml",
        true,
        formBody({{"tipNo", QString::number(tipNo)}, {"eval", QString::number(eval)}, {"userMail", mail}}),
        "/index.html");
}

SWebRequest tipCommentsRequest(int tipNo)
{
    return postRequest(EWebService::TipComments,
                       "/zunoCert/zunoTipsCmnt.phtml",
                       true,
                       formBody({{"tipNo", QString::number(tipNo)}}),
                       "/index.html");
}

// Shares its page with tipCommentsRequest and differs from it by the by and comment fields.
SWebRequest commentPostRequest(int tipNo, const QString &by, const QString &comment)
{
    return postRequest(EWebService::CommentPost,
                       "/zunoCert/zunoTipsCmnt.phtml",
                       true,
                       formBody({{"tipNo", QString::number(tipNo)}, {"by", by}, {"comment", comment}}),
                       "/index.html");
}

SWebRequest tipPostRequest(const QString &versionText, const QString &name, const QString &mail,
                           const QString &tipClass, const QString &headline, const QString &details,
                           const QDateTime &now)
{
    // "%05x" pads to five hex digits but does not shorten a larger value: 0x1a2 is sent as
    // "001a2".
    const QString buildNo = QString::asprintf("%05x", uint32_t(buildValue(versionBuildDigits(versionText))));
    return postRequest(EWebService::TipPost,
                       "/zunoCert/zunoTipsPost.phtml",
                       true,
                       formBody({{"act", QStringLiteral("doPost")},
                                 {"buildNo", buildNo},
                                 {"userName", name},
                                 {"userMail", mail},
                                 {"passText", makePassText(mail, now)},
                                 {"class", tipClass},
                                 {"headline", headline},
                                 {"details", details}}),
                       "/zunoCert/zunoTipsPost.phtml");
}

// The one POST here that is sent without the standard headers. Its fixed body consists of
// unreserved characters around the "=", so it needs no formBody.
SWebRequest questionnaireListRequest()
{
    return postRequest(EWebService::QuestionnaireList, "/zuno/voteRaw.phtml", false, "timeOpt=1", "/index.html");
}

SWebRequest questionnaireItemsRequest(int voteNo)
{
    return postRequest(
        EWebService::QuestionnaireItems, "/zuno/voteRaw.phtml", true, formBody({{"voteNo", number6(voteNo)}}), "/");
}

SWebRequest voteRequest(int voteNo, int itemNo, const QString &mail)
{
    return postRequest(EWebService::Vote,
                       "/zuno/voteRaw.phtml",
                       true,
                       formBody({{"act", QStringLiteral("vote")},
                                 {"voteNo", number6(voteNo)},
                                 {"itemNo", number6(itemNo)},
                                 {"userMail", mail}}),
                       "/");
}

SWebRequest newItemRequest(int voteNo, const QString &mail, const QString &itemText)
{
    return postRequest(EWebService::NewItem,
                       "/zuno/voteRaw.phtml",
                       true,
                       formBody({{"act", QStringLiteral("newItem")},
                                 {"voteNo", number6(voteNo)},
                                 {"userMail", mail},
                                 {"itemText", itemText}}),
                       "/");
}

// Just the first word of the version text is sent, while messageListRequest sends the whole text.
SWebRequest startPageTextRequest(const QString &versionText)
{
    return getRequest(EWebService::StartPageText,
                      QStringLiteral("/zuno/info.txt?from=")
                          + QString::fromLatin1(formValue(versionFirstWord(versionText))),
                      "/");
}

QString unreachableMessage(EWebService service)
{
    const bool post = service == EWebService::MessagePost || service == EWebService::TipPost;
    return QString::fromUtf16(post ? kMsgPostHostUnreachable : kMsgHostUnreachable);
}

SServiceReply runWebService(CWebExchange &web, const SWebRequest &request)
{
    SServiceReply out;
    // The test page comes first so that an unreachable host gives the message of the service
    // instead of a transport error. reached stays false on this path, which also keeps ok() false.
    if (!web.isServerReachable(request.testPath)) {
        out.message = unreachableMessage(request.service);
        return out;
    }
    out.reached = true;
    const SWebReply reply = request.post ? web.postForm(request.pathAndQuery, request.form, request.standardHeaders)
                                         : web.get(request.pathAndQuery, request.standardHeaders);
    // Returns before the status is copied, so status stays 0 and ok() is false although reached is
    // already true.
    if (reply.transportError) {
        // The system's text names the host and the path, never a form value.
        out.message = QStringLiteral("サーバとの通信に失敗しました。\r\n%1").arg(reply.errorText);
        return out;
    }
    out.status = reply.status;
    // The page of an error status is dropped. A caller sees an empty body and the status, and no
    // message is set.
    if (reply.status == 200)
        out.body = reply.body;
    return out;
}

QString rightTrimmed(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

// The markers are matched at the start of a line, so text may follow them. For the lines "x",
// "<pre>", "a", "</pre>", "lastVote = 2" the rows are just "a" and afterEnd is 4. Without a
// "<pre>" line the table is empty and afterEnd is -1.
SPreTable preTable(const QStringList &lines)
{
    SPreTable t;
    qsizetype i = 0;
    while (i < lines.size() && !lines[i].startsWith(QLatin1String("<pre>")))
        ++i;
    if (i == lines.size())
        return t;
    for (++i; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("</pre>"))) {
            // afterEnd is set just when a line really follows, so parseAnswers may use it as an
            // index after testing for >= 0.
            if (i + 1 < lines.size())
                t.afterEnd = i + 1;
            break;
        }
        t.rows << lines[i];
    }
    return t;
}

QStringList rowFields(const QString &row, int n)
{
    QStringList fields;
    const auto *pos = reinterpret_cast<const char16_t *>(row.constData());
    const char16_t *end = pos + row.size();
    QString f;
    while (pos < end && nextField(pos, end, f, u'\t'))
        fields << f;
    // The padding lets the parsers index their fixed field numbers without testing the size; a
    // short row yields empty fields, and the row is then dropped if its key field is one of them.
    while (fields.size() < n)
        fields << QString();
    return fields;
}

QList<SBoardMessage> parseBoardMessages(const QStringList &lines)
{
    QList<SBoardMessage> out;
    for (const QString &row : preTable(lines).rows) {
        const QStringList f = rowFields(row, 4);
        if (!f[3].isEmpty())
            out.append({f[0], f[1], f[2], f[3]});
    }
    return out;
}

// The score arrives in hundredths: "350" becomes 3.5 and is shown as " 3.5", four characters wide.
QString tipScoreText(const QString &field)
{
    bool ok = false;
    const int v = field.trimmed().toInt(&ok);
    if (!ok || v == 0)
        return QStringLiteral("N/A");
    return QString::asprintf("%4.2g", v / 100.0);
}

QList<STipRow> parseTipList(const QStringList &lines)
{
    QList<STipRow> out;
    for (const QString &row : preTable(lines).rows) {
        const QStringList f = rowFields(row, 7);
        if (!f[5].isEmpty())
            out.prepend({f[0], tipScoreText(f[1]), f[2], f[3], f[4], f[5], f[6]});
    }
    return out;
}

QString parseTipText(const QStringList &lines)
{
    QString text;
    // Blank rows are kept as empty lines, so the paragraphs of the tip survive.
    for (const QString &row : preTable(lines).rows)
        text += rightTrimmed(row) + QStringLiteral("\r\n");
    return text;
}

QList<STipComment> parseTipComments(const QStringList &lines)
{
    QList<STipComment> out;
    for (const QString &row : preTable(lines).rows) {
        const QStringList f = rowFields(row, 3);
        if (!f[2].isEmpty())
            out.append({f[0], f[1], f[2]});
    }
    return out;
}

// The first two columns need a numeric comparison because as text "10" would sort before "9".
int compareTipColumn(int column, const QString &a, const QString &b, bool descending)
{
    int r;
    if (column == 0 || column == 1) {
        // "N/A" and other non-numbers read as 0.
        const double d = (a.trimmed().toDouble() - b.trimmed().toDouble()) * 100;
        r = sign(static_cast<long long>(d));
    } else {
        r = compareText(a, b);
    }
    return descending ? -r : r;
}

// Columns are cut by offset: 0-7 the date, 9-13 the time, 15-20 the number and from 22 the title.
// A row of 21 characters thus has its number but no title, and is kept with an empty one.
QList<SQuestionnaireRow> parseQuestionnaires(const QStringList &lines)
{
    QList<SQuestionnaireRow> out;
    for (const QString &raw : preTable(lines).rows) {
        const QString line = rightTrimmed(raw);
        if (line.size() < 21)
            continue;  // empty or without its number columns
        out.append({QString::number(line.mid(15, 6).trimmed().toInt()),
                    line.left(8) + u' ' + line.mid(9, 5),
                    line.size() > 22 ? line.mid(22) : QString()});
    }
    return out;
}

// Works in two passes. The first reads the rows, the kind and the total; the second needs the
// finished total for the percentages and marks the last vote. Marking earlier would change the
// text that the kind is recognised by.
SAnswerTable parseAnswers(const QStringList &lines)
{
    SAnswerTable t;
    const SPreTable table = preTable(lines);
    for (const QString &raw : table.rows) {
        const QString line = rightTrimmed(raw);
        if (line.size() < 13)
            continue;
        SAnswerRow row;
        row.number = line.left(6).trimmed().toInt();
        // A negative count is raised to 0, so total, a sum of these values, can't become negative.
        // readEveryReply tests for both.
        row.count = std::max(0, line.mid(7, 6).trimmed().toInt());
        row.numberText = QString::number(row.number);
        row.text = line.size() > 14 ? line.mid(14) : QString();
        if (row.number == 1) {
            if (row.text == QLatin1String("S (Excellent)"))
                t.kind = EQuestionnaireKind::Rating;
            else if (row.text == QStringLiteral("0 へェ"))
                t.kind = EQuestionnaireKind::Hee;
        }
        t.total += row.count;
        t.rows.append(row);
    }
    if (table.afterEnd >= 0) {
        const QString &line = lines[table.afterEnd];
        if (line.startsWith(QLatin1String("lastVote = ")))
            t.lastVote = line.mid(11).trimmed().toInt();
    }
    double weighted = 0;
    for (qsizetype i = 0; i < t.rows.size(); ++i) {
        SAnswerRow &row = t.rows[i];
        // With counts 3 and 1 the total is 4, which gives "3 (75.0%)" and "1 (25.0%)". The branch
        // for a total below 1 avoids a division by zero.
        row.countText = t.total < 1 ? QStringLiteral("0 (   0%)")
                                    : QString::asprintf("%d (%4.1f%%)", row.count, row.count * 100.0 / double(t.total));
        if (t.lastVote >= 0 && row.number == t.lastVote)
            row.text += u'*';
        // The weight is the row's position, not its number. For a rating, counts 3 and 1 in the
        // first two rows give (1*3 + 2*1) / 4 = 1.25, shown as 8 - 1.25 = 6.75, so the first row
        // is worth 7. The other kind counts from 0.
        if (t.kind == EQuestionnaireKind::Rating)
            weighted += double(i + 1) * row.count;
        else if (t.kind == EQuestionnaireKind::Hee)
            weighted += double(i) * row.count;
    }
    // Without votes there is no average to show.
    if (t.total > 0 && t.kind == EQuestionnaireKind::Hee)
        t.summary = QString::asprintf(
            "（平均 = %5.2fヘェ, 投票数：%lld）", weighted / t.total, static_cast<long long>(t.total));
    else if (t.total > 0 && t.kind == EQuestionnaireKind::Rating)
        t.summary = QString::asprintf(
            "（評価結果平均 = %5.2f, 投票数：%lld）", 8 - weighted / t.total, static_cast<long long>(t.total));
    return t;
}

int compareVoteColumn(int column, bool answerMode, const QString &a, const QString &b, bool descending)
{
    int r;
    // In the answer mode column 1 holds texts such as "3 (75.0%)", of which the count decides. In
    // the list of questionnaires it holds date and time and is compared as text.
    if (column == 0 || (column == 1 && answerMode))
        r = sign(leadingDecimal(a.trimmed()) - leadingDecimal(b.trimmed()));
    else
        r = compareText(a, b);
    return descending ? -r : r;
}

QString decodeInfoText(const QByteArray &bytes)
{
    // Clearing the lowest bit makes n even, so bytes[i + 1] in the loop stays inside the array
    // even when the reply ends in half a character.
    const qsizetype n = std::min<qsizetype>(bytes.size(), kInfoTextBytes) & ~qsizetype(1);
    QString text;
    text.reserve(n / 2);
    for (qsizetype i = 0; i < n; i += 2) {
        const char16_t u =
            char16_t(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (u == 0)
            break;
        text += QChar(u);
    }
    return text;
}

// Most results are thrown away on purpose: the parsers run here so that a crash or an endless loop
// on odd input shows up.
bool readEveryReply(const QByteArray &body)
{
    const QStringList lines = replyLines(body);
    parseBoardMessages(lines);
    parseTipList(lines);
    parseTipText(lines);
    parseTipComments(lines);
    parseQuestionnaires(lines);
    parseReleaseReply(lines);
    const SAnswerTable t = parseAnswers(lines);
    if (t.total < 0)
        return false;
    for (const SAnswerRow &r : t.rows)
        if (r.count < 0)
            return false;
    return decodeInfoText(body).size() <= kInfoTextBytes / 2;
}
