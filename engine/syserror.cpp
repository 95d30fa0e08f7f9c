#include "engine/syserror.h"

#include "engine/charwidth.h"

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

namespace {

// A box's text, as the rows a box shows it in: a row holds about
// kBoxRowColumns columns (as the text views count them), a line end starts
// the next. Rows beyond kBoxRows would take the box past a small screen.
constexpr int kBoxRowColumns = 60;
constexpr int kBoxRows = 20;

// Where the first `rows` rows of text end (from the front) or where its
// last `rows` rows begin (backward): text.size() or 0 when it has fewer.
qsizetype rowsEdge(const QString &text, int rows, bool backward)
{
    int row = 0, col = 0;
    const qsizetype n = text.size();
    for (qsizetype k = 0; k < n; ++k) {
        const qsizetype i = backward ? n - 1 - k : k;
        const QChar c = text[i];
        const bool lineEnd = c == u'\n';
        col += lineEnd ? 0 : getCharWidth(c);
        if (lineEnd || col > kBoxRowColumns) {
            if (++row >= rows)
                return backward ? i + 1 : i;
            col = lineEnd ? 0 : getCharWidth(c);
        }
    }
    return backward ? 0 : n;
}

// text.left(head) + "…" + text.mid(tail), neither cut splitting a
// surrogate pair.
QString elideBetween(const QString &text, qsizetype head, qsizetype tail)
{
    if (head > 0 && text[head - 1].isHighSurrogate())
        --head;
    if (tail < text.size() && text[tail].isLowSurrogate())
        ++tail;
    return text.left(head) + QChar(0x2026) + text.mid(tail);
}

}  // namespace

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
            run = elideBetween(run, half - 1, run.size() - half);
            elided = true;
        }
        out += run;
    }
    // Many words or lines (a path with blanks or line ends in it) keep the
    // rows at the text's start and end.
    if (rowsEdge(out, kBoxRows, false) < out.size()) {
        out = elideBetween(out, rowsEdge(out, kBoxRows / 2, false), rowsEdge(out, kBoxRows / 2 - 1, true));
        elided = true;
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
