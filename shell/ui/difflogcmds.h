#pragma once
// Generation backups from a text view and the application: the revision
// list of the document's log and what its buttons do (compare with, open or
// restore a revision), restoring a revision by number or date, and the
// listing of the logs changed in the last days.

#include <QString>

class CViewPane;
class CZnApp;

// Runs the revision list of the pane's document; messages go to `message`.
void manageGenerationBackups(CViewPane *pane, QString *message = nullptr);
// Replaces the document's text by a stored revision, given by number
// ("1.3") or date ("yyyy/MM/dd hh:mm:ss"); a modified document asks to be
// saved first. False when nothing was restored.
bool restoreRevision(CViewPane *pane, const QString &revision, QString *message = nullptr);
// "世代バックアップ履歴" of the application.
void installDiffLogAppCommands(CZnApp *app);
