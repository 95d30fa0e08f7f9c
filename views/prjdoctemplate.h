#pragma once
// The recognition of project files when a path is opened: an open project
// with that path is found again, and a path whose extension is the project
// type (the setting prjtype, any case) is claimed as a new project while the
// opening picks the kind of a file by itself.

#include <QString>

#include <vector>

class CProjectDoc;

class CPrjDocTemplate {
public:
    // How sure the template is that it owns a path, weakest first.
    enum EConfidence {
        noAttempt = 0,
        maybeAttemptForeign,
        maybeAttemptNative,
        yesAttemptForeign,
        yesAttemptNative,
        yesAlreadyOpen
    };
    // yesAlreadyOpen with doc set when an open project has the path;
    // yesAttemptNative when the path's extension is projectType and
    // autoTypeSelect is on (no kind chosen for this opening); else
    // noAttempt. doc is null unless the project is open.
    static EConfidence MatchDocType(const QString &path, const std::vector<CProjectDoc *> &openProjects,
                                    CProjectDoc *&doc, const QString &projectType, bool autoTypeSelect);
    // The extension test alone: the text after the last '.' of the file
    // name equals projectType, ignoring case.
    static bool hasProjectExtension(const QString &path, const QString &projectType);
};
