// The documents open at the last exit ("openedDocuments") and session files.

#include "shell/applayers.h"
#include "engine/pathutil.h"
#include "settings/cmdids_recent.h"
#include "document/recentlist.h"
#include "shell/session.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "view/ui/mditabs.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "views/bindoc.h"
#include "views/dirdoc.h"
#include "views/projectdoc.h"
#include "views/ui/binframe.h"
#include "views/ui/projectframe.h"
#include "outline/ui/outlinebar.h"
#include "settings/typevalues.h"
#include "frame/ui/zmdichildwnd.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>

namespace {

// The entry of a frame: its document's path, with the logical caret of
// the frame's view for a text document; empty for a frame without a path.
QString frameEntry(QWidget *frame, const QString &tabPath)
{
    CDocManager *mgr = CDocManager::instance();
    if (auto *text = qobject_cast<CChildFrame *>(frame)) {
        CZnDoc *doc = text->document();
        if (!doc || doc->pathName().isEmpty())
            return QString();
        SOpenedDocument d{doc->pathName()};
        STextPos caret;
        // When caretOf finds no caret the entry still names the document, and d.line and d.offset
        // keep their defaults.
        if (mgr && mgr->caretOf(doc, caret)) {
            d.line = caret.line;
            d.offset = caret.offset;
        }
        return openedDocumentEntry(d);
    }
    // Frames other than text frames carry no caret here, so the path kept by their tab is the
    // whole entry.
    return tabPath;
}

}  // namespace

// Rewrites the stored list as a whole. A non-empty path replaces it with that single entry; an
// empty one gathers the projects and frames that are open now. While closingToTray is set nothing
// is written, so the list stored before stays as it is.
void CZnApp::saveOpenedDocuments(const QString &path)
{
    if (closingToTray)
        return;
    if (!path.isEmpty()) {
        writeOpenedDocuments({path});
        return;
    }
    // Projects come first (they reopen their members); then the frames in
    // tab order.
    QStringList entries;
    QList<int> binary;
    CDocManager *docs = CDocManager::instance();
    if (docs)
        for (const CProjectDoc *project : docs->projectDocuments())
            if (!project->pathName.isEmpty())
                entries << project->pathName;
    if (CMDITabs *tabs = getMDITabs()) {
        for (int i = 0; i < tabs->count(); ++i) {
            const STabItem *item = tabs->item(i);
            // Project frames are passed over because their paths were already taken from
            // projectDocuments above; listing them again would store each project twice.
            if (!item || item->title.isEmpty() || qobject_cast<CProjectFrame *>(item->frame))
                continue;
            const QString entry = frameEntry(item->frame, item->path);
            if (entry.isEmpty())
                continue;
            // Taken before the append, so entries.size() is the index, counted from 0, that this
            // entry is about to get. With two projects ahead of it, a binary file in the first tab
            // records 2. Moving this below the append would shift the mark to the next entry.
            if (qobject_cast<CBinChildFrame *>(item->frame))
                binary << int(entries.size());
            entries << entry;
        }
    } else if (CDocManager *mgr = CDocManager::instance()) {
        // Without a tab bar the list follows the text documents, with one entry for each, taken
        // from its first frame. A document without a frame, or without a path, yields an empty
        // entry and is dropped; no binary marks are made on this path.
        for (CZnDoc *doc : mgr->documents()) {
            const std::vector<CChildFrame *> frames = mgr->framesOf(doc);
            const QString entry = frames.empty() ? QString() : frameEntry(frames.front(), QString());
            if (!entry.isEmpty())
                entries << entry;
        }
    }
    writeOpenedDocuments(entries, binary);
}

void CZnApp::OnReopenLastSession()
{
    CDocManager *mgr = CDocManager::instance();
    if (!mgr)
        return;
    // The flag is up for the whole loop and goes back to its earlier value, not simply to false,
    // so an outer caller that had raised it keeps it. An early return added inside the loop would
    // have to restore it too.
    const bool keep = mgr->reopeningSession;
    mgr->reopeningSession = true;
    const QStringList values = readOpenedDocuments();
    // The index counts from 0, but the binary mark is looked up with i + 1: the entry at index 2
    // is asked for as number 3.
    for (qsizetype i = 0; i < values.size(); ++i) {
        const SOpenedDocument d = parseOpenedDocumentEntry(values[i]);
        if (d.path.isEmpty() || !QFileInfo::exists(d.path))
            continue;  // gone since: skipped without a word
        // One open in the binary editor comes back there.
        if (openedDocumentInBinary(int(i + 1))) {
            // The untitled document gives way only once the binary document is open; after a
            // failed open it stays.
            if (mgr->openBinaryDocument(d.path))
                mgr->closeUntitledForBinary();
            continue;
        }
        CZnDoc *doc = mgr->openDocumentFile(d.path);
        if (doc && d.line > 0 && d.offset >= 0)
            mgr->gotoPosition(doc, d.line, d.offset);
    }
    mgr->reopeningSession = keep;
}

void IAppDialogs::sessionMessage(const QString &text, QWidget *parent)
{
    QMessageBox::warning(parent, QStringLiteral("Zuno"), text);
}

// Writes the positions from listOpenDocumentPositions to path. On failure the message is both
// returned and shown; on success it is only returned, with the number of saved names and the paths
// that were left out.
bool CZnApp::saveSessionFile(const QString &path, QString &message)
{
    std::vector<SSessionEntry> entries;
    listOpenDocumentPositions(entries);
    QStringList skipped;
    const QByteArray bytes = sessionFileBytes(entries, &skipped);
    // QSaveFile collects the data in a temporary file and replaces the target only in commit(), so
    // a failed or short write leaves an earlier session file intact.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        message = QStringLiteral("'%1' をオープンできませんでした。").arg(path);
        dialogs().sessionMessage(message, m_frame);
        return false;
    }
    // With 5 entries of which 1 was skipped, the message reports 4.
    message = QStringLiteral("%1個のファイル名を保存しました。").arg(entries.size() - skipped.size());
    for (const QString &p : skipped)
        message += QStringLiteral("\n改行を含むパスは保存できません: '%1'").arg(QString(p).replace(u'\n', u' '));
    // Stored as an absolute path, so the entry does not depend on the current folder of a later
    // run. Reached only after a successful commit.
    recentSessionList().add(QFileInfo(path).absoluteFilePath());
    recentSessionList().writeList();
    return true;
}

void CZnApp::OnSaveSession()
{
    QFileDialog dlg(m_frame, QStringLiteral("開文書群情報をセッションファイルに保存"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // The option is a negative: false makes the dialog ask before an existing file is overwritten.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
    const QString proposed = recentSessionList().getAt(0);
    if (!proposed.isEmpty())
        dlg.selectFile(proposed);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    QString message;
    // Nothing more is shown here, because saveSessionFile has already displayed a failure itself.
    saveSessionFile(dlg.selectedFiles().front(), message);
}

void CZnApp::OnOpenSession()
{
    const QString path = QFileDialog::getOpenFileName(m_frame, QStringLiteral("セッション読込"), QDir::currentPath());
    CDocManager *mgr = CDocManager::instance();
    if (path.isEmpty() || !mgr)
        return;
    QString message;
    // A failure that comes back without a text ends silently, as there would be nothing to show.
    if (!mgr->openSessionFile(path, &message) && !message.isEmpty())
        QMessageBox::warning(m_frame, QStringLiteral("Zuno"), message);
}

// The handlers capture this, so the application object has to live as long as they can be called.
void CZnApp::installSessionCommands()
{
    CCommandMap &m = commandMap();
    m.on(ID_FILE_OPEN_LAST_SESSION_FILES, [this] { OnReopenLastSession(); });
    m.on(ID_SESSION_SAVE, [this] { OnSaveSession(); });
    m.on(ID_SESSION_OPEN, [this] { OnOpenSession(); });
}
// ---------------------------------------------------------------- opening by path

QObject *CZnApp::openDocumentByPath(const QString &path, bool closeUntitled)
{
    CDocManager *mgr = CDocManager::instance();
    if (!mgr || printPreviewShown || path.isEmpty())
        return nullptr;
    // The flag is raised for this one openPath call and put back before the result is tested, so a
    // failed open cannot leave it set.
    const bool keepRestore = mgr->restoreRememberedPosition;
    mgr->restoreRememberedPosition = true;
    CZnDoc *doc = mgr->openPath(makeFullPath(path));
    mgr->restoreRememberedPosition = keepRestore;
    if (!doc)
        return nullptr;
    // Done only after a successful open, so a failure does not cost the user the untitled window.
    if (closeUntitled)
        mgr->closing().closeUntouchedUntitled(doc);
    const STypeValues *ts = typeValuesOf(doc->engine() ? doc->typeSettings() : nullptr);
    if (COutlineBar *bar = getOutlineBar(); bar && ts && ts->bools[TB::outlineAnalizeAtOpen]) {
        // A document may have several frames, and each is looked up in the outline on its own;
        // frames without an outline item are skipped.
        for (CChildFrame *frame : mgr->framesOf(doc))
            if (QTreeWidgetItem *item = bar->findFrameItem(frame))
                bar->refreshHeadings(item);
    }
    return doc;
}

// Refills out from scratch: text documents first, then binary ones, then folders. Text entries
// carry a line of at least 1, the other two kinds carry 0. Documents without a path are left out.
void CZnApp::listOpenDocumentPositions(std::vector<SSessionEntry> &out) const
{
    out.clear();
    CDocManager *mgr = CDocManager::instance();
    if (!mgr)
        return;
    for (CZnDoc *doc : mgr->documents()) {
        if (doc->pathName().isEmpty())
            continue;
        STextPos caret(1, 0);
        mgr->caretOf(doc, caret);
        out.push_back({doc->pathName(), std::max(1, caret.line)});
    }
    for (CBinDoc *doc : mgr->binaryDocuments())
        if (!doc->pathName().isEmpty())
            out.push_back({doc->pathName(), 0});
    // Folder documents whose path begins with an asterisk are left out as well.
    for (CDirDoc *doc : mgr->directoryDocuments())
        if (!doc->pathName().isEmpty() && !doc->pathName().startsWith(u'*'))
            out.push_back({doc->pathName(), 0});
}
