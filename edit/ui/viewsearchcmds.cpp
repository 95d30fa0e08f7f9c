// The text view's own commands beside the dialogs: word search at the
// caret, the word highlight, the romaji search line, jumps over edited
// lines, the caret information, the help lookup, another instance, the
// favourite list, and the key commands that insert text.

#include "frame/cmdregistry.h"

#include "edit/editops.h"
#include "engine/enginecsv.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_help.h"
#include "settings/cmdids_print.h"
#include "settings/cmdids_recent.h"
#include "settings/cmdids_search.h"
#include "settings/cmdids_tools.h"
#include "frame/commandtarget.h"
#include "document/recentlist.h"
#include "edit/ui/textviewhost.h"
#include "edit/vientry.h"
#include "edit/vistate.h"
#include "document/zndoc.h"
#include "view/ui/znview.h"
#include "view/viewcursor.h"

#include <QMessageBox>

namespace {

// Null without a view or a document, and also when the document is of another class than CZnDoc,
// so callers need only one test for all three cases.
CZnDoc *docOfView(CZnView *v)
{
    return v && v->document() ? dynamic_cast<CZnDoc *>(v->document()) : nullptr;
}

// The word around the caret (its start to its end) when it lies in one
// line and is not empty.
bool wordAroundCaret(CViewCore &core, SLayoutPos &from, SLayoutPos &to)
{
    if (!core.cursor)
        return false;
    // Two copies of the caret go to the word's two ends, so the view's own caret stays where it
    // is. If either end falls on another line than the caret, there is no word to use here.
    CViewCursor a = *core.cursor, b = *core.cursor;
    a.moveToWordStart();
    b.moveToWordEnd();
    if (a.pos().line != b.pos().line || a.pos().line != core.cursor->line)
        return false;
    // Both ends are written before the test for an empty word, so a false result can still have
    // changed them. With the caret at column 6 of a word over columns 4 to 9, from becomes 4 and
    // to becomes 9.
    from = a.pos();
    to = b.pos();
    return from < to;
}

}  // namespace

// Searches for the selected text when a stream selection lies in one line, and otherwise for the
// word at the caret unless selectionOnly is set. A stream selection over several lines does not
// fall back to the word: nothing is searched, but the mode sync and the redraw at the end still
// run. A box selection counts as no selection and takes the word path.
static void searchWordAtCaret(ITextViewHost *host, bool forward, bool selectionOnly)
{
    CZnView *v = host->view();
    ISearchPatterns *patterns = host->searchPatterns();
    if (!v || !v->lineMgr())
        return;
    CViewCore &core = v->viewCore();
    CViState *vi = viState(host->vi());
    if (core.selectionKind == SelectionStream) {
        QString text;
        if (core.getSelStart().line == core.getSelEnd().line && core.getSelectedText(text) && !text.isEmpty()) {
            if (patterns)
                patterns->setLastSearchIsRegex(false);
            // Visual mode ends only when a match is found. The pattern is stored below in either
            // case.
            if (v->findText(text, 0, forward ? 1 : 0) && vi)
                vi->visualMode = 0;
            if (patterns)
                patterns->setSearchPattern(text, false);
        }
    } else if (!selectionOnly) {
        // The direction is stored before the word is looked for, so it changes even when the caret
        // is on no word.
        if (vi)
            vi->searchForward = forward;
        SLayoutPos from, to;
        if (wordAroundCaret(core, from, to)) {
            QString word;
            v->lineMgr()->getText(from, to, word);
            // Backwards from the word's start, or the word itself would be
            // the first match.
            core.setCursorPos(forward ? to : from);
            if (patterns)
                patterns->setSearchPatternCompiled(word, 0);
            // The caret has already left its place for one end of the word. For a word over
            // columns 4 to 9 a forward search starts at 9 and a backward one at 4; when nothing is
            // found, columns 4 to 9 themselves are selected.
            if (!v->findText(word, 0, forward ? 1 : 0))
                core.selectRange(from, to, true, false);
        }
        if (vi)
            vi->visualMode = 0;
    }
    host->syncMode();
    v->redraw();
}

// The handlers keep only the host pointer, so the host must live as long as the map can run them.
// View, core and vi engine are asked for on each call, since each of them can be null.
static void bindViewSearchCommands(CCommandMap &map, ITextViewHost *host)
{
    const auto view = [host] { return host->view(); };
    // Built anew for each command, so the edit works on the core and the vi engine that the host
    // has at that moment.
    auto ops = [host]() { return CEditOps(host, host->viewCore(), host->vi()); };

    // ---- word search ----
    map.on(ID_FIND_WORD, [host] { searchWordAtCaret(host, true, false); });
    map.on(ID_FIND_WORD_PREV, [host] { searchWordAtCaret(host, false, false); });
    map.on(ID_FIND_WORD_AT_CURSOR, [host] { searchWordAtCaret(host, true, false); });
    // Disabled while a stream selection exists, because the shared search function would then look
    // for the selection and not for the word at the caret.
    map.onUpdate(ID_FIND_WORD_AT_CURSOR, [host](SCmdUIState &st) {
        CViewCore *c = host->viewCore();
        st.enabled = c && c->selectionKind != SelectionStream;
    });
    map.on(ID_FIND_SELECTED_TEXT, [host] { searchWordAtCaret(host, true, true); });
    map.onUpdate(ID_FIND_SELECTED_TEXT, [host](SCmdUIState &st) {
        CViewCore *c = host->viewCore();
        st.enabled = c && c->selectionKind == SelectionStream && c->getSelStart().line == c->getSelEnd().line;
    });
    map.on(ID_HIGHLIGHT_WORD, [host, view] {
        CZnView *v = view();
        ISearchPatterns *patterns = host->searchPatterns();
        if (!v || !patterns || !v->lineMgr())
            return;
        CViewCore &core = v->viewCore();
        QString text;
        uint32_t flags = 0;
        // A selection is taken as it stands with flags 0, so it can also match inside longer
        // words. A selection over several lines leaves the text empty, and the pattern in force is
        // then kept.
        if (core.selectionKind == SelectionStream) {
            if (core.getSelStart().line == core.getSelEnd().line)
                core.getSelectedText(text);
        } else {
            SLayoutPos from, to;
            if (wordAroundCaret(core, from, to))
                v->lineMgr()->getText(from, to, text);
            flags = 0x60000;  // whole words
        }
        if (text.isEmpty())
            return;
        patterns->setSearchPatternCompiled(text, flags);
        if (CViState *vi = viState(host->vi()))
            vi->searchForward = true;
        // No search runs here: the pattern is set, the direction becomes forward and the highlight
        // goes on, while the caret stays in place.
        patterns->setSearchHighlight(true);
        v->redraw();
    });
    // The search line from insert or command mode; closing it returns to
    // the mode it came from.
    map.on(ID_INCREMENTAL_SEARCH, [host] {
        CViEngine *vi = host->vi();
        CViState *state = viState(vi);
        if (!state || (state->mode != EViMode::Insert && state->mode != EViMode::Command))
            return;
        host->activate();
        // The mode must be saved before the slash is sent, because the key itself can change it
        // and the way back would be lost.
        state->prevMode = state->mode;
        state->incSearchCommand = true;
        viSendKeysAsViCommand(*vi, QStringLiteral("/"));
        host->syncMode();
    });
    map.on(ID_ROMAJI_SEARCH, [host] {
        CViEngine *vi = host->vi();
        if (!vi || (viState(vi)->mode != EViMode::Insert && viState(vi)->mode != EViMode::Command))
            return;
        host->activate();
        viSendKeysAsViCommand(*vi, QStringLiteral("g/"));
        host->syncMode();
    });

    // ---- jumps over edited lines ----
    const auto editedLineJump = [view](bool down) {
        CZnView *v = view();
        CViewLineMgr *m = v ? v->lineMgr() : nullptr;
        if (!m)
            return;
        const int last = m->lastLine();
        int n = v->viewCore().getCursorPos().line;
        // The caret already stands on the outermost line in this direction, so there is nothing to
        // walk over.
        if (down ? n >= last : n <= 1)
            return;
        const int step = down ? 1 : -1;
        auto changed = [m](int l) { return m->isLineChanged(l); };
        while (n + step >= 1 && n + step <= last && changed(n))
            n += step;
        while (n + step >= 1 && n + step <= last && !changed(n))
            n += step;
        v->viewCore().jumpToPos(n, true, 0);
        Q_EMIT v->cursorMoved();
        v->redraw();
    };
    map.on(ID_PREV_EDITED_LINE, [editedLineJump] { editedLineJump(false); });
    map.on(ID_NEXT_EDITED_LINE, [editedLineJump] { editedLineJump(true); });

    // ---- key commands that insert ----
    map.on(ID_COPY_CHAR_FROM_LINE_ABOVE, [ops, view] {
        ops().insertCharFromAbove();
        if (CZnView *v = view())
            v->redraw();
    });
    map.on(ID_INSERT_FORM_FEED, [ops, view] {
        ops().insertString(QStringLiteral("\f"));
        if (CZnView *v = view())
            v->redraw();
    });
    map.on(ID_INSERT_EMPTY_LINE_BEFORE, [host, ops] {
        const CViState *vi = viState(host->vi());
        CViewCore *c = host->viewCore();
        if (!c || (vi && vi->mode != EViMode::Insert))
            return;
        const int line = c->getLineMgr()->firstSegmentOf(c->getCursorPos().line);
        ops().openLineAbove(line, line, true);
        if (CZnView *v = host->view())
            v->redraw();
    });

    // ---- information and help ----
    map.on(ID_SHOW_CURSOR_INFO, [host, view] {
        CZnView *v = view();
        const CEngineCsv *e = v ? v->getEngineCsv() : nullptr;
        if (!e)
            return;
        const int line = v->lineMgr()->toLogical(v->viewCore().getCursorPos()).line;
        const int count = std::max(1, e->lineCount() + (e->endsWithNewline() ? 1 : 0));
        CZnDoc *doc = docOfView(v);
        QString text = QStringLiteral("\"%1\" line %2 of %3 --%4%--")
                           .arg(doc ? doc->title() : QString())
                           .arg(line)
                           .arg(count)
                           .arg(line * 100 / count);
        text += QStringLiteral(" #CSVT = %1").arg(e->getCsvBlockCount());
        for (const SCsvBlock &b : e->csvBlocks())
            text += QStringLiteral(" %1 %2-%3").arg(QChar(b.isHeader() ? u'H' : u'-')).arg(b.first).arg(b.last);
        // With the outline pass on, the outline item that holds the line.
        QString heading;
        if (ITextViewApp *app = host->viewApp(); app && app->outlineHeadingAt(v, line, heading))
            text += u' ' + heading;
        v->showStatus(text);
    });
    // Nothing on this system answers the IDE's help window messages.
    map.on(ID_DEVSTUDIO_HELP, [view] {
        if (CZnView *v = view())
            v->showStatus(QStringLiteral("VisualStudio のヘルプが起動されていないようです．"));
    });

    // ---- the document as a whole ----
    map.on(ID_FILE_OPEN_IN_NEW_INSTANCE, [host, view] {
        CZnView *v = view();
        CZnDoc *doc = docOfView(v);
        ITextViewApp *app = host->viewApp();
        if (!doc || doc->filePath().isEmpty() || !app)
            return;
        if (doc->isModified()) {
            const auto answer = QMessageBox::question(
                v,
                QStringLiteral("Zuno"),
                QStringLiteral("文書が編集されています。\n保存し、別フレームでオープンしますか？"),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            // No and Cancel both give up, and so does a failed save, so the other instance is not
            // started while the file lacks the edits.
            if (answer != QMessageBox::Yes || !doc->doFileSave())
                return;
        }
        app->reopenInNewInstance(doc);
    });
    // Enables a command only for a document that has a file path, the same condition the two
    // handlers test again when they run.
    const auto hasPath = [view](SCmdUIState &st) {
        CZnDoc *doc = docOfView(view());
        st.enabled = doc && !doc->filePath().isEmpty();
    };
    map.onUpdate(ID_FILE_OPEN_IN_NEW_INSTANCE, hasPath);
    map.on(ID_FAVORITE_FILE_ADD_CURRENT, [view] {
        CZnDoc *doc = docOfView(view());
        if (!doc || doc->filePath().isEmpty())
            return;
        favoriteFileList().add(doc->filePath());
        favoriteFileList().writeList();
    });
    map.onUpdate(ID_FAVORITE_FILE_ADD_CURRENT, hasPath);
    map.on(ID_FILE_EXPORT_PDF, [] {});
    // Every type's extensions, as the ex command prints them.
    map.on(ID_PRINT_TYPE_MAPPINGS, [host] {
        if (CViEngine *vi = host->vi())
            viExecuteExCommand(*vi, QStringLiteral("printtype"));
    });
}

// The bind function is static and used only here, so without this object none of the commands
// above would be bound.
const CCommandRegistration kViewSearchCommands(ECmdScope::TextViewHost, 50, "view search", &bindViewSearchCommands);
