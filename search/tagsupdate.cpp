/*
 * Runs an external tags generator on one source file and installs its output as the folder's
 * "tags" file. Both entry points, one for a lone file and one for a project member, reserve a
 * uniquely named temporary file in the target folder, have the generator write there through -f,
 * then pass it to installTagsFile. That step merges into an existing tags file through the shared
 * CTagsDatabase, or renames the temporary file into place when there is none. Failures return
 * false, with a Japanese text for the user if message is not null.
 */
#include "search/tagsupdate.h"

#include "engine/effectgate.h"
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

QString noTagsProgram()
{
    return QStringLiteral("tags ファイル生成プログラムが指定されていません。\r\n[Global Settings]-[その他]-["
                          "tags ファイル生成プログラム]\r\nを設定してください。");
}

}  // namespace

bool runTagsProgram(const QString &program, const QStringList &args, const QString &workDir, QString *message,
                    int timeoutMs)
{
    // Splits like a command line, honouring double quotes: "C:/My Tools/ctags.exe" -n, with the
    // path quoted, gives that path as the program and -n as its first argument. A blank setting
    // gives no words, so takeFirst below needs this check.
    QStringList words = QProcess::splitCommand(program);
    if (words.isEmpty()) {
        if (message)
            *message = startFailure(program);
        return false;
    }
    const QString exe = words.takeFirst();
    // A refusal by the gate starts nothing and gives the user the same text as a failed start.
    if (!effectAllowed(EEffect::Program, exe)) {
        if (message)
            *message = startFailure(program);
        return false;
    }
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    // Options from the setting come before the caller's -f, output file and source name.
    p.start(exe, words + args);
    if (!p.waitForStarted()) {
        if (message)
            *message = startFailure(program);
        return false;
    }
    if (!p.waitForFinished(timeoutMs)) {
        // The short wait after kill lets the process end before p is destroyed.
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
            *message = noTagsProgram();
        return false;
    }
    const QFileInfo source(sourcePath);
    const QString folder = source.absolutePath();
    // A name of its own, so that two editors saving in one folder never share it.
    QTemporaryFile out(folder + QStringLiteral("/tags.XXXXXX.tmp"));
    // The unique name exists only once open has succeeded; fileName() is passed to the generator
    // below.
    if (!out.open()) {
        if (message)
            *message = QStringLiteral("テンポラリファイルをオープンできませんでした。");
        return false;
    }
    out.close();
    // A name starting with '-' must not read as an option.
    QString name = source.fileName();
    if (name.startsWith(u'-'))
        name.prepend(QStringLiteral("./"));
    // The bare name resolves because the generator runs in the source's own folder.
    if (!runTagsProgram(tagsexe, {QStringLiteral("-f"), out.fileName(), name}, folder, message))
        return false;
    const bool installed = installTagsFile(folder, out.fileName(), source.absoluteFilePath(), message);
    // If the temporary file still exists after the install, auto-removal stays on and deletes it
    // when out goes out of scope.
    if (installed && !QFileInfo::exists(out.fileName()))
        out.setAutoRemove(false);  // it became the tags file
    return installed;
}

bool installTagsFile(const QString &folder, const QString &newTagsFile, const QString &sourcePath, QString *message)
{
    const QString tags = QDir(folder).filePath(QStringLiteral("tags"));
    if (QFileInfo::exists(tags))
        return CTagsDatabase::instance().updateFileTags(tags, newTagsFile, sourcePath, message);
    if (!QFile::rename(newTagsFile, tags)) {
        if (message)
            *message = QStringLiteral("'%1' をオープンできませんでした。").arg(tags);
        return false;
    }
    // QTemporaryFile creates its file for the owner alone, and the rename keeps that, so read
    // access for group and others is added here.
    QFile::setPermissions(
        tags, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return true;
}

bool updateProjectMemberTags(const QString &projectFolder, const QString &memberPath, const QString &tagsexe,
                             QString *message)
{
    if (tagsexe.trimmed().isEmpty()) {
        if (message)
            *message = noTagsProgram();
        return false;
    }
    const QDir project(projectFolder);
    // Members are named relative to the project folder ("./sub/file.c"), so
    // that the project's one tags file covers every folder below it.
    const QString full = QFileInfo(memberPath).absoluteFilePath();
    QString name = project.relativeFilePath(full);
    // With project /p, /p/sub/a.c becomes ./sub/a.c, while /q/b.c gives ../q/b.c and is passed by
    // its full path. A file on another Windows drive already comes back absolute.
    if (name.startsWith(QStringLiteral("../")) || QDir::isAbsolutePath(name))
        name = full;
    else
        name.prepend(QStringLiteral("./"));
    QTemporaryFile out(project.filePath(QStringLiteral("tags.XXXXXX.tmp")));
    if (!out.open()) {
        if (message)
            *message = QStringLiteral("テンポラリファイルをオープンできませんでした。");
        return false;
    }
    out.close();
    if (!runTagsProgram(tagsexe, {QStringLiteral("-f"), out.fileName(), name}, project.absolutePath(), message))
        return false;
    const bool installed = installTagsFile(project.absolutePath(), out.fileName(), full, message);
    if (installed && !QFileInfo::exists(out.fileName()))
        out.setAutoRemove(false);
    return installed;
}
