#include "engine/syserror.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <sys/stat.h>

namespace {

struct SReason {
    int error;
    const char16_t *text;
};

constexpr SReason kReasons[] = {
    {ENOSPC, u"ディスクの空き容量が足りません"},
    {EDQUOT, u"ディスク使用量の制限を超えました"},
    {EACCES, u"アクセス権がありません"},
    {EPERM, u"操作が許可されていません"},
    {EROFS, u"読み込み専用のファイルシステムです"},
    {ENOENT, u"ファイルまたはディレクトリが存在しません"},
    {EFBIG, u"ファイルが大きすぎます"},
    {ENAMETOOLONG, u"ファイル名が長すぎます"},
    {ELOOP, u"シンボリックリンクが循環しているか、多すぎます"},
    {ENOTDIR, u"パスの途中がディレクトリではありません"},
    {EISDIR, u"ディレクトリです"},
    {EEXIST, u"ファイルが既に存在します"},
    {EIO, u"入出力エラーが発生しました"},
    {EBUSY, u"ファイルが使用中です"},
    {ETXTBSY, u"ファイルが使用中です"},
    {EMFILE, u"開いているファイルが多すぎます"},
    {ENFILE, u"開いているファイルが多すぎます"},
    {EXDEV, u"別のファイルシステムへは移動できません"},
    {ENOTEMPTY, u"ディレクトリが空ではありません"},
    {ENOMEM, u"メモリが足りません"},
    {EINVAL, u"この名前や操作は使えません"},
};

QString libraryText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

QString systemErrorText(int error)
{
    for (const SReason &r : kReasons)
        if (r.error == error)
            return QString::fromUtf16(r.text);
    return libraryText(error);
}

QString localizeSystemReasons(const QString &text)
{
    QString out = text;
    for (const SReason &r : kReasons) {
        const QString english = libraryText(r.error);
        if (!english.isEmpty())
            out.replace(english, QString::fromUtf16(r.text), Qt::CaseInsensitive);
    }
    return out;
}

int unresolvedLinkError(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return 0;
    if (::stat(name.constData(), &st) == 0)
        return 0;
    return errno == ENOENT ? 0 : errno;
}

QString saveFailedMessage(const QString &reason, const QString &separator)
{
    const QString text = QStringLiteral("ファイル保存できませんでした。");
    return reason.isEmpty() ? text : text + separator + reason;
}

QString boxMessage(const QString &text, int longest)
{
    constexpr QChar kBreak(0x200B);
    const int half = std::max(1, longest / 2);
    QString out;
    out.reserve(text.size());
    bool elided = false;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i].isSpace()) {
            out += text[i++];
            continue;
        }
        QString run;
        for (; i < text.size() && !text[i].isSpace(); ++i)
            if (text[i] != kBreak)
                run += text[i];
        if (run.size() > longest) {
            // Neither half splits a surrogate pair.
            qsizetype head = half - 1, tail = run.size() - half;
            if (head > 0 && run[head - 1].isHighSurrogate())
                --head;
            if (run[tail].isLowSurrogate())
                ++tail;
            run = run.left(head) + QChar(0x2026) + run.mid(tail);
            elided = true;
        }
        out += run;
    }
    return elided ? wrappableMessage(out) : text;
}

QString wrappableMessage(const QString &text, int run)
{
    constexpr QChar kBreak(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / run + 8);
    int since = 0;  // characters since the last place a line may break
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        out += c;
        if (c.isSpace() || c == kBreak) {
            since = 0;
            continue;
        }
        ++since;
        const bool pairStarts = c.isHighSurrogate();
        if (!pairStarts && (c == u'/' || since >= run) && i + 1 < text.size() && !text[i + 1].isSpace()) {
            out += kBreak;
            since = 0;
        }
    }
    return out;
}
