/*
 * Binds the editing, clipboard, insertion, file-drop and mark commands of a text view into its
 * pane's command map, and runs the dialogs some of them need. An editing handler checks that the
 * host has a text core, builds a short-lived CEditOps on the host, runs the edit and finishes with
 * afterCommand, which brings mode, caret and display up to date. Update handlers of editing
 * commands mostly share editUpdate for the enabled state. The handlers keep a plain pointer to the
 * host, so it must outlive the map.
 */
#include "edit/ui/vieweditcmds.h"
#include "frame/cmdregistry.h"

#include "edit/editops.h"
#include "edit/ui/editdialogs.h"
#include "edit/ui/markdlg.h"
#include "engine/marks.h"
#include "engine/ui/clipboard.h"
#include "engine/enginelines.h"
#include "settings/cmdids_convert.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_drop.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_recent.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_tools.h"
#include "settings/cmdids_view.h"
#include "frame/commandtarget.h"
#include "engine/timeformat.h"
#include "document/recentlist.h"
#include "edit/ui/fileinsdlg.h"
#include "edit/ui/retcodedlg.h"
#include "edit/ui/textviewhost.h"
#include "edit/vientry.h"
#include "edit/vistate.h"
#include "view/ui/znview.h"
#include "document/docenv.h"
#include "document/zndoc_rules.h"
#include "view/readinghistory.h"

#include <QGuiApplication>
#include <QInputMethod>

#include <algorithm>

namespace {

// Built anew for each use, so it works on the host's present core and vi engine. The core is
// passed on unchecked, and callers test viewCore() first.
CEditOps opsOf(ITextViewHost *host)
{
    return CEditOps(host, host->viewCore(), host->vi());
}

// The common end of a command. The mode is synced even without a view; the caret is scrolled into
// sight before the repaint.
void afterCommand(ITextViewHost *host)
{
    host->syncMode();
    if (CZnView *v = host->view()) {
        v->ensureCursorVisible();
        v->redraw();
        // Emitted whether or not the caret moved, so listeners are also told after an edit that
        // leaves it in place.
        Q_EMIT v->cursorMoved();
    }
}

// The enabled state of a view command that edits: a view with a text core
// whose own rule holds.
void editUpdate(ITextViewHost *host, int id, SCmdUIState &st)
{
    if (!host->viewCore()) {
        st.enabled = false;
        return;
    }
    // The result is a number used as a flag: any value other than 0 enables the command.
    const int on = opsOf(host).editCommandEnabled(id);
    st.enabled = on != 0;
}

// The first pane of the view's window goes to the head of the recently
// active views.
void frontPane(ITextViewHost *host)
{
    if (ITextViewApp *app = host->viewApp())
        app->moveWindowToFront(host->view());
}

// Another pane of the view's window that has a selection.
ITextViewHost *selectingTwin(ITextViewHost *host)
{
    // The first match in pane order wins. A pane without a text core has no selection to ask for
    // and is passed over.
    for (ITextViewHost *h : host->windowPanes())
        if (h && h != host && h->viewCore() && h->viewCore()->selectionKind != SelectionNone)
            return h;
    return nullptr;
}

// Gives escapeRegexChars the one-argument form that pasteRegex takes as its callback; the text is
// changed in place.
void escapeForRegex(QString &text)
{
    escapeRegexChars(text, false);
}

// Asks for a newline kind and converts the text to it. Without a text engine not even the dialog
// appears.
void changeNewlineCode(ITextViewHost *host)
{
    CViewCore *c = host->viewCore();
    const CEngineLines *e = c ? c->engineLines() : nullptr;
    if (!e)
        return;
    CRetcodeDlg dlg(host->view());
    // Codes 1 and 2 keep their number and any other code preselects 0, so the dialog gets an index
    // from 0 to 2.
    dlg.setNewlineIndex(e->newlineCode() == 1 ? 1 : e->newlineCode() == 2 ? 2 : 0);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QString nl = CRetcodeDlg::newlineOf(dlg.newlineIndex());
    // An index that has no newline text yields an empty string, and the document then stays as it
    // is.
    if (!nl.isEmpty())
        opsOf(host).changeNewlines(nl);
}

void insertAtLineEnds(ITextViewHost *host)
{
    // Tested before the dialog, so nobody types texts that a read-only view could not take.
    if (!host->viewCore() || !host->isEditable())
        return;
    CInputBegEndDlg dlg(host->view());
    if (dlg.exec() != QDialog::Accepted)
        return;
    opsOf(host).insertAtLineEnds(dlg.beginText(), dlg.endText());
}

void clipboardHistory(ITextViewHost *host)
{
    ITextViewApp *app = host->viewApp();
    if (!app || !app->clipboardHistoryOn() || !host->viewCore() || !host->isEditable())
        return;
    const QStringList history = app->clipboardHistory();
    if (history.isEmpty())
        return;
    CCbHistDlg dlg(history, host->view());
    // An accepted dialog may still have no entry chosen, which shows as a negative index.
    if (dlg.exec() != QDialog::Accepted || dlg.chosenIndex < 0)
        return;
    // The last argument is true only for the first entry of the history.
    opsOf(host).useClipboardHistoryEntry(dlg.chosenText, dlg.insertAtCursor, dlg.chosenIndex == 0);
}

// Sets a letter mark at the caret through the vi engine, so it does nothing without one.
void markPosition(ITextViewHost *host)
{
    CViewCore *c = host->viewCore();
    const CEngineLines *e = c ? c->engineLines() : nullptr;
    if (!e || !host->vi())
        return;
    CMarkDlg dlg(host->view());
    const QChar free = e->firstFreeMarkLetter();
    // The dialog proposes the first unused letter. A null character means that none is free and
    // becomes 0.
    dlg.initialLetter = free.isNull() ? 0 : char(free.unicode());
    if (dlg.exec() != QDialog::Accepted || dlg.markText.isEmpty())
        return;
    // Only the first character counts, in lower case: "B2" sets mark b, while a digit is refused
    // by the range test below.
    const QChar letter = dlg.markText[0].toLower();
    if (letter.unicode() < u'a' || letter.unicode() > u'z')
        return;
    // Has to come first: the mark command gets only the engine and the letter, so the engine must
    // already know which view is meant.
    host->activate();
    viSetMarkCommand(*host->vi(), letter.unicode());
    host->redraw();
}

}  // namespace

// The character typed selects the source: a capital a global mark, 1 to 9 the position history, a
// small letter the document's own marks. With a null host the dialog still opens, but target stays
// null and nothing moves.
void jumpToMarkDialog(bool lineStart, ITextViewHost *host)
{
    CViewCore *c = host ? host->viewCore() : nullptr;
    CEditEngine *e = c ? c->getEngine() : nullptr;
    const CEngineLines *lines = c ? c->engineLines() : nullptr;
    CMarkDlg2 dlg(host ? host->view() : nullptr);
    dlg.view = c ? c->engineText() : nullptr;
    // A document without a path is shown by its title. Here host cannot be null, because lines was
    // reached through it.
    if (lines)
        dlg.viewFileText = lines->filePath().isEmpty() ? host->documentTitle() : lines->filePath();
    // Only preselects the mode; the value the dialog holds at the end decides whether the column
    // is kept.
    dlg.jumpMode = lineStart ? 1 : 0;
    if (dlg.exec() != QDialog::Accepted || dlg.markText.isEmpty())
        return;
    const char16_t ch = dlg.markText[0].unicode();
    STextPos pos(0, 0);
    IViHost *target = host;
    const SMarkEntry *entry = nullptr;
    // Both sources are indexed from 0: "C" reads global mark 2 and "3" reads history entry 2.
    // Capitals beyond GlobalMarkCount are refused before they can become an index.
    if (ch >= u'A' && ch <= u'A' + GlobalMarkCount - 1)
        entry = getGlobalMark(ch - u'A');
    else if (ch >= u'1' && ch <= u'9')
        entry = getPositionHistoryEntry(ch - u'1');
    if (entry) {
        // An entry without a position ends the jump here, before a document is opened for it.
        if (entry->pos.line <= 0)
            return;
        pos = entry->pos;
        // An entry of the engine already in this view is used in place; otherwise its document is
        // opened and the caret moves there instead.
        if (!(e && entry->engine == e))
            target = host ? host->openDocumentForMark(entry->path) : nullptr;
    } else if (ch >= u'a' && ch <= u'z' && lines) {
        // Mark a is element 0 and z element 25; the range test above keeps the index within that.
        pos = lines->marks()[size_t(ch - u'a')];
    }
    // Null when the document could not be opened, and also for a host that has no text of its own.
    CViewCore *tc = target ? target->viewCore() : nullptr;
    if (!tc || pos.line <= 0)
        return;
    // Cleared in the text position, before the conversion to layout. In a wrapped line this leads
    // to the start of the whole line, not to the start of the row holding the mark.
    if (dlg.jumpMode == 1)
        pos.offset = 0;
    tc->cancelSelection();
    // Marks are text positions but the caret is set in layout positions. The target's own line
    // manager must convert, as its wrapping can differ from this view's.
    tc->setCursorPos(tc->getLineMgr()->toLayout(pos));
    if (tc->cursor)
        tc->cursor->resetWantedColumns();
    target->ensureCursorVisible();
    target->redraw();
}

// Opens the dialog on the vi engine's yank buffers together with the clipboard text, read once
// beforehand.
void runYankBufferDialog(ITextViewHost *host)
{
    if (!host || !host->vi())
        return;
    QString clip;
    ::getClipboardText(clip);
    host->activate();
    CYankBufDlg dlg(host->vi(), clip, host->view());
    // The result is not looked at: the dialog works on the engine itself, so the view is brought
    // up to date however it was closed.
    dlg.exec();
    afterCommand(host);
}

static void bindViewEditCommands(CCommandMap &map, ITextViewHost *host)
{
    // A static hook shared by all panes: the first binding installs it, and one set earlier is
    // kept. It reads docEnv() at each call, so a later change of name or mail is picked up.
    if (!CEditOps::userInfo)
        CEditOps::userInfo = [](QString &name, QString &mail) {
            name = docEnv().userName;
            mail = docEnv().userMail;
        };
    // Commands that need no dialog: deletions and line commands.
    const int plain[] = {
        ID_DELETE_WORD_END,
        ID_DELETE_TO_LINE_END,
        ID_DELETE_WORD_START,
        ID_DELETE_TO_LINE_START,
        ID_DELETE_LINE,
        ID_SORT_ASCENDING,
        ID_SORT_DESCENDING,
        ID_REVERSE_LINES,
        ID_DELETE_EMPTY_LINES,
        ID_CONVERT_LAYOUT_BREAKS,
        ID_ALIGN_LEFT,
        ID_ALIGN_CENTER,
        ID_ALIGN_RIGHT,
        ID_REFLOW,
        ID_RENUMBER,
        ID_INSERT_DATE_FORMAT1,
        ID_INSERT_DATE_FORMAT2,
        ID_INSERT_DATE_FORMAT3,
        ID_INSERT_DATE,
        ID_INSERT_TIME,
        ID_INSERT_ENTITY_LT,
        ID_INSERT_ENTITY_GT,
        ID_INSERT_ENTITY_QUOT,
        ID_INSERT_ENTITY_AMP,
        ID_NEXT_LINE_BULLET,
        ID_COPY_FIELD_FROM_LINE_ABOVE,
        ID_INCREMENT,
        ID_DEFINE_REGISTER,
    };
    for (const int id : plain) {
        map.on(id, [host, id] {
            if (!host->viewCore())
                return;
            opsOf(host).runEditCommand(id);
            afterCommand(host);
        });
        map.onUpdate(id, [host, id](SCmdUIState &st) { editUpdate(host, id, st); });
    }
    // F12 and Shift+F12: the next older (newer) reading of the input
    // method's results. No input method of this platform takes a reading
    // to convert again, so the reading replaces what the previous step put
    // in and stays selected, where the input method's reconversion of the
    // selected text takes it up.
    for (const int id : {ID_READING_INPUT_BEFORE, ID_READING_INPUT_AFTER}) {
        map.on(id, [host, id] {
            CViewCore *c = host->viewCore();
            // Tested before the history is stepped, so a read-only view does not move the place in
            // the history.
            if (!c || !opsOf(host).isEditable())
                return;
            QString reading;
            CReadingHistory &h = readingHistory();
            if (!(id == ID_READING_INPUT_BEFORE ? h.stepOlder(reading) : h.stepNewer(reading)))
                return;
            // Ends a composition in progress, whose unfinished text would otherwise mix with the
            // inserted reading.
            QGuiApplication::inputMethod()->reset();
            const bool replacing = c->selectionKind == SelectionStream;
            // The start must be taken before the insertion moves the caret. The smaller end is
            // used because a selection made backwards has its start after its end.
            const SLayoutPos from = replacing ? std::min(c->getSelStart(), c->getSelEnd()) : c->getCursorPos();
            opsOf(host).insertString(reading);
            // A reading of 4 characters inserted at column 10 is selected from 10 to 14. The next
            // step finds this stream selection and replaces it.
            c->selectRange(from, c->getCursorPos(), true, false);
            afterCommand(host);
        });
        map.onUpdate(id, [](SCmdUIState &st) { st.enable(!readingHistory().isEmpty()); });
    }
    // Delete: in vi command mode the key stays vi's own.
    map.on(ID_DELETE, [host] {
        const CViState *vi = viState(host->vi());
        // In these modes the key reaches vi as the character 0x7F, and the return keeps the
        // ordinary delete from running as well. In other modes, or without vi state, the edit
        // command below deletes.
        if (vi && (vi->mode == EViMode::Command || vi->mode == EViMode::CommandLine)) {
            if (CZnView *v = host->view())
                v->processChar(u'\x7f', 1);
            return;
        }
        if (!host->viewCore())
            return;
        opsOf(host).runEditCommand(ID_DELETE);
        afterCommand(host);
    });
    // Clipboard.
    for (const int id :
         {ID_EDIT_COPY, ID_EDIT_COPY_APPEND, ID_EDIT_CUT, ID_EDIT_CUT_APPEND, ID_EDIT_PASTE, ID_EDIT_PASTE_QUOTED}) {
        map.on(id, [host, id] {
            CViewCore *c = host->viewCore();
            if (!c)
                return;
            frontPane(host);
            ITextViewHost *target = host;
            // Only a plain copy looks at the other panes, and only without a selection of its own:
            // with text selected in the upper pane and the caret in the lower one, copy takes the
            // upper pane's text. Commands that change text stay in the pane they were given in.
            if (id == ID_EDIT_COPY && c->selectionKind == SelectionNone)
                if (ITextViewHost *twin = selectingTwin(host))
                    target = twin;
            opsOf(target).runEditCommand(id);
            // The pane that ran the command is refreshed, which may be the other one.
            afterCommand(target);
        });
        map.onUpdate(id, [host, id](SCmdUIState &st) { editUpdate(host, id, st); });
    }
    // The pairs are put around the escaped clipboard text: abc pasted with the suffix match
    // becomes (?=abc). The first row adds nothing.
    const std::pair<int, std::pair<const char16_t *, const char16_t *>> regexPastes[] = {
        {ID_PASTE_REGEX_ESCAPED, {u"", u""}},
        {ID_PASTE_REGEX_SUFFIX_MATCH, {u"(?=", u")"}},
        {ID_PASTE_REGEX_SUFFIX_NO_MATCH, {u"(?!", u")"}},
        {ID_PASTE_REGEX_PREFIX_MATCH, {u"(?<=", u")"}},
        {ID_PASTE_REGEX_PREFIX_NO_MATCH, {u"(?<!", u")"}},
    };
    for (const auto &[id, wrap] : regexPastes) {
        const QString open = QString::fromUtf16(wrap.first), close = QString::fromUtf16(wrap.second);
        map.on(id, [host, open, close] {
            if (!host->viewCore())
                return;
            opsOf(host).pasteRegex(open, close, escapeForRegex);
            afterCommand(host);
        });
    }
    // The numbered date commands show today's date in their format.
    const std::pair<int, const char16_t *> dateLabels[] = {
        {ID_INSERT_DATE_FORMAT1, u"今日の日付(&1)"},
        {ID_INSERT_DATE_FORMAT2, u"今日の日付(&2)"},
        {ID_INSERT_DATE_FORMAT3, u"今日の日付(&3)"},
    };
    for (const auto &[id, label] : dateLabels) {
        const QString text = QString::fromUtf16(label);
        map.onUpdate(id, [host, id, text](SCmdUIState &st) {
            // Called here too, although these ids already have an update handler from the plain
            // loop, so this handler sets both state and text by itself.
            editUpdate(host, id, st);
            const QString format = host->viewCore() ? opsOf(host).dateCommandFormat(id) : QString();
            // Label and format pass through the formatter as one string, so a label must not
            // contain format codes of its own.
            st.setText(formatCTime(text + QStringLiteral(" \"") + format + QStringLiteral("\"")));
        });
    }
    // Short texts: enabled when their text is not empty; the menu shows it.
    map.onRange(ID_SHORT_TEXT_1, ID_SHORT_TEXT_10, [host](int id) {
        if (!host->viewCore())
            return;
        opsOf(host).runEditCommand(id);
        afterCommand(host);
    });
    map.onUpdateRange(ID_SHORT_TEXT_1, ID_SHORT_TEXT_10, [host](SCmdUIState &st) {
        // The ten ids must be consecutive: the first gives 1, the last gives 10.
        const int n = st.id - ID_SHORT_TEXT_1 + 1;
        const QString text = host->viewCore() ? opsOf(host).shortTextOf(n) : QString();
        st.enabled = !text.isEmpty();
        // Number 3 gets the mnemonic 3 and Alt+3. Number 10 is written as 1&0, so its mnemonic is
        // 0, matching the Alt+0 that 10 % 10 yields.
        const QString digit = n == 10 ? QStringLiteral("1&0") : QStringLiteral("&") + QString::number(n);
        st.setText(QStringLiteral("短文") + digit + QStringLiteral(" \"") + text + QStringLiteral("\"\tAlt+")
                   + QString::number(n % 10));
    });
    // Files.
    map.on(ID_FILE_INSERT_AT_CURSOR, [host] {
        if (!host->viewCore() || !host->isEditable())
            return;
        CFileInsDlg dlg(host->view());
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return;
        // Only the first of the selected files is inserted.
        opsOf(host).insertFileAtCursor(dlg.selectedFiles().constFirst(), dlg.expandTemplate());
        afterCommand(host);
    });
    // Covers 36 consecutive ids, for list places 0 to 35.
    map.onRange(ID_FAVORITE_INSERT_FILE_FIRST, ID_FAVORITE_INSERT_FILE_FIRST + 35, [host](int id) {
        CZRecentFileList &list = favoriteInsertFileList();
        const int i = id - ID_FAVORITE_INSERT_FILE_FIRST;
        const QString path = list.getAt(i);
        if (path.isEmpty() || !host->viewCore())
            return;
        opsOf(host).insertFileAtCursor(path, false);
        // Comes after the path was read, since moving changes the places: when place 3 goes to the
        // head, places 0 to 2 each move down by one.
        list.moveToHead(i);
        list.writeList();
        afterCommand(host);
    });
    // The files of the last drop, in the drop's order.
    map.on(ID_INSERT_DROPPED_FILES, [host] {
        ITextViewApp *app = host->viewApp();
        if (!app || !host->viewCore())
            return;
        const QStringList files = app->lastDroppedFiles();
        CEditOps ops = opsOf(host);
        {
            // Groups the insertions into one undo step. It is tied to this ops object, so the
            // files must go through the same one, and it ends with the block, before the view is
            // refreshed.
            CEditOps::CUndoStep step(ops);
            for (const QString &path : files)
                ops.insertFileAtCursor(path, false);
        }
        afterCommand(host);
    });
    map.onUpdate(ID_INSERT_DROPPED_FILES, [host](SCmdUIState &st) {
        ITextViewApp *app = host->viewApp();
        // Must run first, because it overwrites st.enabled; the test for dropped files then
        // narrows the result.
        editUpdate(host, ID_INSERT_DROPPED_FILES, st);
        st.enabled = st.enabled && app && !app->lastDroppedFiles().isEmpty();
    });
    // The rest of the file-drop menu: every kept file opened (as it is, as
    // text or in the binary editor), or their names inserted at the caret.
    const std::pair<int, int> opens[] = {
        {ID_DROPPED_OPEN, 0}, {ID_DROPPED_OPEN_AS_TEXT, 1}, {ID_DROPPED_OPEN_BINARY, 2}};
    for (const auto &[id, how] : opens) {
        map.on(id, [host, how] {
            if (ITextViewApp *app = host->viewApp())
                app->openDroppedFiles(how);
        });
        map.onUpdate(id, [host](SCmdUIState &st) {
            ITextViewApp *app = host->viewApp();
            // No text core is asked for, as opening files does not edit this view.
            st.enabled = app && !app->lastDroppedFiles().isEmpty();
        });
    }
    for (const int id : {ID_INSERT_DROPPED_NAMES, ID_INSERT_DROPPED_PATHS}) {
        map.on(id, [host, id] {
            ITextViewApp *app = host->viewApp();
            if (!app || !host->viewCore() || app->lastDroppedFiles().isEmpty())
                return;
            CEditOps ops = opsOf(host);
            // The document's own newline is handed over, so the inserted names follow the line
            // ends of the text.
            ops.insertString(
                CEditOps::droppedFileNames(app->lastDroppedFiles(), id == ID_INSERT_DROPPED_PATHS, ops.newline()));
            afterCommand(host);
        });
        map.onUpdate(id, [host, id](SCmdUIState &st) {
            ITextViewApp *app = host->viewApp();
            editUpdate(host, id, st);
            st.enabled = st.enabled && app && !app->lastDroppedFiles().isEmpty();
        });
    }
    // Clipboard history and marks.
    map.on(ID_CLIPBOARD_HISTORY, [host] {
        clipboardHistory(host);
        // Runs after a cancelled dialog too, because the helper does not report whether it changed
        // anything.
        afterCommand(host);
    });
    map.onUpdate(ID_CLIPBOARD_HISTORY, [host](SCmdUIState &st) {
        ITextViewApp *app = host->viewApp();
        st.enabled = app && app->clipboardHistoryOn();
    });
    // Needs no afterCommand: setting a mark leaves text and caret alone, and markPosition redraws
    // the view itself.
    map.on(ID_MARK_POSITION, [host] { markPosition(host); });
    map.on(ID_JUMP_TO_MARK, [host] { jumpToMarkDialog(false, host); });
    map.on(ID_JUMP_TO_MARKED_LINE, [host] { jumpToMarkDialog(true, host); });
    map.on(ID_INSERT_AT_LINE_ENDS, [host] {
        insertAtLineEnds(host);
        afterCommand(host);
    });
    map.on(ID_CHANGE_LINE_END_CODE, [host] {
        changeNewlineCode(host);
        afterCommand(host);
    });
}

// Hands the binder to the registry for text view hosts at program start; like the display
// commands, these are bound only by way of this object.
const CCommandRegistration kViewEditCommands(ECmdScope::TextViewHost, 20, "view editing", &bindViewEditCommands);
