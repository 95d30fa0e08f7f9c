#include "views/projectdoc.h"

#include "search/tagsupdate.h"
#include "settings/globalsettings.h"

#include <QFileInfo>

QString CProjectDoc::projectFolder() const
{
    if (pathName.isEmpty())
        return QString();
    QString folder = QFileInfo(pathName).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

bool CProjectDoc::updateMemberTags(const QString &path, QString *message)
{
    const QString folder = projectFolder();
    if (!autoUpdateTags || folder.isEmpty() || path.isEmpty())
        return false;
    const CGlobalSettings *g = globalSettingsInstance();
    const QString program = g ? g->strings[GS::tagsexe] : QString();
    QString failure;
    const bool ok = updateProjectMemberTags(folder, path, program, &failure);
    if (message)
        *message = failure;
    // Without a program the project did not take the file on; a generator
    // that failed did, and its message says so.
    return ok || !program.trimmed().isEmpty();
}

void CProjectDoc::setMemberMark(const QString &memberPath, QChar mark)
{
    const char16_t u = mark.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
        memberMarks.insert(memberPath, mark);
    else
        memberMarks.remove(memberPath);
}
