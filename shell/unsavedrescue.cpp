#include "unsavedrescue.h"

#include "engine/profile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kSection = QStringLiteral("Rescued");
const QString kEntry = QStringLiteral("files");

}  // namespace

QString rescueFolderIn(const QString &profileFolder)
{
    return QDir(profileFolder).filePath(QStringLiteral("unsaved"));
}

QString rescueFileName(const QString &name, const QDateTime &when, const std::function<bool(const QString &)> &taken)
{
    // Only the last part of a path, and no separator a file name cannot hold.
    QString base = QFileInfo(name).fileName();
    if (base.isEmpty())
        base = QStringLiteral("untitled");
    QString ext;
    const qsizetype dot = base.lastIndexOf(u'.');
    if (dot > 0) {
        ext = base.mid(dot);
        base.truncate(dot);
    }
    const QString stem = base + u'-' + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString out = stem + ext;
    for (int n = 2; taken && taken(out); ++n)
        out = stem + u'-' + QString::number(n) + ext;
    return out;
}

QStringList rescueUnsavedTexts(const std::vector<SRescueItem> &items, const QString &folder, const QDateTime &when)
{
    QStringList written;
    if (items.empty() || !QDir().mkpath(folder))
        return written;
    const QDir dir(folder);
    for (const SRescueItem &item : items) {
        const QString path = dir.filePath(
            rescueFileName(item.name, when, [&](const QString &n) { return QFileInfo::exists(dir.filePath(n)); }));
        if (item.write && item.write(path))
            written << path;
    }
    return written;
}

bool writeRescuedBytes(const QString &path, const QByteArray &bytes)
{
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

void rememberRescuedTexts(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QStringList all = getProfileString(kSection, kEntry).split(u'\n', Qt::SkipEmptyParts);
    all << paths;
    writeProfileString(kSection, kEntry, all.join(u'\n'));
}

QStringList takeRescuedTexts()
{
    const QStringList all = getProfileString(kSection, kEntry).split(u'\n', Qt::SkipEmptyParts);
    if (!all.isEmpty())
        removeProfileEntry(kSection, kEntry);
    return all;
}

QString rescuedTextsMessage(const QStringList &paths)
{
    return QStringLiteral("前回の終了時に保存されていなかった変更を、次のファイルに書き出しました。\n\n")
           + paths.join(u'\n');
}
