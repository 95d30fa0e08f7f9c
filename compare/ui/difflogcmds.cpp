/*
 * Rebuilds old states of a document from its generation-backup log and uses them as the document's
 * new text, as a temporary document or as a comparison partner. A pane's commands go through
 * manageGenerationBackups or restoreRevision, while restoreFileRevision works by path with the
 * lookups its caller supplies. The revision is rebuilt completely before a document's text is
 * replaced, so a failed rebuild leaves the text alone. The pane functions hand failure text back
 * through a pointer: the menu command shows it in a box, the ex commands put it in the vi state.
 */
#include "compare/ui/difflogcmds.h"
#include "compare/ui/compare.h"
#include "compare/ui/comparehost.h"
#include "frame/cmdregistry.h"
#include "compare/ui/compareglobals.h"
#include "settings/difflogpath.h"
#include "settings/globalvalues.h"
#include "view/layoutpos.h"

#include "edit/exregistry.h"
#include "edit/vistate.h"
#include "engine/editengine.h"
#include "engine/engineedit.h"
#include "engine/engineside.h"
#include "search/difflog.h"
#include "search/linediff.h"
#include "settings/cmdids_tools.h"
#include "edit/ui/difflogdlg.h"
#include "document/docui.h"
#include "document/docenv.h"
#include "document/zndoc.h"
#include "view/ui/textviewhandle.h"
#include "view/viewlinemgr.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

QString logPathOf(const CZnDoc *doc)
{
    return doc ? globalDiffLogPathOf(doc->pathName()) : QString();
}

// A revision's text by date or number; false when it cannot be rebuilt.
bool revisionText(const QString &logPath, const QString &date, const QString &number, QString &text)
{
    CEngineOwner engine;
    if (!loadRevisionText(engine.engine(), logPath, date, number))
        return false;
    const CEngineEdit &lines = engine.edit();
    // The end passed is one past the last line: three lines are asked for as 1 to 4. The text is
    // taken out here because the engine lives only until the return.
    text = rangeText(lines, 1, lines.lineCount() + 1);
    return true;
}

// Replaces the document's whole text (one undo step) and marks it modified.
bool replaceDocumentText(IComparePane *pane, const QString &text)
{
    const CTextViewHandle v(pane->textView());
    CViewLineMgr *m = v.lineMgr();
    if (!m || !v.isEditable())
        return false;
    // Ended only after the editable check, so a refused restore keeps its comparison; a
    // replacement that fails further down has already lost it.
    endCompare(pane);
    v.cancelSelection();
    SLayoutPos end;
    if (!m->replaceText(SLayoutPos(1, 0), m->endPos(), end, text))
        return false;
    v.setCursorPos(SLayoutPos(1, 0));
    pane->document()->setModifiedFlag(true);
    v.updateScrollBars();
    v.redraw();
    return true;
}

// The question before a modified document is replaced: false on Cancel or
// a failed save.
bool saveBeforeRestore(CZnDoc *doc)
{
    if (!doc->isModified())
        return true;
    switch (docUi().ask(QStringLiteral("ドキュメントが修正されています。\r\n現在の状態を保存しますか？"))) {
    case EDocAnswer::Yes:
        return doc->doSave(doc->pathName(), true);
    case EDocAnswer::No:
        return true;
    default:
        return false;
    }
}

void say(const QString &text, QString *message)
{
    if (message)
        *message = text;
}

}  // namespace

void manageGenerationBackups(IComparePane *pane, QString *message)
{
    CZnDoc *doc = pane ? pane->document() : nullptr;
    const QString log = logPathOf(doc);
    if (log.isEmpty())
        return;
    CDiffLogDlg dlg(log, pane->paneWidget()->window());
    const int result = dlg.exec();
    const QString date = dlg.selectedDate();
    if (result == QDialog::Rejected || date.isEmpty())
        return;
    if (result == CDiffLogDlg::ResultGet) {
        restoreRevision(pane, date, message);
        return;
    }
    // The document itself is not changed on this path, so there is no question about saving.
    QString text;
    if (!revisionText(log, date, QString(), text)) {
        say(QStringLiteral("'%1' のリビジョンを取り出せませんでした。").arg(date), message);
        return;
    }
    ICompareHost *host = compareHost();
    if (!host)
        return;
    const QFileInfo fi(doc->pathName());
    // Making the new document may destroy the pane's widget. The guarded pointer then turns null,
    // and the raw pane must not be used any more.
    QPointer<QWidget> keep(pane->paneWidget());
    CZnDoc *revision = host->newTemporaryDocument(date + u' ' + fi.fileName(), text, fi.suffix());
    if (!revision || result != CDiffLogDlg::ResultDiff || !keep)
        return;
    compareWithDocument(pane, revision, diffOutputSetting(), message);
}

bool restoreRevision(IComparePane *pane, const QString &revision, QString *message)
{
    CZnDoc *doc = pane ? pane->document() : nullptr;
    const QString log = logPathOf(doc);
    if (log.isEmpty() || revision.isEmpty())
        return false;
    // A date has its '/' and ':'; anything else is a revision number.
    const bool byDate = revision.contains(u'/');
    QString text;
    // Only one key is filled: 12 has no slash and goes in as a number, with the date left empty.
    if (!revisionText(log, byDate ? revision : QString(), byDate ? QString() : revision, text)) {
        say(QStringLiteral("'%1' のリビジョンを取り出せませんでした。").arg(revision), message);
        return false;
    }
    // Asked after the rebuild, so nobody has to decide about saving for a revision that cannot be
    // had; the text is already in memory, whatever the save does to the log.
    if (!saveBeforeRestore(doc))
        return false;
    return replaceDocumentText(pane, text);
}

bool restoreFileRevision(const CGlobalValues &settings, const QString &path, bool byDate, const QString &dateOrTag,
                         const SRevisionTarget &to)
{
    if (path.isEmpty())
        return false;
    const QString full = QFileInfo(path).absoluteFilePath();
    CZnDoc *doc = to.find ? to.find(full) : nullptr;
    // An open document with changes is saved without asking, and a failed save stops the restore
    // before the log is read.
    if (doc && doc->isModified() && !doc->doFileSave())
        return false;
    const QString log = settings.diffLogPathOf(full);
    if (log.isEmpty())
        return false;
    CEditEngine revision;
    QString revisionDate;
    if (!loadRevisionAsOf(revision, log, byDate, dateOrTag, revisionDate))
        return false;
    // Opened only once the revision is loaded, so a failed load opens no document.
    if (!doc && to.open)
        doc = to.open(full);
    if (!doc || !doc->takeRevisionText(revision))
        return false;
    // The date comes from the load, not from dateOrTag, and the line is written only after the
    // document took the text.
    if (to.output)
        to.output(revisionDate + u' ' + full + QStringLiteral("\r\n"));
    return true;
}

void printDiffLogHistory(int days)
{
    QString folder, ext;
    if (!diffLogHistorySource(folder, ext))
        return;
    docApp().appendOutput(diffLogHistoryText(folder, ext, QDate::currentDate(), days));
}

namespace {

// The pane of the text window an ex command runs in; null for another view.
IComparePane *exPane(const SExCall &x)
{
    IComparePane *pane = nullptr;
    const ICompareHost *host = compareHost();
    // The host may answer true and still leave the pane null, so callers get null in both cases.
    return host && host->textWindowPane(x.view, pane) ? pane : nullptr;
}

// The generation backups of the view's document, and the history of the
// logs changed in the last days.
void registerDiffLogExCommands(CExCommandRegistry &r)
{
    constexpr quint32 serves = ExServesText | ExServesOther;
    constexpr EExStage stage = EExStage::View;
    // Any folder will do; the history reads the current one.
    r.add(EExCommand::DiffLogHistory, serves, stage, [](SExCall &x) {
        // The pane is only a required out argument here; a text window is enough, even when its
        // pane is null.
        IComparePane *pane = nullptr;
        const ICompareHost *host = compareHost();
        if (!host || !host->textWindowPane(x.view, pane))
            return false;
        // toInt gives 0 for a missing or non-numeric argument, which then asks for 0 days.
        printDiffLogHistory(x.arg.toInt());
        return true;
    });
    r.add(EExCommand::DiffLog, serves, stage, [](SExCall &x) {
        IComparePane *pane = exPane(x);
        if (!pane)
            return false;
        QString message;
        manageGenerationBackups(pane, &message);
        if (!message.isEmpty())
            viState(&x.vi)->message = message;
        // Success is judged by the message alone, so a dialog closed without a choice counts as
        // success too.
        return message.isEmpty();
    });
    r.add(EExCommand::DiffLogGet, serves, stage, [](SExCall &x) {
        IComparePane *pane = exPane(x);
        if (!pane)
            return false;
        QString message;
        const bool ok = restoreRevision(pane, x.arg, &message);
        if (!message.isEmpty())
            viState(&x.vi)->message = message;
        return ok;
    });
    r.add(EExCommand::DiffLogComment, serves, stage, [](SExCall &x) {
        IComparePane *pane = exPane(x);
        return pane && pane->document() && pane->document()->saveWithBackupComment(x.arg);
    });
}

}  // namespace

void bindDiffLogCommands(CCommandMap &map, IComparePane *pane)
{
    // Reached for every pane bound, while the shared registry takes the ex commands once under
    // this name.
    CExCommandRegistry::instance().installOnce("generation backups", registerDiffLogExCommands);
    // The handlers keep the bare pane pointer, so the pane has to outlive the map's use of them.
    map.on(ID_BACKUP_MANAGE, [pane] {
        QString message;
        manageGenerationBackups(pane, &message);
        if (!message.isEmpty())
            docUi().message(message);
    });
    map.onUpdate(ID_BACKUP_MANAGE,
                 [pane](SCmdUIState &st) { st.enable(pane->document() && !pane->document()->pathName().isEmpty()); });
}

void registerDiffLogAppCommands(CCommandMap &appMap)
{
    appMap.on(ID_BACKUP_HISTORY, [] { printDiffLogHistory(2); });
}
