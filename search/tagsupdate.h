#pragma once
// Regenerating the tags of one saved file: the tags generator (the setting
// tagsexe, "ctags" by default) runs in the file's folder into a temporary
// file beside the folder's "tags", which is then merged into that file (or
// becomes it when there is none yet).

#include <QString>
#include <QStringList>

// Runs program (split like a command line: the setting may carry options)
// with the arguments in workDir and waits at most timeoutMs. False with
// *message set when it cannot start or does not end in time.
bool runTagsProgram(const QString &program, const QStringList &args, const QString &workDir, QString *message,
                    int timeoutMs = 60000);

// Generates the tags of sourcePath and installs them into the "tags" file of
// its folder. False with *message set on failure (the tags file is then as
// it was).
bool generateTagsForFile(const QString &sourcePath, const QString &tagsexe, QString *message);
// Puts a freshly generated tags file in place as folder's "tags": merged
// into an existing one (the lines of sourcePath replaced), else renamed to
// it. False with *message set on failure.
bool installTagsFile(const QString &folder, const QString &newTagsFile, const QString &sourcePath, QString *message);
// A project member's tags: the generator runs in the project folder over the
// member named relative to it ("./sub/file.c"; a member outside the folder
// by its full path) and the result joins the project folder's "tags".
bool updateProjectMemberTags(const QString &projectFolder, const QString &memberPath, const QString &tagsexe,
                             QString *message);
