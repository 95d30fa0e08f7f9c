/*
 * Turns release replies, version texts and digest files into values the update check can compare,
 * show or put into a request. A reply passes through replyLines() and parseReleaseReply(); its
 * build text then becomes a candidate, from which the comparison value, display text and archive
 * name are derived. The functions share no state. Only isValidCandidate() rejects unsuitable text,
 * so it has to pass before a candidate is used in a path or file name.
 */
#include "online/releasecheck.h"

#include "engine/codec.h"
#include "updater/updatearchive.h"

#include <QRegularExpression>

namespace {

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// The argument must already have passed isHexDigit(); other characters would fall through to the
// last line and give a meaningless number.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return u - 'A' + 10;
}

QString trimmedRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

}  // namespace

QStringList replyLines(const QByteArray &body)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < body.size()) {
        qsizetype end = body.indexOf('\n', start);
        // A last line without LF still counts, whereas a final LF adds no empty line after it.
        if (end < 0)
            end = body.size();
        QByteArray bytes = body.mid(start, end - start);
        bytes.replace("\r", "");
        QString text;
        ansiBytesToWide(bytes.constData(), bytes.constData() + bytes.size(), text);
        lines << text;
        start = end + 1;
    }
    return lines;
}

SReleaseInfo parseReleaseReply(const QStringList &lines)
{
    SReleaseInfo info;
    for (const QString &raw : lines) {
        // Trimming comes first, so a line with an empty value shrinks to "build =", no longer
        // matches its prefix and leaves the earlier value in place.
        const QString line = trimmedRight(raw);
        if (line.startsWith(QLatin1String("build = ")))
            info.build = line.mid(8);
        else if (line.startsWith(QLatin1String("date = ")))
            info.date = line.mid(7);
        else if (line.startsWith(QLatin1String("sha256 = "))) {
            const QString d = line.mid(9).trimmed();
            // A malformed digest clears one read earlier, so a bad later line can't leave an older
            // digest standing.
            info.sha256 = isSha256Text(d) ? d.toLower() : QString();
        }
    }
    return info;
}

QString candidateBuild(const QString &buildText)
{
    QString c = buildText;
    c.remove(u'.');
    const qsizetype space = c.indexOf(u' ');
    if (space > 0)
        c.truncate(space);
    return c;
}

bool isValidCandidate(const QString &candidate)
{
    if (candidate.isEmpty() || candidate.size() > 8)
        return false;
    for (QChar c : candidate)
        if (!isHexDigit(c))
            return false;
    return true;
}

int32_t buildValue(const QString &text)
{
    // Unsigned arithmetic makes overflow well defined: each step beyond eight digits pushes the
    // highest one out.
    uint32_t v = 0;
    for (QChar c : text) {
        if (!isHexDigit(c))
            break;
        v = v * 16 + uint32_t(hexValue(c));
    }
    return int32_t(v);
}

QString displayVersion(const QString &candidate)
{
    // left() and mid() return whatever is there, so short or empty candidates need no length
    // check; an empty one gives "..".
    QString s = candidate.left(1) + u'.' + candidate.mid(1, 2) + u'.' + candidate.mid(3, 2);
    if (candidate.size() > 5 && candidate[5].unicode() >= '0' && candidate[5].unicode() <= '9')
        s += candidate[5];
    return s;
}

QString updateArchiveName(const QString &candidate)
{
    return QStringLiteral("zn") + candidate + QStringLiteral(".za.gz");
}

QString versionFirstWord(const QString &versionText)
{
    const qsizetype space = versionText.indexOf(u' ');
    return space > 0 ? versionText.left(space) : versionText;
}

QString versionBuildDigits(const QString &versionText)
{
    return versionFirstWord(versionText).remove(u'.');
}

QString releaseQueryPath(const QString &buildDigits, int checkReleaseFreq, bool automatic)
{
    QString path = QStringLiteral("/zuno/release.txt?build=") + buildDigits + QStringLiteral("&c=")
                   + QString::number(checkReleaseFreq);
    if (automatic)
        path += QStringLiteral("&a=1");
    return path;
}

QString notNewerMessage(const SReleaseInfo &info, int32_t candidateValue)
{
    // The three texts go in through one arg() call, so a "%1" inside the server's text is not
    // taken for a placeholder.
    return QStringLiteral("ご使用のものより新しいビルドはリリースされていませんでした。\r\n\r\n最新ビルド：%1 (%2) %3")
        .arg(info.build, QString::number(uint32_t(candidateValue), 16), info.date);
}

QString parseDigestFile(const QByteArray &body)
{
    // Without trimming, leading white space would make the first section empty and reject a good
    // digest.
    const QString text = QString::fromLatin1(body).trimmed();
    const QString first = text.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
    return isSha256Text(first) ? first.toLower() : QString();
}
