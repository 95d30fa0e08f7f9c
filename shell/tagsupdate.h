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
