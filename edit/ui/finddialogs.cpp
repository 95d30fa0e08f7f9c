// The text view's find and replace dialogs in the running application.

#include "edit/ui/finddialogs.h"

#include "edit/viengine.h"
#include "engine/engineedit.h"
#include "engine/enginelines.h"
#include "engine/marks.h"
#include "search/programpattern.h"
#include "search/replacetemplate.h"
#include "search/searchpattern.h"
#include "search/ui/finddlg.h"
#include "document/zndoc.h"
#include "edit/ui/textviewhost.h"
#include "frame/cmdregistry.h"
#include "settings/cmdids_search.h"
#include "engine/historylist.h"
#include "settings/globalvalues.h"
#include "view/ui/znview.h"
#include "view/viewcursor.h"

#include <QPointer>

namespace {

// Set by installFindApp() and null until then. The public functions test it before any work, which
// is why rememberReplaceInput() and activateView() use it without a test of their own.
IFindApp *g_app = nullptr;

CGlobalValues *gs()
{
    return g_app ? g_app->globalSettings() : nullptr;
}

bool gsBool(int index)
{
    const CGlobalValues *g = gs();
    return g && g->bools[index];
}

// Mode 2 sets ignorecase, mode 1 sets iclower and mode 0 clears both, so the two are never left on
// together by this function.
void storeCaseMode(int mode)
{
    if (CGlobalValues *g = gs()) {
        g->bools[GB::ignorecase] = mode == 2;
        g->bools[GB::iclower] = mode == 1;
    }
}

// The reverse of storeCaseMode(). If the settings have both flags on, ignorecase wins and the mode
// is 2.
int caseModeFromSettings()
{
    return gsBool(GB::ignorecase) ? 2 : gsBool(GB::iclower) ? 1 : 0;
}

// The flags word after the case mode was stored.
uint32_t flagsFor(const QString &pattern, bool regex, bool words, bool width, bool keepGroups)
{
    // The case mode is not a parameter: the answer comes from the settings object. A caller with a
    // new mode must run storeCaseMode() first, or the flags follow the old one.
    const CGlobalValues *g = gs();
    return findDialogFlags(g && g->ignoreCaseFor(pattern), regex, words, width, keepGroups);
}

// Gives null for a missing view and also for a document of another class, so callers have to test
// the result.
CZnDoc *docOf(const CZnView *v)
{
    return v ? dynamic_cast<CZnDoc *>(v->document()) : nullptr;
}

void showStatus(const QString &text)
{
    if (g_app)
        g_app->setStatusText(text);
}

int contentLength(const CEngineLines &e, int line)
{
    return e.lineContentLength(line);
}

// One character to the right (over a line end to the next line); false at
// the end of the text.
bool stepRight(const CEngineLines &e, STextPos &p)
{
    // Lines count from 1 and the offset may equal the content length. In a line of length 3,
    // offset 1 goes to 2 and offset 3 to column 0 of the next line. A surrogate pair is passed in
    // one step of two units, so the position does not land inside it.
    int len = 0;
    const QChar *t = e.getLineText(p.line, len);
    const int content = contentLength(e, p.line);
    if (t && p.offset < content) {
        p.offset += t[p.offset].isHighSurrogate() && p.offset + 1 < content ? 2 : 1;
        return true;
    }
    if (p.line < e.lineCount()) {
        p = STextPos(p.line + 1, 0);
        return true;
    }
    return false;
}

// The document's title and path for "\F" and "\P" of a replacement template.
class CDocTemplateInfo : public ITemplateDocument {
public:
    explicit CDocTemplateInfo(const CZnDoc *doc) : m_doc(doc) {}
    QString templateDocumentTitle() const override { return m_doc ? m_doc->getTitleWithoutModifiedMark() : QString(); }
    QString templateDocumentPath() const override { return m_doc ? m_doc->pathName() : QString(); }

private:
    // Not owned; the object lives on the stack of the replacing function and must not outlast the
    // document.
    const CZnDoc *m_doc;
};

// How a replacement is built: the text as typed, a template, or an expression.
struct SReplacement {
    // 0 takes the text as typed, 1 expands a template, 2 evaluates an expression; the numbers are
    // those of the dialog's replaceMode.
    int mode = 0;
    const ITemplateDocument *doc = nullptr;
    // The text replaced in (its newline for "\n").
    const CEngineText *text = nullptr;
};

// Expressions are evaluated by the script language through the editing
// layer's evaluator; without one they are not available.
bool expressionsAvailable()
{
    return CViEngine::expressionEvaluator != nullptr;
}

const QString kNoExpressions = QStringLiteral("置換文字列の式評価は使用できません。");

// Used by every way of replacing, so the modes act alike for a single match, a selection and a
// whole text. Mode 2 expects the caller to have checked expressionsAvailable().
void buildReplacement(const CSearchPattern &pattern, QString &out, const QString &replacement, const QString &matched,
                      const SReplacement &how)
{
    switch (how.mode) {
    case 1:
        expandReplaceTemplate(pattern, out, replacement, matched, how.doc, how.text);
        break;
    case 2:
        evalExpressionText(pattern, out, replacement);
        break;
    default:
        out = replacement;
        break;
    }
}

// Fits buildReplacement() to the callback form of replaceInRange(). The untyped value must be the
// address of an SReplacement, as replaceAllInView() passes it, since the cast cannot check it.
void replacementProc(const CSearchPattern &pattern, QString &out, const QString &replacement, const QString &matched,
                     void *value, CEditEngine *)
{
    buildReplacement(pattern, out, replacement, matched, *static_cast<const SReplacement *>(value));
}

// Replaces logical from … to through the view's lines; newEnd (logical) gets
// the end of the new text.
bool replaceLogical(CZnView *v, const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd)
{
    // The line manager replaces in layout positions, so both ends are converted before the edit
    // and the new end after it, when the layout matches the new text. On failure newEnd is left
    // untouched.
    CViewLineMgr *m = v->lineMgr();
    v->viewCore().cancelSelection();
    SLayoutPos end;
    if (!m->replaceText(m->toLayout(from), m->toLayout(to), end, text))
        return false;
    newEnd = m->toLogical(end);
    return true;
}

CZnView *nextTextView(CZnView *after)
{
    return g_app ? g_app->nextTextWindowView(after) : nullptr;
}

void activateView(CZnView *v)
{
    g_app->activateWindowOf(v);
    v->setFocus();
    v->redraw();
}

// The selection loop of "全置換" in a selection: search forward from the
// range start, replace each match up to the range end, whose end follows
// the edits in the internal mark.
int replaceInSelection(CZnView *v, CSearchPattern &pat, const CReplaceDlg &dlg, const SReplacement &how,
                       const STextPos &from)
{
    const CEngineLines &e = *v->lineMgr()->engineLines();
    // A pattern tied to a line start or end gets at most one replacement per line; the search then
    // goes on at the next line.
    const bool anchored = pat.anchoredAtLineStart() || pat.anchoredAtLineEnd();
    int count = 0;
    STextPos pos = from;
    // Text lines start at 1, so this value equals no real position and the first match is never
    // taken for a repeated one.
    STextPos lastEnd(0, 0);
    for (;;) {
        if (!v->findAndSelect(pat, true, true, &pos))
            break;
        STextPos a, b;
        // A match that leaves no selection is an empty one: both of its ends are the caret.
        if (!v->selectionRange(a, b)) {
            a = v->lineMgr()->toLogical(v->viewCore().getCursorPos());
            b = a;
        }
        // The comparison is strict, so an empty match exactly at the range end is still replaced.
        if (e.marks()[MarkInternal] < a)
            break;
        // Skips an empty match at the place where the last replacement ended. After a replacement
        // that ended at offset 3, an empty match at 3 is stepped over instead of being replaced on
        // top of the new text.
        if (a == b && a == lastEnd) {
            pos = a;
            if (!stepRight(e, pos))
                break;
            continue;
        }
        QString matched, out;
        e.getText(a, b, matched);
        buildReplacement(pat, out, dlg.replacement, matched, how);
        STextPos newEnd;
        if (!replaceLogical(v, a, b, out, newEnd))
            break;
        ++count;
        lastEnd = newEnd;
        if (anchored) {
            if (newEnd.line >= e.lineCount())
                break;
            pos = STextPos(newEnd.line + 1, 0);
        } else {
            // Going on behind the new text keeps it from being searched again; replacing "a" by
            // "aa" would otherwise never end. After an empty match one more character is passed,
            // because the same place would match again.
            pos = newEnd;
            if (a == b && !stepRight(e, pos))
                break;
        }
    }
    // The selection is restored from its old start to the moved mark, so it covers the replaced
    // text even if its length changed.
    v->selectLogicalRange(from, e.marks()[MarkInternal]);
    return count;
}

// "全置換" in one view over the dialog's range.
int replaceAllInView(CZnView *v, CSearchPattern &pat, const CReplaceDlg &dlg, bool selectionOnly)
{
    CViewLineMgr *m = v ? v->lineMgr() : nullptr;
    CEngineEdit *e = m ? m->engineEdit() : nullptr;
    if (!e || !v->isEditable())
        return 0;
    STextPos from(1, 0), to = e->endPosition();
    if (selectionOnly) {
        if (!v->selectionRange(from, to) || !(from < to))
            return 0;
        // an end at column 0 is the end of the line before
        if (to.offset == 0 && to.line > from.line)
            to = STextPos(to.line - 1, contentLength(*e, to.line - 1));
    }
    v->unfoldAll();
    e->setLocalMark(MarkInternal, to);
    CDocTemplateInfo info(docOf(v));
    SReplacement how{dlg.replaceMode, &info, m->engineText()};
    int count = 0;
    // The group makes all replacements of this view one undo step. There is no return before
    // endUndoGroup(), and none may be added, or the group would stay open.
    m->beginUndoGroup();
    if (selectionOnly) {
        count = replaceInSelection(v, pat, dlg, how, from);
    } else {
        // In mode 0 no callback is passed and the typed text is used directly. The other modes
        // reach buildReplacement() through the callback, with &how as its value.
        v->replaceInRange(
            from, to, &pat, dlg.replacement, dlg.replaceMode ? replacementProc : nullptr, nullptr, &how, &count);
        if (count > 0)
            if (CZnDoc *doc = docOf(v))
                doc->setModifiedFlag(true);
    }
    m->endUndoGroup();
    e->setLocalMark(MarkInternal, STextPos(0, e->marks()[MarkInternal].offset));
    return count;
}

// Both histories and the case settings, as the replacing buttons keep them.
void rememberReplaceInput(const CReplaceDlg &dlg)
{
    // Stores the case mode as well, so callers must run this before flagsFor(). Without a vi
    // engine the replacement text is not remembered.
    IFindApp *app = g_app;
    app->findHistory().add(dlg.pattern);
    if (CViEngine *vi = app->viEngine())
        vi->replaceHistory.add(dlg.replacement);
    storeCaseMode(dlg.caseMode);
    app->searchPatterns().setLastSearchIsRegex(dlg.regex);
}

// "検索...", "置換...", find-next and "grep..." of a text window.
void bindFindCommands(CCommandMap &map, ITextViewHost *host)
{
    // The handlers ask the host for its view when the command runs, not when it is bound, so they
    // act on the view the host has at that moment.
    map.on(ID_FIND, [host] { runFindDialog(host->view()); });
    map.on(ID_REPLACE, [host] { runReplaceDialog(host->view()); });
    map.onUpdate(ID_REPLACE, [host](SCmdUIState &st) { st.enabled = host->isEditable(); });
    map.on(ID_FIND_NEXT, [host] { findNextFromView(host->view(), true); });
    map.on(ID_FIND_PREV, [host] { findNextFromView(host->view(), false); });
    map.on(ID_GREP, [host] { grepFromView(host->view()); });
}

// Constructing this object during static initialisation hands bindFindCommands() to the command
// registry; nothing here calls that function directly.
const CCommandRegistration kFindCommands(ECmdScope::TextViewHost, 55, "find dialogs", &bindFindCommands);

}  // namespace

// Keeps the pointer without taking ownership, so the object must stay alive while installed. With
// null the find, replace and grep functions return without doing anything.
void installFindApp(IFindApp *app)
{
    g_app = app;
}

// The target goes in and out: null picks the first text view, and the caller gets back the view
// where replacing began. The result is the sum over all views visited.
int replaceAllFromDialog(CReplaceDlg &dlg, CZnView *&target)
{
    IFindApp *app = g_app;
    CGlobalValues *g = gs();
    if (!app || !g || dlg.pattern.isEmpty())
        return 0;
    // This runs before the pattern is compiled, so even a pattern with an error gets into the
    // history. It also stores the case mode that flagsFor() needs below.
    rememberReplaceInput(dlg);
    // no wrapping while replacing; the setting is as before afterwards
    struct SWrapGuard {
        // The destructor restores the setting on every way out, including the early returns for a
        // faulty pattern or a missing evaluator.
        CGlobalValues *g;
        int saved;
        ~SWrapGuard() { g->setEnum(GE::wrapScan2, saved); }
    } guard{g, g->getEnum(GE::wrapScan2)};
    g->setEnum(GE::wrapScan2, 2);
    app->searchPatterns().setSearchPattern(dlg.pattern, dlg.regex);
    CSearchPattern &pat = programSearchPattern();
    // Replacing asks to keep the groups, since the replacement is built from the matched pattern;
    // plain searches pass false.
    if (!pat.setPattern(dlg.pattern, flagsFor(dlg.pattern, dlg.regex, dlg.wholeWords, dlg.widthAlike, true))) {
        showStatus(pat.errorText.isEmpty() ? QStringLiteral("正規表現に誤りがあります。") : pat.errorText);
        return 0;
    }
    if (dlg.replaceMode == 2 && !expressionsAvailable()) {
        showStatus(kNoExpressions);
        return 0;
    }
    if (!target)
        target = nextTextView(nullptr);
    if (!target)
        return 0;
    int count = 0;
    CZnView *v = target;
    // Range 1 is the selection and 2 all open text views; any other value takes the whole text of
    // the one view. The loop for 2 ends when the views come round to the first one or run out.
    do {
        count += replaceAllInView(v, pat, dlg, dlg.range == 1);
        if (dlg.range != 2)
            break;
        v = nextTextView(v);
    } while (v && v != target);
    showStatus(QStringLiteral("%1 個所を置換しました。").arg(count));
    // After a pass through several views the first one is brought to the front again.
    activateView(target);
    return count;
}

// Fills the dialog from the settings, lets its buttons work on the view while it is open, and
// writes the choices back afterwards.
void runFindDialog(CZnView *view)
{
    IFindApp *app = g_app;
    CGlobalValues *g = gs();
    if (!view || !app || !g)
        return;
    CFindDlg dlg(view->window());
    // An earlier search decides whether the pattern is a regular expression; the stored setting
    // counts only when there is none.
    dlg.regex = !app->lastSearchText().isEmpty() ? app->lastSearchIsRegex() : g->bools[GB::findRegexp] != 0;
    QString selected;
    // In regular expression mode the selected text is escaped so that it finds itself: "a.b"
    // becomes "a\.b" and does not match "axb".
    if (view->viewCore().getSelectedText(selected) && !selected.isEmpty())
        dlg.pattern = dlg.regex ? CSearchPattern::escapeRegexMeta(selected) : selected;
    dlg.caseMode = caseModeFromSettings();
    dlg.wholeWords = g->bools[GB::wordSearch];
    dlg.widthAlike = g->bools[GB::ingZenHan];
    dlg.centre = g->bools[GB::matchYoCenter];
    dlg.direction = 1;
    dlg.wrapMode = g->getEnum(GE::wrapScan2);
    dlg.searchHistory = app->findHistory().entries();

    // The buttons act on the view the dialog was opened for.
    struct SActions final : IFindDlgActions {
        CFindDlg &dlg;
        IFindApp *app;
        CGlobalValues *g;
        CZnView *view;
        SActions(CFindDlg &d, IFindApp *a, CGlobalValues *s, CZnView *v) : dlg(d), app(a), g(s), view(v) {}
        uint32_t compile()
        {
            // The mode must be stored first because flagsFor() reads it from the settings. The
            // flags are returned so that findText() searches with the same ones as the compiled
            // pattern.
            storeCaseMode(dlg.caseMode);
            const uint32_t flags = flagsFor(dlg.pattern, dlg.regex, dlg.wholeWords, dlg.widthAlike, false);
            app->searchPatterns().setSearchPatternCompiled(dlg.pattern, flags);
            return flags;
        }
        void findNext() override
        {
            const uint32_t flags = compile();
            app->setHighlightAllMatches(false);
            view->setMatchHighlight(&programSearchPattern(), false);
            view->findText(dlg.pattern, flags, dlg.direction);
        }
        void highlight() override
        {
            compile();
            app->setHighlightAllMatches(true);
            view->setMatchHighlight(&programSearchPattern(), true);
            view->redraw();
        }
        void wordSearchChanged() override
        {
            // The setting is written at once, which is why it is not among those stored after
            // exec() below.
            g->bools[GB::wordSearch] = dlg.wholeWords;
            CSearchPattern &pat = programSearchPattern();
            if (pat.hasPattern()) {
                // Both bits of 0x60000 are switched together and the rest of the word is kept, so
                // the case and width choices of the current pattern survive the recompiling.
                const uint32_t flags = dlg.wholeWords ? (pat.flagsWord() | 0x60000) : (pat.flagsWord() & ~0x60000u);
                pat.setPattern(pat.patternText(), flags);
            }
            view->redraw();
        }
        void wrapModeChanged() override { g->setEnum(GE::wrapScan2, dlg.wrapMode); }
    } actions(dlg, app, g, view);
    dlg.setActions(&actions);

    // The application knows the view only while the dialog runs; the target is cleared right after
    // exec() so that no pointer to the view stays behind.
    app->setFindDialogTarget(view);
    dlg.exec();
    app->setFindDialogTarget(nullptr);
    // The result of exec() is not looked at, so the choices are kept however the dialog was
    // closed.
    storeCaseMode(dlg.caseMode);
    g->bools[GB::findRegexp] = dlg.regex;
    g->bools[GB::ingZenHan] = dlg.widthAlike;
    g->bools[GB::matchYoCenter] = dlg.centre;
    g->setEnum(GE::wrapScan2, dlg.wrapMode);
    g->saveToRegistry();
    app->findHistory().saveLater();
    view->redraw();
}

void runReplaceDialog(CZnView *view)
{
    IFindApp *app = g_app;
    CGlobalValues *g = gs();
    if (!view || !app || !g)
        return;
    CReplaceDlg dlg(view->window());
    dlg.regex = app->lastSearchIsRegex() || g->bools[GB::findRegexp];
    STextPos from, to;
    // A selection within one line becomes the search text, while one over several lines becomes
    // the range to replace in. An empty selection changes neither.
    if (view->selectionRange(from, to) && from < to) {
        if (from.line == to.line) {
            QString selected;
            view->lineMgr()->engineLines()->getText(from, to, selected);
            dlg.pattern = dlg.regex ? CSearchPattern::escapeRegexMeta(selected) : selected;
        } else {
            dlg.range = 1;
            // The caret goes to the selection's start first (the selection stays).
            CViewCore &core = view->viewCore();
            const SLayoutPos start = view->lineMgr()->toLayout(from);
            const SLayoutPos caret = core.getCursorPos();
            // For a line-wise selection the line alone decides, otherwise the column counts too. A
            // caret already at the start must not be swapped, as that would move it to the end.
            if (core.lineWise ? caret.line != start.line : caret != start) {
                core.swapSelectionEnds(core.lineWise);
                view->redraw();
            }
        }
    }
    dlg.caseMode = caseModeFromSettings();
    dlg.wholeWords = g->bools[GB::wordSearch];
    dlg.widthAlike = g->bools[GB::ingZenHan];
    dlg.replaceMode = g->getEnum(GE::repStr);
    dlg.searchHistory = app->findHistory().entries();
    if (CViEngine *vi = app->viEngine())
        dlg.replaceHistory = vi->replaceHistory.entries();

    // The buttons act on the target view, which "次のファイル" and a replacement
    // through all open files move on.
    struct SActions final : IReplaceDlgActions {
        CReplaceDlg &dlg;
        IFindApp *app;
        // Becomes null when the view is destroyed while the dialog is open, so every action has to
        // test it first.
        QPointer<CZnView> target;
        SActions(CReplaceDlg &d, IFindApp *a, CZnView *v) : dlg(d), app(a), target(v) {}
        void search(bool down) override
        {
            if (!target)
                return;
            app->findHistory().add(dlg.pattern);
            storeCaseMode(dlg.caseMode);
            app->searchPatterns().setLastSearchIsRegex(dlg.regex);
            const uint32_t flags = flagsFor(dlg.pattern, dlg.regex, dlg.wholeWords, dlg.widthAlike, false);
            // The pattern becomes the last search only after a hit; the history and the case mode
            // were already stored above, even for a search that finds nothing.
            if (target->findText(dlg.pattern, flags, down ? 1 : 0))
                app->searchPatterns().setSearchPattern(dlg.pattern, dlg.regex);
        }
        void replaceAndFind() override
        {
            if (!target)
                return;
            rememberReplaceInput(dlg);
            if (dlg.replaceMode == 2 && !expressionsAvailable()) {
                showStatus(kNoExpressions);
                return;
            }
            const uint32_t flags = flagsFor(dlg.pattern, dlg.regex, dlg.wholeWords, dlg.widthAlike, true);
            CSearchPattern &pat = programSearchPattern();
            if (!pat.setPattern(dlg.pattern, flags)) {
                showStatus(pat.errorText);
                return;
            }
            // A selection that already matches is replaced as it stands. Otherwise the next match
            // is found and replaced in the same click, and with no match nothing changes.
            if (!target->selectionMatches(dlg.pattern, flags, &pat) && !target->findAndSelect(pat, true, false))
                return;
            STextPos a, b;
            if (!target->selectionRange(a, b))
                return;
            QString matched, out;
            const CEngineText *e = target->lineMgr()->engineText();
            e->getText(a, b, matched);
            CDocTemplateInfo info(docOf(target));
            buildReplacement(pat, out, dlg.replacement, matched, SReplacement{dlg.replaceMode, &info, e});
            // Selecting the next match prepares the following click, which then finds its
            // selection matching. If the replacement fails, the search does not move on.
            if (target->replaceSelection(out))
                target->findAndSelect(pat, true, false);
        }
        void replaceAll() override
        {
            // The function needs a reference to a plain pointer, so the target is copied out and
            // back. If the view has gone, null makes it pick the first text view, which becomes
            // the new target.
            CZnView *v = target;
            replaceAllFromDialog(dlg, v);
            target = v;
        }
        void nextDocument() override
        {
            // Later searches and replacements act on the new view; with no further text view the
            // target stays as it is.
            if (CZnView *v = nextTextView(target)) {
                target = v;
                activateView(v);
            }
        }
        void undo() override
        {
            if (target && target->viewCore().undo())
                target->redraw();
        }
        void redo() override
        {
            if (target && target->viewCore().redo())
                target->redraw();
        }
    } actions(dlg, app, view);
    dlg.setActions(&actions);

    app->setFindDialogTarget(view);
    dlg.exec();
    app->setFindDialogTarget(nullptr);
    storeCaseMode(dlg.caseMode);
    g->bools[GB::findRegexp] = dlg.regex;
    app->searchPatterns().setLastSearchIsRegex(dlg.regex);
    g->bools[GB::ingZenHan] = dlg.widthAlike;
    g->bools[GB::wordSearch] = dlg.wholeWords;
    g->setEnum(GE::repStr, dlg.replaceMode);
    g->saveToRegistry();
    app->findHistory().saveLater();
    if (CViEngine *vi = app->viEngine())
        vi->replaceHistory.saveLater();
    // The target may have moved to another view or been destroyed meanwhile, so it is redrawn
    // instead of the view the dialog was opened for.
    if (actions.target)
        actions.target->redraw();
}

// Repeats the last search without a dialog, taking the word, width and case choices from the
// current settings. False means there was nothing to search for or no match.
bool findNextFromView(CZnView *view, bool forward)
{
    IFindApp *app = g_app;
    if (!view || !app || app->lastSearchText().isEmpty())
        return false;
    const QString text = app->lastSearchText();
    const uint32_t flags =
        flagsFor(text, app->lastSearchIsRegex(), gsBool(GB::wordSearch), gsBool(GB::ingZenHan), false);
    return view->findText(text, flags, forward ? 1 : 0);
}

void grepFromView(CZnView *view)
{
    IFindApp *app = g_app;
    if (!view || !app || !app->hasGrepDialog())
        return;
    QString pattern;
    CViewCore &core = view->viewCore();
    // A stream selection within one line is the pattern; one over several lines leaves it empty
    // instead of falling back to the word. Without a stream selection the word at the caret is
    // taken, unless the caret is on a blank or control character.
    if (core.selectionKind == SelectionStream) {
        if (core.getSelStart().line == core.getSelEnd().line)
            core.getSelectedText(pattern);
    } else if (core.cursor && core.cursor->getChar() > u' ') {
        pattern = core.cursor->wordAtCursor();
    }
    // The place the grep started from is where a jump back returns.
    app->pushJumpPosition(view);
    app->openGrepDialog(pattern);
}
