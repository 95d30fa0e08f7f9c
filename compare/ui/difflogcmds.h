#pragma once
// Generation backups from a text view and the application: the revision
// list of the document's log and what its buttons do (compare with, open or
// restore a revision), restoring a revision by number or date, and the
// listing of the logs changed in the last days.

#include <QString>

#include <functional>

class CCommandMap;
class CGlobalValues;
class CZnDoc;
class IComparePane;

// Runs the revision list of the pane's document; messages go to `message`.
void manageGenerationBackups(IComparePane *pane, QString *message = nullptr);
// Replaces the document's text by a stored revision, given by number
// ("1.3") or date ("yyyy/MM/dd hh:mm:ss"); a modified document asks to be
// saved first. False when nothing was restored.
bool restoreRevision(IComparePane *pane, const QString &revision, QString *message = nullptr);
// Loads the revision of a file current at a date ("yyyy/mm/dd hh:mm:ss") or
// carrying a tag from its generation backups into its document, which is
// then modified: find gives the open document (a modified one is saved
// first, so that the log's newest revision is what it holds), open opens
// the file when none is; the revision's date and the path go to output.
// False when nothing was restored.
struct SRevisionTarget {
    std::function<CZnDoc *(const QString &path)> find, open;
    std::function<void(const QString &line)> output;
};
bool restoreFileRevision(const CGlobalValues &settings, const QString &path, bool byDate, const QString &dateOrTag,
                         const SRevisionTarget &to);
// The revisions of the generation-backup logs of the current folder dated
// in the last `days` days (2 for 0), written to the output.
void printDiffLogHistory(int days);

// "世代バックアップ管理" of a text pane (and, once, the generation backups'
// ex commands).
void bindDiffLogCommands(CCommandMap &map, IComparePane *pane);
// "世代バックアップ履歴" of the application.
void registerDiffLogAppCommands(CCommandMap &appMap);
