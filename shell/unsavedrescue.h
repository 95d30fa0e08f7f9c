#pragma once
// What a termination signal leaves of the text not yet saved. A signal
// (SIGTERM from a service stop or a session's end) gives no one to answer a
// save question, so each modified document is written whole, as its own
// save would write it (its character code and line ends), to a file of its
// own; what was kept and what could not be is told to the user at the next
// start.
//
// A copy counts only once it is whole on the disk: written, synced and at
// least as long as its text must be. Where one cannot be made the next
// place is tried: the profile folder's "unsaved" folder, the document's own
// folder (as "NAME.unsaved-yyyyMMdd-HHmmss" beside its file), a folder of
// this user's in $XDG_RUNTIME_DIR, then one in the temporary folder. The
// folders the program makes are the user's alone (0700) and every copy is
// 0600: unsaved text may be anything the user typed.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// One modified document: the name it shows (its file's path, or the title
// of an untitled document), the fewest bytes a whole copy of it holds, and
// how its text is written to a path (false when it could not be). The
// writer finds the file there, empty and 0600, and keeps it so.
struct SRescueItem {
    QString name;
    std::function<bool(const QString &path)> write;
    qint64 leastSize = 0;
};

// The places tried in turn besides the document's own folder; an empty one
// is skipped. profileFolder is the folder of the settings' file.
struct SRescuePlaces {
    QString profileFolder;
    QString runtimeFolder;
    QString tempFolder;
};
// The profile folder, $XDG_RUNTIME_DIR and the system's temporary folder.
SRescuePlaces rescuePlacesFor(const QString &profileFolder);

// What became of the items: the copies made (in the order of the items)
// and the names of those no place could take.
struct SRescueOutcome {
    QStringList kept;
    QStringList lost;
    bool empty() const { return kept.isEmpty() && lost.isEmpty(); }
};

// The folder the texts go to first, inside the profile folder.
QString rescueFolderIn(const QString &profileFolder);

// "NAME-yyyyMMdd-HHmmss.EXT" (the extension stays last so that the file
// opens as its kind; a name without one gets none): the file's name first,
// so a user looking for the text finds it; "-2", "-3" ... when taken.
QString rescueFileName(const QString &name, const QDateTime &when, const std::function<bool(const QString &)> &taken);

// Writes each item to the first place that takes a whole copy; a place's
// folder is made when needed (0700), a part written where the disk refused
// the rest is removed.
SRescueOutcome rescueUnsavedTexts(const std::vector<SRescueItem> &items, const SRescuePlaces &places,
                                  const QDateTime &when);

// Writes bytes whole to path (created 0600 when missing), syncs them and
// reads them back (a writer for an item whose text is at hand).
bool writeRescuedBytes(const QString &path, const QByteArray &bytes);

// The list of what the last signal kept and lost, not yet told: kept in
// the profile, or, when the profile cannot be written, in a file in the
// first of the places' own folders that takes it (false when none did).
// take reads both and empties them.
void rememberRescuedTexts(const SRescueOutcome &outcome);
bool recordRescuedTexts(const SRescueOutcome &outcome, const SRescuePlaces &places);
SRescueOutcome takeRescuedTexts(const SRescuePlaces &places);

// The message of the next start that says where the texts are and which
// could not be kept.
QString rescuedTextsMessage(const SRescueOutcome &outcome);
// The lines of a report on the standard error and in the system log at the
// signal: each copy made elsewhere than the profile folder and each text
// that could not be kept.
QStringList rescueReportLines(const SRescueOutcome &outcome, const SRescuePlaces &places);
