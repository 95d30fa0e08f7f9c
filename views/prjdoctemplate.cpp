/*
 * Decides whether a path being opened is a project: the open projects are compared first, then the
 * extension.
 */
#include "views/prjdoctemplate.h"

#include "engine/pathquery.h"
#include "views/projectdoc.h"

bool CPrjDocTemplate::hasProjectExtension(const QString &path, const QString &projectType)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // A '/' behind the last '.' means the dot sits in a folder name: in /a.prj/x the dot is at 2
    // and the '/' at 6.
    if (dot < 0 || projectType.isEmpty() || path.indexOf(u'/', dot) >= 0)
        return false;
    return QStringView(path).mid(dot + 1).compare(projectType, Qt::CaseInsensitive) == 0;
}

CPrjDocTemplate::EConfidence CPrjDocTemplate::MatchDocType(const QString &path,
                                                           const std::vector<CProjectDoc *> &openProjects,
                                                           CProjectDoc *&doc, const QString &projectType,
                                                           bool autoTypeSelect)
{
    doc = nullptr;
    if (path.isEmpty())
        return noAttempt;
    // This search does not depend on autoTypeSelect, so an open project is found again either way.
    for (CProjectDoc *p : openProjects)
        if (p && !p->pathName.isEmpty() && isSamePath(p->pathName, path)) {
            doc = p;
            return yesAlreadyOpen;
        }
    if (autoTypeSelect && hasProjectExtension(path, projectType))
        return yesAttemptNative;
    return noAttempt;
}
