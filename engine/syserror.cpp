#include "engine/syserror.h"

#include <cerrno>
#include <cstring>
#include <iterator>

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
