#pragma once
// What a termination signal leaves of the text not yet saved. A signal
// (SIGTERM from a service stop or a session's end) gives no one to answer a
// save question, so each modified document is written whole, as its own
// save would write it (its character code and line ends), to a file of its
// own in the profile folder; the list of those files is kept in the profile
// and told to the user at the next start.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// One modified document: the name it shows (its file's name, or the title
// of an untitled document) and how its text is written to a path (false
// when it could not be).
struct SRescueItem {
    QString name;
    std::function<bool(const QString &path)> write;
};

// The folder the texts go to, inside the profile folder.
QString rescueFolderIn(const QString &profileFolder);

// "NAME-yyyyMMdd-HHmmss.EXT" (the extension stays last so that the file
// opens as its kind; a name without one gets none): the file's name first,
// so a user looking for the text finds it; "-2", "-3" ... when taken.
QString rescueFileName(const QString &name, const QDateTime &when, const std::function<bool(const QString &)> &taken);

// Writes each item into folder (made when needed) and returns the paths
// written, in the order of the items; an item that cannot be written is
// left out.
QStringList rescueUnsavedTexts(const std::vector<SRescueItem> &items, const QString &folder, const QDateTime &when);

// Writes bytes whole to path (a writer for an item whose text is at hand).
bool writeRescuedBytes(const QString &path, const QByteArray &bytes);

// The profile's list of texts written at a signal and not yet told: added
// to by remember, emptied by take.
void rememberRescuedTexts(const QStringList &paths);
QStringList takeRescuedTexts();

// The message of the next start that says where the texts are.
QString rescuedTextsMessage(const QStringList &paths);
