/*
 * Runs an external tags generator on one source file and installs the result beside it.
 * generateTagsForFile makes a temporary file in the source's folder, has runTagsProgram run the
 * generator on it, then merges it into an existing tags file through CTagsDatabase or renames it
 * to tags. The temporary file is removed on return unless it became tags itself.
 */
#include "shell/tagsupdate.h"

#include "search/tags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

namespace {

QString startFailure(const QString &program)
{
    return program
           + QStringLiteral(" の起動に失敗しました。\r\n[Global Settings]-[その他]-[tags ファイル生成プログラム] "
                            "を正しく設定するか、\r\n[Type Settings]-[その他]-[保存時に tags ファイル自動更新] を OFF "
                            "にしてください。");
}

}  // namespace

bool runTagsProgram(const QString &program, const QStringList &args, const QString &workDir, QString *message,
                    int timeoutMs)
{
    // A setting of "ctags --fields=+n" gives the program ctags and one option, which goes before
    // args. A setting that is empty or only blanks gives no words.
    QStringList words = QProcess::splitCommand(program);
    if (words.isEmpty()) {
        if (message)
            *message = startFailure(program);
        return false;
    }
    const QString exe = words.takeFirst();
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(exe, words + args);
    if (!p.waitForStarted()) {
        if (message)
            *message = startFailure(program);
        return false;
    }
    if (!p.waitForFinished(timeoutMs)) {
        // kill() does not wait, so the second wait gives the process up to two seconds to end
        // before p is destroyed.
        p.kill();
        p.waitForFinished(2000);
        if (message)
            *message = QStringLiteral("'%1' が時間内に終了しませんでした。").arg(program);
        return false;
    }
    return true;
}

bool generateTagsForFile(const QString &sourcePath, const QString &tagsexe, QString *message)
{
    if (tagsexe.trimmed().isEmpty()) {
        if (message)
            *message =
                QStringLiteral("tags ファイル生成プログラムが指定されていません。\r\n[Global Settings]-[その他]-["
                               "tags ファイル生成プログラム]\r\nを設定してください。");
        return false;
    }
    const QFileInfo source(sourcePath);
    const QString folder = source.absolutePath();
    // A name of its own, so that two editors saving in one folder never share it.
    QTemporaryFile out(folder + QStringLiteral("/tags.XXXXXX.tmp"));
    if (!out.open()) {
        if (message)
            *message = QStringLiteral("テンポラリファイルをオープンできませんでした。");
        return false;
    }
    // Only the handle is closed; the file and its name stay for the generator until out is
    // destroyed.
    out.close();
    // A name starting with '-' must not read as an option.
    QString name = source.fileName();
    if (name.startsWith(u'-'))
        name.prepend(QStringLiteral("./"));
    // The bare file name is enough because the generator runs with folder as its working
    // directory.
    if (!runTagsProgram(tagsexe, {QStringLiteral("-f"), out.fileName(), name}, folder, message))
        return false;
    const QString tags = folder + QStringLiteral("/tags");
    if (QFileInfo::exists(tags))
        return CTagsDatabase::instance().updateFileTags(tags, out.fileName(), source.absoluteFilePath(), message);
    if (!QFile::rename(out.fileName(), tags)) {
        if (message)
            *message = QStringLiteral("'%1' をオープンできませんでした。").arg(tags);
        return false;
    }
    out.setAutoRemove(false);
    // QTemporaryFile creates its file for the owner alone, so a new tags file is opened to group
    // and others for reading here.
    QFile::setPermissions(
        tags, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return true;
}
