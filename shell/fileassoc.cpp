// File associations in the desktop's places.
#include "shell/fileassoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString kKeyFailed = QStringLiteral("キーの作成に失敗しました。");
const QString kBadContents = QStringLiteral("レジストリの内容が不正です。");

// Replaces the file in one step: QSaveFile writes to a temporary file and commit renames it over
// the target, so a failure leaves the old contents in place. A write error also makes commit
// return false, so checking commit covers the write as well. Missing parent folders are created
// first.
bool writeWhole(const QString &path, const QString &text)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text.toUtf8());
    return f.commit();
}

// Builds a fresh result, so ok stays false and a failed registration reports no type or entry,
// even if they were already worked out.
SAssociationResult failed(const QString &message)
{
    SAssociationResult r;
    r.message = message;
    return r;
}

}  // namespace

// Fills in only the two folders. The caller has to set programPath, since registerFileAssociation
// refuses an empty one; an empty iconPath just leaves out the Icon line.
SAssociationPlaces currentAssociationPlaces()
{
    SAssociationPlaces p;
    p.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    p.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return p;
}

QString associationVerbFor(const QString &ext)
{
    return ext.compare(QLatin1String("bat"), Qt::CaseInsensitive) == 0 ? QStringLiteral("edit")
                                                                       : QStringLiteral("open");
}

// Escapes in two layers whose order matters: first for the quoted argument, then for the key file.
// For /opt/a$b the loop gives /opt/a\$b and the replacement /opt/a\\$b; a backslash in the path
// itself ends up as four.
QString desktopExecLine(const QString &programPath, const QString &arguments)
{
    QString quoted;
    for (const QChar c : programPath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        // A single % would start a field code such as %f, so it is doubled.
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    // The key file itself escapes every backslash once more.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    QString line = u'"' + quoted + u'"';
    if (!arguments.isEmpty())
        line += u' ' + arguments;
    return line + QStringLiteral(" %f");
}

// Works on whole lines and leaves the others as they were. Only the first section of that name,
// and the first matching key in it, is changed; a missing section goes to the end of the text.
QString setKeyFileValue(const QString &text, const QString &section, const QString &key, const QString &value,
                        bool append)
{
    QStringList lines = text.split(u'\n');
    // Text that ends in a newline splits into a last empty piece; dropping it keeps each edit from
    // adding a blank line. Empty text becomes an empty list here.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    const QString header = u'[' + section + u']';
    qsizetype sectionAt = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed() == header) {
            sectionAt = i;
            break;
        }
    if (sectionAt < 0) {
        if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
            lines << QString();
        lines << header << key + u'=' + value + (append ? QStringLiteral(";") : QString());
        return lines.join(u'\n') + u'\n';
    }
    // The section runs up to the next line that starts with '[' or to the end of the text, so a
    // same-named key in another section is not touched.
    qsizetype end = sectionAt + 1;
    while (end < lines.size() && !lines[end].trimmed().startsWith(u'['))
        ++end;
    for (qsizetype i = sectionAt + 1; i < end; ++i) {
        const qsizetype eq = lines[i].indexOf(u'=');
        if (eq < 0 || lines[i].left(eq).trimmed() != key)
            continue;
        if (!append) {
            lines[i] = key + u'=' + value;
        } else {
            // With "a;b;" adding c gives "a;b;c;", while adding b changes no item: present values
            // keep their place and are not repeated.
            QStringList items = lines[i].mid(eq + 1).trimmed().split(u';', Qt::SkipEmptyParts);
            if (!items.contains(value))
                items << value;
            lines[i] = key + u'=' + items.join(u';') + u';';
        }
        return lines.join(u'\n') + u'\n';
    }
    // After the section's last non-empty line.
    qsizetype at = end;
    // Steps back over blank lines so the new key joins the section's own lines and the gap before
    // the next header stays. The bound keeps the insertion below the header even when the section
    // is empty.
    while (at > sectionAt + 1 && lines[at - 1].trimmed().isEmpty())
        --at;
    lines.insert(at, key + u'=' + value + (append ? QStringLiteral(";") : QString()));
    return lines.join(u'\n') + u'\n';
}

SAssociationResult registerFileAssociation(const QString &ext, const QString &verb, const QString &arguments,
                                           const SAssociationPlaces &places)
{
    // The extension and verb become file names and keys: only plain names.
    static const QRegularExpression plainExt(QStringLiteral("\\A[A-Za-z0-9_+~-]{1,64}\\z"));
    static const QRegularExpression plainVerb(QStringLiteral("\\A[A-Za-z]{1,32}\\z"));
    // \A and \z bind the patterns to the whole text, so no slash, dot or line break can reach the
    // file names built below. A line break in the program path would split the Exec line in two.
    if (!plainExt.match(ext).hasMatch() || !plainVerb.match(verb).hasMatch() || places.programPath.isEmpty()
        || places.programPath.contains(u'\n') || places.programPath.contains(u'\r') || places.dataHome.isEmpty()
        || places.configHome.isEmpty())
        return failed(kKeyFailed);

    SAssociationResult r;
    // The type of the extension; one of our own when the desktop knows none.
    const QMimeType known = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
    // Qt answers an unknown extension with its default type, application/octet-stream; registering
    // that would tie the program to all unrecognised files.
    if (known.isValid() && !known.isDefault()) {
        r.mimeType = known.name();
    } else {
        r.mimeType = QStringLiteral("application/x-zuno-") + ext.toLower();
        const QString package =
            QDir(places.dataHome).filePath(QStringLiteral("mime/packages/zuno-%1.xml").arg(ext.toLower()));
        // A package that is already there is kept as it is, and newMimeType then stays false.
        if (!QFileInfo::exists(package)) {
            const QString xml =
                QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                               "  <mime-type type=\"%1\">\n"
                               "    <comment>%2 file</comment>\n"
                               "    <glob pattern=\"*.%2\"/>\n"
                               "  </mime-type>\n"
                               "</mime-info>\n")
                    .arg(r.mimeType, ext);
            if (!writeWhole(package, xml))
                return failed(kKeyFailed);
            r.newMimeType = true;
        }
    }

    // The entry that runs the program for the verb.
    const QString entryName = QStringLiteral("zuno-%1-%2.desktop").arg(ext.toLower(), verb.toLower());
    r.desktopFile = QDir(places.dataHome).filePath(QStringLiteral("applications/") + entryName);
    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\n");
    entry +=
        verb == QLatin1String("open") ? QStringLiteral("Name=Zuno\n") : QStringLiteral("Name=Zuno (%1)\n").arg(verb);
    entry += QStringLiteral("Exec=") + desktopExecLine(places.programPath, arguments) + u'\n';
    entry += QStringLiteral("MimeType=") + r.mimeType + QStringLiteral(";\nNoDisplay=true\nTerminal=false\n");
    if (!places.iconPath.isEmpty() && !places.iconPath.contains(u'\n'))
        entry += QStringLiteral("Icon=") + places.iconPath + u'\n';
    if (!writeWhole(r.desktopFile, entry))
        return failed(kKeyFailed);

    // The user's choice of applications per type.
    const QString listPath = QDir(places.configHome).filePath(QStringLiteral("mimeapps.list"));
    QString list;
    if (QFileInfo::exists(listPath)) {
        QFile f(listPath);
        // Stops when the list exists but cannot be read: going on with empty text would replace
        // the user's other choices with this entry alone.
        if (!QFileInfo(listPath).isFile() || !f.open(QIODevice::ReadOnly))
            return failed(kBadContents);
        list = QString::fromUtf8(f.readAll());
    }
    list = setKeyFileValue(list, QStringLiteral("Added Associations"), r.mimeType, entryName, true);
    // Only "open" takes over as the type's default program; other verbs leave the present default
    // alone.
    if (verb == QLatin1String("open"))
        list = setKeyFileValue(list, QStringLiteral("Default Applications"), r.mimeType, entryName, false);
    // Written last, so the list names a desktop entry that is already on disk.
    if (!writeWhole(listPath, list))
        return failed(kKeyFailed);

    r.ok = true;
    r.message = (verb == QLatin1String("open") ? QString() : QStringLiteral("verb = '%1' で").arg(verb))
                + QStringLiteral("関連付けを行いました。");
    return r;
}
