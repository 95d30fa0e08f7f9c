/*
 * Answers a request in two stages: the lambda stored in handler passes it to serveCatalogue first,
 * and the base class looks in routes only when that returns false. The board, tips and
 * questionnaire replies are made in serveCatalogue from the posted form, while the fixed pages are
 * put into routes by the constructor. What is posted lands in public members, so a test can seed
 * them or read them back, and a later request can show what an earlier one stored.
 */
#pragma once
// A fake web host that speaks the whole catalogue of the editor's web
// services: the message board (posts are kept and listed), the tips board,
// the questionnaires, the start page text and a few HTML pages. Replies are
// CP932 text as the real host sends them; posted values are kept as the
// CP932 bytes they decode to. Used by the tests and by tools/znfakehost.

#include "tools/znfakehost/fakewebhost.h"

#include <QDateTime>

namespace fakehost {

// "a=1&b=%41" → {"a": "1", "b": "A"}: each value percent-decoded to bytes.
inline QMap<QByteArray, QByteArray> decodeForm(const QByteArray &body)
{
    // Keys are taken as sent, without decoding. A repeated key keeps its last value, and a '+'
    // stays a '+', since percent-decoding does not turn it into a space.
    QMap<QByteArray, QByteArray> out;
    for (const QByteArray &pair : body.split('&')) {
        // Only the first '=' separates: "a=b=c" gives key "a" and value "b=c". A pair without '='
        // is dropped, so an empty body gives an empty map.
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            continue;
        out[pair.left(eq)] = QByteArray::fromPercentEncoding(pair.mid(eq + 1));
    }
    return out;
}

// The body goes in unescaped and has to be UTF-8, as the meta tag declares.
inline QByteArray doctypePage(const QByteArray &body)
{
    return "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>fake</title></head><body>" + body
           + "</body></html>\r\n";
}

}  // namespace fakehost

class CCatalogueHost : public CFakeWebHost {
public:
    struct SPost {
        QByteArray by, message;
    };
    QList<SPost> board;                         // newest last
    // Also holds forms that were then refused or sent to an unknown path, because serveCatalogue
    // appends before it looks at the target.
    QList<QMap<QByteArray, QByteArray>> posts;  // every decoded form, in order
    // Echoed below the item list; the initial value shows until a vote is posted.
    int lastVote = 2;
    // One list for all questionnaires: an added item shows up under every voteNo.
    QList<QByteArray> extraItems;

    // The base constructor already listens, but requests are served from the event loop, so the
    // routes and the handler are in place before the first one is read.
    explicit CCatalogueHost(quint16 port = 0) : CFakeWebHost(port)
    {
        // The board's rows (CP932 with a tab between fields).
        board.append(
            SPost{"\x82\xBD\x82\xEB\x82\xA4", "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD"});  // たろう こんにちは
        board.append(SPost{"hanako", "Zuno 4 \x82\xF0\x8E\x67\x82\xC1\x82\xC4\x82\xDC\x82\xB7"});  // を使ってます
        const QByteArray page = fakehost::doctypePage("fake host");
        // "/" replaces the reply the base class had set for it.
        for (const char *p : {"/", "/index.html", "/zunoCert/zunoBBS1post.phtml", "/zunoCert/zunoTipsPost.phtml"})
            routes[QString::fromLatin1(p)] = {200, page};
        // The start page text, UTF-16LE: "Zuno からのお知らせ" and two lines.
        routes[QStringLiteral("/zuno/info.txt?from=4.02.001")] = {200, infoText()};
        routes[QStringLiteral("/page.html")] = {200, htmlPage()};
        // This page and the next are the targets of the links in htmlPage. A query is part of the
        // key, so "/b.cgi" without "?q=1" is not found.
        routes[QStringLiteral("/b/c.html")] = {200, fakehost::doctypePage("<h1>c.html</h1><p>second page</p>")};
        routes[QStringLiteral("/b.cgi?q=1")] = {200, fakehost::doctypePage("<h1>b.cgi</h1>")};
        routes[QStringLiteral("/long.html")] = {200, longPage()};
        handler = [this](const QByteArray &method, const QString &target, const QByteArray &body, SFakeRoute &reply) {
            return serveCatalogue(method, target, body, reply);
        };
    }

    static QByteArray infoText()
    {
        const QString text = QStringLiteral("Zuno からのお知らせ\r\n\r\n・最新ビルド 4.02.003 を公開しました。\r\n"
                                            "・1行掲示板、One Point Tips、アンケートもご利用ください。\r\n");
        // Two bytes for each UTF-16 unit, in the machine's own byte order and without a byte order
        // mark. The constructor copies the bytes, so they outlive text.
        return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    }

    static QByteArray htmlPage()
    {
        return fakehost::doctypePage(
            "<h1>Zuno fake host</h1><p>HTML \xE3\x83\x93\xE3\x83\xA5\xE3\x83\xBC\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xB9"
            "\xE3\x83\x88</p><p><a href=\"/b/c.html\">/b/c.html</a></p><p><a href=\"/b.cgi?q=1\">b.cgi</a></p>");
    }

    static QByteArray longPage()
    {
        QByteArray b = "<h1>long</h1>";
        for (int i = 1; i <= 300; ++i)
            b += "<p>line " + QByteArray::number(i) + "</p>";
        return fakehost::doctypePage(b);
    }

private:
    // Returning false leaves the request to routes, and anything put in reply is then discarded.
    bool serveCatalogue(const QByteArray &method, const QString &target, const QByteArray &body, SFakeRoute &reply)
    {
        // The '?' is part of the match: the list is served only when a query follows, whatever it
        // says.
        if (target.startsWith(QLatin1String("/zunoCert/zunoBBS1.phtml?")) && method == "GET") {
            QByteArray t = "<html><body>\n<pre>\n";
            // Row number and minute both come from the index: the first row is "1" at 10:10, the
            // second "2" at 10:11.
            for (qsizetype i = 0; i < board.size(); ++i)
                t += QByteArray::number(i + 1) + "\t2026/12/15 10:" + QByteArray::number(10 + i) + "\t" + board[i].by
                     + "\t" + board[i].message + "\r\n";
            reply = {200, t + "</pre>\n</body></html>\n"};
            return true;
        }
        if (method != "POST")
            return false;
        const QMap<QByteArray, QByteArray> form = fakehost::decodeForm(body);
        posts << form;
        if (target == QLatin1String("/zunoCert/zunoBBS1post.phtml")) {
            // A refused post is not an error reply: routes holds a page for this path, so the
            // client gets that HTML page with status 200 instead of "OK".
            if (form.value("act") != "bbsPost" || form.value("message").isEmpty())
                return false;
            board.append(SPost{form.value("userName"), form.value("message")});
            reply = {200, "OK\n"};
            return true;
        }
        if (target == QLatin1String("/zunoCert/zunoTips.phtml")) {
            // A missing or non-numeric tipNo becomes 0, which asks for the list below.
            const int tipNo = form.value("tipNo").toInt();
            // "eval" wins over tipNo, and the vote leaves no trace except in posts.
            if (form.contains("eval")) {
                reply = {200, "voted\n"};
            } else if (tipNo == 0) {
                reply = {200,
                         "<pre>\n"
                         "1\t550\t12/01\ttaro\t\x91\x53\x94\xCA\tCtrl+G \x82\xC5\x8D\x73\x94\xD4\x8D\x86\t2\n"
                         "2\t0\t12/02\thanako\tvi\t:%s \x82\xCC\x8E\x67\x82\xA2\x95\xFB\t0\n"
                         "3\t700\t12/03\tjiro\t\x8C\x9F\x8D\xF5\tAlt+F3 "
                         "\x82\xC5\x83\x6E\x83\x43\x83\x89\x83\x43\x83\x67\x8F\xC1\x8B\x8E\t1\n"
                         "</pre>\n"};
            } else {
                reply = {200, "<pre>\ntip " + QByteArray::number(tipNo) + " details  \r\nsecond line\r\n</pre>\n"};
            }
            return true;
        }
        if (target == QLatin1String("/zunoCert/zunoTipsCmnt.phtml")) {
            // The mere presence of "comment" counts as posting, even with an empty value; the
            // listed comments stay the same.
            reply = {200,
                     form.contains("comment") ? QByteArray("posted\n")
                                              : QByteArray("<pre>\n12/05\tjiro\tuseful\n12/06\tsaburo\t\n</pre>\n")};
            return true;
        }
        if (target == QLatin1String("/zunoCert/zunoTipsPost.phtml")) {
            reply = {200, "OK\n"};
            return true;
        }
        if (target == QLatin1String("/zuno/voteRaw.phtml")) {
            const QByteArray act = form.value("act");
            if (act == "vote") {
                // Only the choice is remembered; the counts in the item list do not change.
                lastVote = form.value("itemNo").toInt();
                reply = {200, "voted\n"};
            } else if (act == "newItem") {
                extraItems << form.value("itemText");
                reply = {200, "added\n"};
            } else if (form.contains("timeOpt")) {
                reply = {
                    200,
                    "<pre>\n"
                    "26/12/01 10:00 000012 \x8D\x44\x82\xAB\x82\xC8\x83\x4C\x81\x5B\x83\x6F\x83\x43\x83\x93\x83\x68\n"
                    "26/12/03 21:30 000013 Zuno 4 \x82\xCC\x95\x5D\x89\xBF\n"
                    "</pre>\n"};
            } else {
                QByteArray t = "<pre>\n";
                // 000013 is the second questionnaire of the list above; any other voteNo, or none,
                // gets the two-item list.
                if (form.value("voteNo") == "000013")
                    t += "000001 000003 S (Excellent)\n000002 000001 A\n000003 000000 B\n000004 000000 C\n"
                         "000005 000000 D\n";
                else
                    t += "000001 000003 vi\n000002 000001 emacs\n";
                // Added items are numbered from 10, padded to six digits: the first is 000010, the
                // second 000011, clear of the fixed rows.
                for (qsizetype i = 0; i < extraItems.size(); ++i)
                    t += QByteArray::number(10 + i).rightJustified(6, '0') + " 000000 " + extraItems[i] + "\n";
                t += "</pre>\nlastVote = " + QByteArray::number(lastVote) + "\n";
                reply = {200, t};
            }
            return true;
        }
        return false;
    }
};
