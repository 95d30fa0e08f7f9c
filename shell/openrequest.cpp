// What a request to open a path becomes.
#include "shell/openrequest.h"

#include "engine/fileops.h"
#include "engine/syserror.h"
#include "document/zndoc_rules.h"
#include "shell/commandline.h"
#include "views/htmldoc.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

// Decides what a path or the command line asks for, without opening anything itself. The
// classifier tests the cheapest and most specific forms first: web address, folder, untitled
// title, open document, missing file, and last text or binary by the extension list. Its questions
// go through callbacks of the context, with the file system or "none" as the answer when a
// callback is not set. The other functions build file lists, process arguments and hand-over
// tokens from the same kinds of path.
bool extensionInList(const QString &ext, const QString &list)
{
    if (ext.isEmpty())
        return false;
    const QStringList items = list.split(u',');
    return std::any_of(items.begin(), items.end(), [&](const QString &e) {
        QString t = e.trimmed();
        // "*.exe", ".exe" and "exe" all match the extension "exe"; an empty item matches nothing.
        if (t.startsWith(QLatin1String("*.")))
            t = t.mid(2);
        else if (t.startsWith(u'.'))
            t = t.mid(1);
        return !t.isEmpty() && t.compare(ext, Qt::CaseInsensitive) == 0;
    });
}

// The order of the tests is the rule here: the first that fits returns, so moving one changes the
// result for paths that fit several.
SOpenDecision classifyOpenRequest(const QString &pathIn, const SOpenContext &ctx)
{
    SOpenDecision d;
    auto isDir = [&](const QString &p) { return ctx.isDirectory ? ctx.isDirectory(p) : QFileInfo(p).isDir(); };
    auto exists = [&](const QString &p) { return ctx.exists ? ctx.exists(p) : QFileInfo::exists(p); };
    const QString base = ctx.currentDir.isEmpty() ? QDir::currentPath() : ctx.currentDir;

    QString path = pathIn;
    if (path.isEmpty())
        return d;
    if (path.startsWith(QLatin1String("file:///"))) {
        // The rest is a local path; "file:///home/a" names "/home/a".
        path = path.mid(7);
        d.htmlFile = true;
    }
    if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"))) {
        // The kind stays Nothing and the path empty for an address over the limit.
        if (path.size() > kMaxWebAddressLength)
            return d;
        d.kind = EOpenKind::Web;
        d.path = path;
        return d;
    }
    const QString full = QDir::cleanPath(QDir(base).absoluteFilePath(path));
    if (isDir(full)) {
        d.kind = EOpenKind::Directory;
        // The folder path ends in exactly one slash; the root "/" already has it.
        d.path = full.endsWith(u'/') ? full : full + u'/';
        return d;
    }
    // An untitled document's title, unless a real file carries that name.
    if (!d.htmlFile && hasUntitledTitleForm(path) && !exists(full)) {
        d.kind = EOpenKind::Untitled;
        d.path = path;
        d.docId = ctx.findUntitled ? ctx.findUntitled(path) : 0;
        return d;
    }
    // From here on each result carries the absolute path.
    d.path = full;
    // Asked before the existence test, so a document whose file has since been deleted is still
    // found as open.
    if (ctx.findOpenByPath)
        if (const quint64 id = ctx.findOpenByPath(full)) {
            d.kind = EOpenKind::AlreadyOpen;
            d.docId = id;
            return d;
        }
    // QFileInfo::exists follows links and is false for a dangling one, so the link error is what
    // tells a broken link from a file that is simply not there.
    if (!exists(full)) {
        d.error = ctx.linkError ? ctx.linkError(full) : unresolvedLinkError(full);
        d.kind = d.error ? EOpenKind::BrokenLink : EOpenKind::Missing;
        return d;
    }
    const QString ext = QFileInfo(full).suffix();
    const bool binaryExt = extensionInList(ext, ctx.binExt);
    // forceText wins over both the binary choice and the extension list. With "exe,dll" in binExt,
    // "a.exe" is Binary, but Text under forceText; "a.txt" is Binary only under openAsBinary.
    if (ctx.forceText || (!ctx.openAsBinary && !binaryExt))
        d.kind = EOpenKind::Text;
    else
        d.kind = EOpenKind::Binary;
    return d;
}

QString brokenLinkMessage(const QString &path, int error)
{
    // The two-argument form of arg fills both places at once, so a "%2" inside the path is left
    // alone.
    return QStringLiteral("'%1' のリンク先を解決できません（%2）。").arg(path, systemErrorText(error));
}

QStringList expandFileArguments(const QStringList &files, const QString &baseDir)
{
    QStringList out;
    for (const QString &f : files) {
        // Plain names pass through unchanged, still relative; wildcard matches come from an
        // absolute pattern.
        if (f.isEmpty() || (!f.contains(u'*') && !f.contains(u'?'))) {
            out << f;
            continue;
        }
        const QString pattern = QDir(baseDir.isEmpty() ? QDir::currentPath() : baseDir).absoluteFilePath(f);
        std::vector<QString> found;
        expandWildcard(found, pattern);
        // Sorted within one argument only; the arguments keep their order.
        std::sort(found.begin(), found.end());
        bool any = false;
        for (const QString &p : found)
            if (!QFileInfo(p).isDir()) {
                out << p;
                any = true;
            }
        // Also reached when the pattern matched nothing but folders.
        if (!any)
            out << f;
    }
    return out;
}

QStringList newInstanceArguments(const QString &path, int line, const QString &blockName, bool empMatch)
{
    QStringList args{QStringLiteral("-notray"),
                     QStringLiteral("-mi"),
                     QStringLiteral("-dfltpos"),
                     QStringLiteral("-igrf"),
                     QStringLiteral("-noOpenOpenedDocs"),
                     QStringLiteral("-nosp")};
    if (empMatch)
        args << QStringLiteral("-empmatch");
    if (line != 0)
        args << QStringLiteral("-line=%1").arg(line);
    if (!path.isEmpty())
        args << path;
    if (!blockName.isEmpty())
        args << QStringLiteral("-mmf=%1").arg(blockName);
    return args;
}

QString rcFileToEdit(const QString &homeDir)
{
    QString home = homeDir;
    if (home.endsWith(u'/'))
        home.chop(1);
    const QString rc = home + QStringLiteral("/.zunorc");
    const QString exrc = home + QStringLiteral("/.exrc");
    // .exrc is chosen only when it exists and .zunorc does not; with neither, the answer is the
    // .zunorc path, although no such file is there yet.
    return !QFileInfo::exists(rc) && QFileInfo::exists(exrc) ? exrc : rc;
}

QStringList startupHandoverTokens(const CZCommandLineInfo &info, int line, const QString &typeName,
                                  const QString &currentDir)
{
    QStringList t;
    if (info.hasOption(ZnOpt::NoMRU))
        t << QStringLiteral("?=M");
    if (info.hasOption(ZnOpt::NoDiffLog))
        t << QStringLiteral("?=N");
    if (info.hasOption(ZnOpt::Diff))
        t << QStringLiteral("?=D");
    if (line > 0)
        t << QStringLiteral("l=%1").arg(line);
    if (!typeName.isEmpty())
        t << QStringLiteral("t=") + typeName;
    const QDir base(currentDir.isEmpty() ? QDir::currentPath() : currentDir);
    // Wildcards and relative names are resolved here, against the folder of the starting process,
    // which the receiver need not share: "../b.txt" from /home/a becomes "f=/home/b.txt".
    for (const QString &f : expandFileArguments(info.files, base.path())) {
        if (f.isEmpty())
            continue;
        const bool address = f.startsWith(QLatin1String("http://")) || f.startsWith(QLatin1String("https://"))
                             || f.startsWith(QLatin1String("file:///"));
        t << QStringLiteral("f=") + (address ? f : QDir::cleanPath(base.absoluteFilePath(f)));
    }
    if (info.hasOption(ZnOpt::Cmd) && !info.exCommand.isEmpty())
        t << QStringLiteral("x=") + info.exCommand;
    return t;
}
