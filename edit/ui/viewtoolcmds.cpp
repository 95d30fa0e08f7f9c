/*
 * Binds the text view's tool commands (conversions, ruled lines, box calculations, information,
 * encryption) and answers the messages sent to a view, such as paste or vi keys. Both sides work
 * through the ITextViewHost and ask it for the view, its core and the edit modes on each call.
 * Ruled-line steps share one helper that builds the pen with the current weight and then scrolls
 * to the caret. Encryption and decryption read the whole text, derive a key on a worker thread and
 * put the result back as a single edit.
 */
#include "edit/ui/viewtoolcmds.h"
#include "frame/cmdregistry.h"
#include "settings/difflogpath.h"

#include "edit/addrecord.h"
#include "edit/editops.h"
#include "edit/ruledpen.h"
#include "edit/textcrypt.h"
#include "edit/ui/cryptdlg.h"
#include "edit/viewinfo.h"
#include "edit/textconv.h"
#include "edit/viewconvert.h"
#include "frame/commandtarget.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_help.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_tools.h"
#include "edit/ui/docpropdlg.h"
#include "edit/ui/textviewhost.h"
#include "edit/vientry.h"
#include "view/ui/znview.h"
#include "document/zndoc.h"
#include "engine/lockedstring.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>
#include <utility>

namespace {

bool hasBoxSelection(ITextViewHost *host)
{
    CViewCore *c = host->viewCore();
    return c && c->selectionKind == SelectionBox;
}

// Without edit modes the weight is 1, the value that the thin-line command sets.
int ruledWeight(ITextViewHost *host)
{
    IEditModes *modes = host->editModes();
    return modes ? modes->ruledLineWeight() : 1;
}

// Brings the caret into sight and reports its move. The whole-document replacement of the
// encryption commands ends with it too.
void afterRuledEdit(ITextViewHost *host)
{
    if (CZnView *v = host->view()) {
        v->ensureCursorVisible();
        Q_EMIT v->cursorMoved();
    }
}

// The key derivation runs on a worker thread while the window waits.
bool deriveKeyOffThread(const QString &password, const QByteArray &salt, const SCryptParams &params, QByteArray &key)
{
    // The worker writes ok and key through references to this function's variables and arguments,
    // so the function must not return before the thread has ended.
    bool ok = false;
    QEventLoop loop;
    QThread *worker = QThread::create([&] { ok = deriveCryptKey(password, salt, params, key); });
    // The signal is emitted in the worker thread while the loop belongs to this one, so quit
    // arrives as a queued event. A worker that finishes before exec begins therefore still ends
    // the loop.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    worker->start();
    // Repaints and timers go on, but keys and clicks are held back, so the user cannot edit the
    // document while the key is being made.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The finished signal comes shortly before the thread has really ended. Waiting here makes it
    // valid to delete the thread object and to read ok.
    worker->wait();
    delete worker;
    QGuiApplication::restoreOverrideCursor();
    return ok;
}

// Asks for the password; empty optional on Cancel.
bool askPassword(ITextViewHost *host, bool confirm, QString &password)
{
    // Returns false when the dialog is cancelled and leaves the password as it was. On acceptance
    // the password is copied out first, since the dialog's fields are cleared right after.
    // Encryption passes confirm as true, decryption as false.
    CCryptDlg dlg(confirm, host->view());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    password = dlg.password();
    dlg.clearFields();
    return true;
}

// Replaces the whole document by a text with one edit.
void replaceWholeDocument(ITextViewHost *host, const QString &text)
{
    CViewCore *c = host->viewCore();
    CViewLineMgr *m = c ? c->getLineMgr() : nullptr;
    if (!m)
        return;
    // The selection is dropped before the text it refers to is replaced. Lines count from 1 and
    // columns from 0, so (1, 0) is the document's start, where the caret also ends up.
    c->cancelSelection();
    CEditOps ops(host, c);
    ops.replaceText(SLayoutPos(1, 0), m->endPos(), text);
    c->setCursorPos(SLayoutPos(1, 0));
    afterRuledEdit(host);
}

// Empty when there is no core or no line manager, as it is for an empty document.
QString wholeDocumentText(CViewCore *c)
{
    QString text;
    if (CViewLineMgr *m = c ? c->getLineMgr() : nullptr)
        m->getText(SLayoutPos(1, 0), m->endPos(), text);
    return text;
}

// Cancelling the dialog, a failed key derivation and an empty result all leave the document
// unchanged.
void onEncrypt(ITextViewHost *host)
{
    CViewCore *c = host->viewCore();
    if (!c || !host->isEditable())
        return;
    QString password;
    if (!askPassword(host, true, password))
        return;
    const SCryptParams params;
    // A new salt for each run makes the same password give a different key. The salt and the
    // parameters are passed on to encryptText, since decryption has to derive the same key and
    // takes both from the header.
    const QByteArray salt = newCryptSalt();
    QByteArray key;
    const bool ok = deriveKeyOffThread(password, salt, params, key);
    // Wiped before the result is looked at, so that the failure path passes through it as well.
    wipeSecret(password);
    if (!ok) {
        host->messageBox(QStringLiteral("暗号鍵を作れませんでした（メモリ不足）。"));
        return;
    }
    const QString result = encryptText(wholeDocumentText(c), key, params, salt);
    wipeSecret(key);
    if (!result.isEmpty())
        replaceWholeDocument(host, result);
}

// The header is read before the password is asked for, so a text that is not encrypted or has an
// unknown version is refused without a dialog. A damaged header gives the same message as a wrong
// password.
void onDecrypt(ITextViewHost *host)
{
    CViewCore *c = host->viewCore();
    if (!c || !host->isEditable())
        return;
    const QString text = wholeDocumentText(c);
    SCryptHeader header;
    switch (readCryptHeader(text, header)) {
    case ECryptHeader::NotEncrypted:
        host->messageBox(kCryptNotEncrypted);
        return;
    case ECryptHeader::BadVersion:
        host->messageBox(kCryptBadVersion);
        return;
    case ECryptHeader::Damaged:
        host->messageBox(kCryptWrongPassword);
        return;
    case ECryptHeader::Ok:
        break;
    }
    QString password;
    if (!askPassword(host, false, password))
        return;
    QByteArray key;
    const bool ok = deriveKeyOffThread(password, header.salt, header.params, key);
    wipeSecret(password);
    QString plain;
    // Decryption is tried only with a derived key; a failed derivation and a failed decryption
    // both end in the wrong-password message. The key is wiped after either outcome.
    const bool opened = ok && decryptText(plain, text, key);
    wipeSecret(key);
    if (!opened) {
        host->messageBox(kCryptWrongPassword);
        return;
    }
    // The words of a decrypted text never reach the word-edit history.
    if (CZnView *v = host->view())
        if (auto *doc = dynamic_cast<CZnDoc *>(v->document()))
            doc->recordWordEdits = false;
    // This must come after the word recording is switched off, because the replacement is itself
    // an edit that brings in the decrypted words.
    replaceWholeDocument(host, plain);
    wipeSecret(plain);
}

}  // namespace

// Runs one message on the view and returns 0 in every case. Messages that leave the switch by
// break can change the text or the caret, so the move is reported and the view redrawn at the end;
// those that return inside the switch skip both.
qint64 answerViewMessage(ITextViewHost *host, EViewMsg message, const SViewParams &params)
{
    CViewCore *c = host->viewCore();
    CZnView *view = host->view();
    if (!c || !view)
        return 0;
    CEditOps ops(host, c, host->vi());
    auto *doc = view->document() ? dynamic_cast<CZnDoc *>(view->document()) : nullptr;
    switch (message) {
    case EViewMsg::ConvertSelection:
        convertSelection(host, c, unsigned(params.w));
        break;
    case EViewMsg::InsertText:
        // Only a null string is skipped; an empty one that is not null still goes to insertText.
        if (!params.text.isNull())
            host->insertText(params.text);
        break;
    case EViewMsg::ViKeys: {
        // Taking the keys empties the queue even when there is no vi engine, so they are not left
        // over for a later message.
        const QString keys = CZnView::scriptKeyQueue().takeAll();
        if (CViEngine *vi = host->vi(); vi && !keys.isEmpty()) {
            host->activate();
            viSendKeysAsViCommand(*vi, keys);
            host->syncMode();
        }
        break;
    }
    case EViewMsg::LayoutNewlines:
        ops.convertLayoutNewlines();
        break;
    case EViewMsg::Cut:
        ops.cutToClipboard();
        break;
    case EViewMsg::Copy:
        ops.copyToClipboard(false);
        break;
    case EViewMsg::Paste:
        ops.pasteClipboard(false);
        break;
    case EViewMsg::CloseDocument:
        // Returns right after the close without touching the view again, because closing the
        // document can take the view with it.
        if (doc)
            doc->onCloseDocument();
        return 0;
    case EViewMsg::Activate:
        if (ITextViewApp *app = host->viewApp())
            app->activateWindowOf(view);
        view->setFocus();
        return 0;
    case EViewMsg::UpdateAll:
        if (doc)
            doc->redrawViews();
        return 0;
    default:
        return 0;
    }
    Q_EMIT view->cursorMoved();
    view->redraw();
    return 0;
}

static void bindViewToolCommands(CCommandMap &map, ITextViewHost *host)
{
    map.on(ID_RUN_EXTERNAL_COMMAND, [host] {
        if (ITextViewApp *app = host->viewApp())
            app->runExternalCommand(host->view());
    });
    // Conversions: one command per kind (commandOfTransKind).
    const auto convert = [host](unsigned kind) {
        if (CZnView *v = host->view())
            v->convertSelection(kind);
    };
    // Conversions are offered for stream selections and without a selection, but not for a box.
    const auto notInBox = [host](SCmdUIState &st) { st.enabled = !hasBoxSelection(host); };
    // Kinds 18-23 have no catalogue rows; the fallback context menu offers
    // 18-21 (of which only 19, JIS escapes to Shift_JIS units, changes text).
    for (unsigned kind = 18; kind <= 23; ++kind) {
        // The kind is captured by value, so each handler keeps its own number after the loop has
        // moved on.
        map.on(commandOfTransKind(kind), [convert, kind] { convert(kind); });
        map.onUpdate(commandOfTransKind(kind), notInBox);
    }
    // The kind is the distance of the command id from that of kind 0, for the second range too.
    // This needs the id of kind 24 to lie exactly 24 above that of kind 0; a gap between them
    // would run the wrong conversion.
    for (const auto &[first, last] : {std::pair{0u, 17u}, std::pair{24u, 25u}}) {
        map.onRange(commandOfTransKind(first), commandOfTransKind(last), [convert](int id) {
            convert(unsigned(id - commandOfTransKind(0)));
        });
        map.onUpdateRange(commandOfTransKind(first), commandOfTransKind(last), notInBox);
    }
    // These kinds count from the id of kind 26, so their ids need not follow on from the lower
    // ones. The third id of the range gives 2 + 26 = 28.
    map.onRange(commandOfTransKind(26), commandOfTransKind(35), [convert](int id) {
        convert(unsigned(id - commandOfTransKind(26) + 26));
    });
    map.onUpdateRange(commandOfTransKind(26), commandOfTransKind(35), notInBox);

    // Ruled lines: the pen steps, the frame around a box, rows and columns.
    const auto pen = [host](auto step) {
        CViewCore *c = host->viewCore();
        if (!c)
            return;
        // The pen is made for one step only, so a changed line weight takes effect with the next
        // command.
        CRuledLineOps ops(host, c, ruledWeight(host));
        step(ops);
        afterRuledEdit(host);
    };
    // The argument chooses between the two uses of a step: false draws along the way, true erases.
    map.on(ID_RULED_DRAW_LEFT, [pen] { pen([](CRuledLineOps &o) { o.ruledLeft(false); }); });
    map.on(ID_RULED_DRAW_RIGHT, [pen] { pen([](CRuledLineOps &o) { o.ruledRight(false); }); });
    map.on(ID_RULED_DRAW_UP, [pen] { pen([](CRuledLineOps &o) { o.ruledUp(false); }); });
    map.on(ID_RULED_DRAW_DOWN, [pen] { pen([](CRuledLineOps &o) { o.ruledDown(false); }); });
    map.on(ID_RULED_ERASE_LEFT, [pen] { pen([](CRuledLineOps &o) { o.ruledLeft(true); }); });
    map.on(ID_RULED_ERASE_RIGHT, [pen] { pen([](CRuledLineOps &o) { o.ruledRight(true); }); });
    map.on(ID_RULED_ERASE_UP, [pen] { pen([](CRuledLineOps &o) { o.ruledUp(true); }); });
    map.on(ID_RULED_ERASE_DOWN, [pen] { pen([](CRuledLineOps &o) { o.ruledDown(true); }); });
    map.on(ID_BOX_DRAW_RULED_LINES, [pen] { pen([](CRuledLineOps &o) { o.drawBoxRuled(); }); });
    map.onUpdate(ID_BOX_DRAW_RULED_LINES, [host](SCmdUIState &st) { st.enabled = hasBoxSelection(host); });
    map.on(ID_RULED_INSERT_PREV, [pen, host] {
        // In the cell view mode the command belongs to the CSV records.
        CViewCore *c = host->viewCore();
        if (c && c->getLineMgr() && c->getLineMgr()->params().csvViewMode)
            return;
        pen([](CRuledLineOps &o) { o.insertRuledRowBefore(); });
    });
    map.on(ID_BOX_SELECT_MODE, [host] {
        // Toggles the mode. Without edit modes the command does nothing and its update rule shows
        // it unchecked.
        if (IEditModes *modes = host->editModes())
            modes->setBoxSelectMode(!modes->boxSelectMode());
    });
    map.onUpdate(ID_BOX_SELECT_MODE, [host](SCmdUIState &st) {
        IEditModes *modes = host->editModes();
        st.setCheck(modes && modes->boxSelectMode() ? 1 : 0);
    });
    map.on(ID_RULED_LINE_MODE, [host] {
        if (IEditModes *modes = host->editModes())
            modes->setRuledLineMode(!modes->ruledLineMode());
    });
    map.onUpdate(ID_RULED_LINE_MODE, [host](SCmdUIState &st) {
        IEditModes *modes = host->editModes();
        st.setCheck(modes && modes->ruledLineMode() ? 1 : 0);
    });
    for (int weight : {1, 2}) {
        const int id = weight == 1 ? ID_RULED_LINE_THIN : ID_RULED_LINE_THICK;
        map.on(id, [host, weight] {
            if (IEditModes *modes = host->editModes())
                modes->setRuledLineWeight(weight);
        });
        // Since the weight falls back to 1, the thin item is the marked one when there are no edit
        // modes.
        map.onUpdate(id, [host, weight](SCmdUIState &st) { st.setRadio(ruledWeight(host) == weight); });
    }

    // Information commands.
    const auto info = [host](auto fn) {
        // Calls the given function only when there is a core, which spares the information
        // commands their own null test.
        if (CViewCore *c = host->viewCore())
            fn(c);
    };
    map.on(ID_CALC_SUM, [info, host] { info([host](CViewCore *c) { boxNumbers(host, c, EBoxNumbers::Sum); }); });
    map.on(ID_CALC_AVERAGE,
           [info, host] { info([host](CViewCore *c) { boxNumbers(host, c, EBoxNumbers::Average); }); });
    map.on(ID_CALC_STDDEV,
           [info, host] { info([host](CViewCore *c) { boxNumbers(host, c, EBoxNumbers::Deviation); }); });
    map.onUpdate(ID_CALC_STDDEV, [host](SCmdUIState &st) { st.enabled = hasBoxSelection(host); });
    const auto streamSelected = [host](SCmdUIState &st) {
        CViewCore *c = host->viewCore();
        st.enabled = c && c->selectionKind == SelectionStream;
    };
    map.on(ID_SHOW_SELECTION_INFO, [info, host] { info([host](CViewCore *c) { showSelectionStatistics(host, c); }); });
    map.onUpdate(ID_SHOW_SELECTION_INFO, streamSelected);
    map.on(ID_SHOW_LINE_HISTORY, [info, host] {
        info([host](CViewCore *c) {
            CZnView *v = host->view();
            // The path stays empty without a view or document. The log's path is derived from it
            // before the wait cursor is set.
            const QString path = v && v->document() ? v->document()->filePath() : QString();
            const QString log = globalDiffLogPathOf(path);
            // Override cursors are stacked, so this one needs its matching restore below, or the
            // wait cursor would stay on.
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            showLineRevisions(host, c, log);
            QGuiApplication::restoreOverrideCursor();
        });
    });
    map.onUpdate(ID_SHOW_LINE_HISTORY, streamSelected);
    map.on(ID_CHAR_CODE_DUMP, [info, host] { info([host](CViewCore *c) { dumpSelectionCharCodes(host, c); }); });
    map.onUpdate(ID_CHAR_CODE_DUMP, streamSelected);

    map.on(ID_DOCUMENT_INFO, [host] {
        ITextViewApp *app = host->viewApp();
        CZnView *view = host->view();
        // Without a view or a CZnDoc the dialog function still runs and gets null for the
        // document; without an application the list of type names is empty.
        showDocumentProperties(view ? dynamic_cast<CZnDoc *>(view->document()) : nullptr,
                               view ? view->window() : nullptr,
                               app ? app->typeNames() : QStringList(),
                               [host](const QString &text) { host->messageBox(text); });
    });

    // The add-record tool (outside a table: a ruled row after the line).
    map.on(ID_RULED_INSERT_NEXT, [pen, host] {
        ITextViewApp *app = host->viewApp();
        // While the output pane has the focus the command is left alone, so no record is added to
        // a text the user is not working in.
        if (app && app->outputPaneFocused())
            return;
        if (CViewCore *c = host->viewCore()) {
            addRecord(host, c, ruledWeight(host));
            afterRuledEdit(host);
        }
    });

    // Encryption.
    map.on(ID_ENCRYPT, [host] { onEncrypt(host); });
    map.on(ID_DECRYPT, [host] { onDecrypt(host); });
}

// This object is the only user of the static bind function; the commands above reach a text view's
// map through it.
const CCommandRegistration kViewToolCommands(ECmdScope::TextViewHost, 10, "view tools", &bindViewToolCommands);
