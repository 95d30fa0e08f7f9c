// Word completion in a text window.

#include "outline/ui/viewcompletion.h"

#include "engine/effectgate.h"

#include "edit/editops.h"
#include "engine/enginelines.h"
#include "outline/ui/abbrevfiledlg.h"
#include "outline/ui/popupwnd.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_help.h"
#include "settings/cmdids_select.h"
#include "settings/colorrules.h"
#include "settings/globaltags.h"
#include "settings/globalvalues.h"
#include "outline/outlineglobals.h"
#include "settings/typesettings.h"
#include "frame/commandtarget.h"
#include "edit/ui/textviewhost.h"
#include "edit/vientry.h"
#include "edit/vistate.h"
#include "view/ui/znview.h"

#include "engine/uithreadcall.h"
#include "outline/cppcompletion.h"
#include "outline/cppdecl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <pthread.h>
#include <sched.h>
#include <thread>

namespace {

// ASCII only, unlike isWordUnit below, which also takes letters and digits of other scripts.
inline bool isIdent(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

}  // namespace

// Decides whether evaluateExpression may pass the text on. It reads one piece at a time, a quoted
// string, a number, a listed Math function or a symbol, and the first piece that is none of these
// ends it with false. "Math.max(1, 2) * 3" passes, "x + 1" fails at x, and an empty text passes.
bool isPureCalculation(const QString &expression)
{
    static const QStringList kMath = {QStringLiteral("abs"),
                                      QStringLiteral("max"),
                                      QStringLiteral("min"),
                                      QStringLiteral("sin"),
                                      QStringLiteral("cos"),
                                      QStringLiteral("tan"),
                                      QStringLiteral("sqrt"),
                                      QStringLiteral("floor"),
                                      QStringLiteral("ceil"),
                                      QStringLiteral("round")};
    static const QString kSymbols = QStringLiteral("+-*/%()<>=!&|^~?:,. \t");
    const qsizetype n = expression.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = expression[i];
        if (c == u'"' || c == u'\'') {
            qsizetype e = i + 1;
            // A backslash skips the character after it, so an escaped quote does not end the
            // string. Running off the end means the quote was never closed.
            while (e < n && expression[e] != c)
                e += expression[e] == u'\\' ? 2 : 1;
            if (e >= n)
                return false;
            i = e + 1;
            continue;
        }
        if (c.isDigit() && c.unicode() < 0x80) {
            while (i < n && (isIdent(expression[i]) || expression[i] == u'.'))
                ++i;
            continue;
        }
        if (isIdent(c)) {
            qsizetype e = i;
            while (e < n && isIdent(expression[e]))
                ++e;
            const QString word = expression.mid(i, e - i);
            // The dot must follow directly, so "Math .max" is refused, as is a bare "Math".
            if (word != u"Math" || e >= n || expression[e] != u'.')
                return false;
            qsizetype m = e + 1;
            while (m < n && isIdent(expression[m]))
                ++m;
            // The whole name is compared: "Math.maxx" fails, and so does "Math." with an empty
            // name.
            if (!kMath.contains(expression.mid(e + 1, m - e - 1)))
                return false;
            i = m;
            continue;
        }
        if (!kSymbols.contains(c))
            return false;
        ++i;
    }
    return true;
}

CViewCompletion::CViewCompletion(ITextViewHost *host, IViewCompletionApp *app)
    : m_host(host), m_app(app), m_completion(this)
{
}

CViewCompletion::~CViewCompletion()
{
    // The popup is shared between windows and its key callback points to this object. Without the
    // reset, a later key would call into a destroyed object. A popup that belongs to another view
    // is left alone.
    if (CPopupWnd *p = CPopupWnd::instance(); p && p->owner() == view()) {
        p->hidePopup();
        p->setOwner(nullptr, {});
    }
}

CZnView *CViewCompletion::view() const
{
    return m_host->view();
}

SLayoutPos CViewCompletion::toLayout(const STextPos &pos) const
{
    CViewCore *c = m_host->viewCore();
    CViewLineMgr *m = c ? c->getLineMgr() : nullptr;
    // Without a line manager the logical position passes through unchanged, as if no line were
    // wrapped.
    return m ? m->toLayout(pos) : SLayoutPos(pos.line, pos.offset);
}

CEditEngine *CViewCompletion::engine()
{
    CViewCore *c = m_host->viewCore();
    return c ? c->getEngine() : nullptr;
}

const CTypeSettings *CViewCompletion::typeSettings()
{
    CViewCore *c = m_host->viewCore();
    return c ? c->getTypeSettings() : nullptr;
}

const CGlobalValues *CViewCompletion::globals()
{
    return globalValues();
}

QString CViewCompletion::documentPath()
{
    const CEngineLines *e = engineLines();
    return e ? e->filePath() : QString();
}

STextPos CViewCompletion::caret()
{
    CViewCore *c = m_host->viewCore();
    CViewLineMgr *m = c ? c->getLineMgr() : nullptr;
    // The fallback is the start of the text: lines count from 1, columns from 0.
    return m ? m->toLogical(c->getCursorPos()) : STextPos(1, 0);
}

void CViewCompletion::setCaret(const STextPos &pos)
{
    if (CViewCore *c = m_host->viewCore())
        c->setCursorPos(toLayout(pos));
}

void CViewCompletion::replaceRange(const STextPos &from, const STextPos &to, const QString &text)
{
    CViewCore *c = m_host->viewCore();
    if (!c)
        return;
    CEditOps ops(m_host, c, m_host->vi());
    QString t = text;
    ops.toDocumentNewlines(t);
    // Both ends are converted to layout positions while the old text is still in place; after the
    // change the wrapping could differ.
    ops.replaceRange(toLayout(from), toLayout(to), t);
    if (CZnView *v = view())
        v->redraw();
}

void CViewCompletion::insertString(const QString &text, bool caretAfter)
{
    CViewCore *c = m_host->viewCore();
    if (!c)
        return;
    CEditOps ops(m_host, c, m_host->vi());
    QString t = text;
    ops.toDocumentNewlines(t);
    ops.insertString(t, caretAfter);
    if (CZnView *v = view())
        v->redraw();
}

void CViewCompletion::beginUndoGroup()
{
    m_host->beginUndoGroup();
}

void CViewCompletion::endUndoGroup()
{
    m_host->endUndoGroup();
}

int CViewCompletion::viMode()
{
    const CViState *vi = viState(m_host->vi());
    // The -1 tells callers that there is no vi state, so they must not read the number as a mode.
    return vi ? int(vi->mode) : -1;
}

void CViewCompletion::processKey(char16_t ch)
{
    // With a vi engine the character takes the same way as a typed one. Without it the character
    // is inserted directly, and control characters below 0x20 are dropped.
    if (m_host->vi()) {
        m_host->viewChar(ch, 1);
        return;
    }
    if (ch >= 0x20)
        insertString(QString(QChar(ch)), true);
}

void CViewCompletion::appendInsertedText(const QString &text)
{
    // Completed text does not arrive as typed keys, so it is added to the text that vi's dot
    // command repeats. During a replay nothing is added, or the recorded text would grow with each
    // repeat.
    if (CViState *vi = viState(m_host->vi()); vi && vi->dotRecording && !vi->dotReplaying)
        vi->insertedText += text;
}

void CViewCompletion::completeCommandLine()
{
    // The engine is activated before it gets the work and the host's mode is synchronised
    // afterwards, the same frame that bindCommands and sendViKeys use.
    if (CViEngine *vi = m_host->vi()) {
        m_host->activate();
        viCompleteCommandLine(*vi);
        m_host->syncMode();
    }
}

bool CViewCompletion::popupVisible()
{
    CPopupWnd *p = CPopupWnd::instance();
    // The one popup may be open for another window, so being shown is not enough; it must belong
    // to this view.
    return p && p->isShown() && p->owner() == view();
}

void CViewCompletion::popupSelectPrevious()
{
    if (CPopupWnd *p = CPopupWnd::instance())
        p->selectPrevious();
}

void CViewCompletion::popupSelectNext()
{
    if (CPopupWnd *p = CPopupWnd::instance())
        p->selectNext();
}

void CViewCompletion::showPopup(const STextPos &at, const QStringList &candidates, int index)
{
    CZnView *v = view();
    if (!v)
        return;
    CPopupWnd *p = CPopupWnd::createInstance(v);
    // Hidden before the owner changes, so a list left open by another view does not stay up under
    // the new owner.
    if (p->isShown())
        p->hidePopup();
    QPointer<CZnView> guard(v);
    // The callback holds this object, which is why the destructor resets the owner; the guard
    // drops keys that arrive after the view has gone.
    p->setOwner(v, [this, guard](char16_t ch) {
        if (guard)
            m_completion.completionPopupInput(ch);
    });
    // The list is filled first because popupPosition needs the resulting size to place it.
    const QSize size = p->setCandidates(candidates, v->viewFont(), std::max(0, index - 5), index);
    p->showPopup(v->popupPosition(toLayout(at), size));
}

void CViewCompletion::closePopup()
{
    // The focus returns to the view even if no popup of its own was open; closePopupOfView by
    // itself leaves the focus alone.
    closePopupOfView();
    if (CZnView *v = view())
        v->setFocus(Qt::OtherFocusReason);
}

bool CViewCompletion::closePopupOfView()
{
    CPopupWnd *p = CPopupWnd::instance();
    if (!p || !p->isShown() || p->owner() != view())
        return false;
    p->hidePopup();
    return true;
}

QString CViewCompletion::popupSelectedText()
{
    CPopupWnd *p = CPopupWnd::instance();
    return p ? p->getSelectedText() : QString();
}

int CViewCompletion::popupSelectedIndex()
{
    CPopupWnd *p = CPopupWnd::instance();
    return p ? p->selectedIndex() : -1;
}

void CViewCompletion::triggerInputHelp(char16_t ch, const STextPos &pos)
{
    // Not counted as typed, so the help appears even where the document type has switched it off
    // for typing.
    inputHelp(ch, pos, false);
}

namespace {

inline bool isWordUnit(QChar c)
{
    return isIdent(c) || (c.unicode() >= 0x80 && c.isLetterOrNumber());
}

// The start of the word before at (blanks skipped; a run of word units or
// of other marks is a word), as the vi word motion moves back.
int wordBack(const QString &s, int at)
{
    // For "a->b" a start at 4 gives 3, the name b, and a start at 3 gives 1, the run "->". Blanks
    // before the start are skipped: "max (" from 4 gives 0.
    int i = std::min<int>(at, int(s.size()));
    while (i > 0 && (s[i - 1] == u' ' || s[i - 1] == u'\t'))
        --i;
    if (i == 0)
        return 0;
    const bool word = isWordUnit(s[i - 1]);
    while (i > 0 && s[i - 1] != u' ' && s[i - 1] != u'\t' && isWordUnit(s[i - 1]) == word)
        --i;
    return i;
}

// Unlike wordBack this skips no blanks: starting on one returns the start itself, an empty word.
int wordEnd(const QString &s, int from)
{
    int i = from;
    if (i >= s.size())
        return i;
    const bool word = isWordUnit(s[i]);
    while (i < s.size() && s[i] != u' ' && s[i] != u'\t' && isWordUnit(s[i]) == word)
        ++i;
    return i;
}

inline bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

}  // namespace

// Each trigger character has its own branch, which looks up the word before pos and shows a hint
// there. When typed is true, the type's switches for argument, CSS and tag help are obeyed; a
// request by command ignores them. A branch that is switched off falls through to the closing test
// at the end.
void CViewCompletion::inputHelp(char16_t ch, const STextPos &pos, bool typed)
{
    CZnView *v = view();
    const CEngineLines *e = engineLines();
    const CTypeSettings *ts = typeSettings();
    if (!v || !e || !ts || pos.line < 1 || pos.line > e->lineCount())
        return;
    // Any other character can only close a hint, and only the one that the last shown hint waits
    // for, such as ')' after an argument list.
    if (ch != u'(' && ch != u':' && ch != u'-' && ch != u' ' && ch != u'.' && ch != u'>') {
        if (typed && s_closeChar && ch == s_closeChar)
            v->closeHintWindows();
        return;
    }
    // The help looks at the words just before the caret: the line is read
    // only that far around it, whatever its length.
    constexpr int kAround = 512;
    const QStringView lineText = e->lineContent(pos.line);
    const QChar *t = lineText.data();
    const int content = int(lineText.size());
    const int caretAt = std::min<int>(pos.offset, content);
    // With the caret at 2000 in a line of 5000, base is 1488, the excerpt has 1024 characters and
    // the caret stands at 512 in it.
    const int base = std::max(0, caretAt - kAround);
    QString s = t ? QString(t + base, std::min(content, caretAt + kAround) - base) : QString();
    const int p = caretAt - base;
    // The index is relative to the excerpt, so base is added again for the real column. The
    // closing character is stored along with the hint for the later test.
    auto show = [&](int at, const QString &help, char16_t close) {
        s_closeChar = close;
        v->showArgListWindow(toLayout(STextPos(pos.line, base + at)), help);
    };
    if (ch == u'(' && (!typed || ts->bools[TB::funcArgHelp])) {
        const int b = wordBack(s, p);
        // An equal start means there is no word before the bracket, so no lookup is made.
        if (b < p) {
            const QString word = s.mid(b, wordEnd(s, b) - b);
            QString help;
            if (!word.isEmpty() && (isAsciiLetter(word[0]) || word[0] == u'_') && ts->lookupFuncArgs(word, help)
                && !help.isEmpty())
                show(b, help, u')');
        }
        return;
    }
    if ((ch == u':' || ch == u'-') && (!typed || ts->bools[TB::CSSHelp])) {
        int b = wordBack(s, p);
        // The end is fixed before the start moves left: for "margin-left" with p at 11, b goes
        // from 7 to 0 and the end stays 11, so the whole property is looked up.
        const int end = wordEnd(s, b);
        // A hyphenated name is taken whole.
        while (b >= 2 && s[b - 1] == u'-')
            b = wordBack(s, wordBack(s, b));
        if (b < end) {
            const QString name = s.mid(b, end - b);
            QString help;
            if (isAsciiLetter(name[0]) && ts->lookupCssHelp(name, ch, help) && !help.isEmpty())
                show(b, help, u';');
        }
        return;
    }
    if (ch == u' ' && (!typed || ts->bools[TB::tagHelp])) {
        // Only the blank right after a tag name counts. In "<div" with p at 4 the word starts at 1
        // and the step back finds '<', so "div" is looked up. After "<div class" the character
        // before the word is a blank and nothing is shown.
        int b = wordBack(s, p);
        if (b > 0 && b < p) {
            --b;
            const QString text = s.mid(b, p - b);
            QString help;
            if (text.size() >= 2 && text[0] == u'<' && isAsciiLetter(text[1])
                && ts->lookupTagHelp(text.mid(1, wordEnd(text, 1) - 1), help) && !help.isEmpty())
                show(b, help, u'>');
        }
        return;
    }
    // The lookup gets the position where the operator begins. For "obj->" the '>' is at 4, so 3 is
    // passed; a '.' is passed at its own place.
    if (ts->name == QStringLiteral("CPP") && memberAccessWarningOf(globals()) != 0) {
        if (ch == u'.') {
            startMemberLookup(STextPos(pos.line, base + p), false);
            return;
        }
        if (ch == u'>' && p > 0 && s[p - 1] == u'-') {
            startMemberLookup(STextPos(pos.line, base + p - 1), true);
            return;
        }
    }
    // A '>' is a trigger as well as the end of a tag hint, so it gets past the early test and
    // closes its hint here.
    if (typed && s_closeChar && ch == s_closeChar)
        v->closeHintWindows();
}

void CViewCompletion::dynamicHelp()
{
    const STextPos at = caret();
    const CEngineLines *e = engineLines();
    if (!e || at.offset < 1 || at.line > e->lineCount())
        return;
    // Takes the character left of the caret and asks for help as if it had just come in at its own
    // column. '.' and '>' are not among those accepted, so this command starts no member lookup.
    const QChar c = e->lineString(at.line).at(at.offset - 1);
    if (c == u' ' || c == u'(' || c == u'-' || c == u':')
        inputHelp(c.unicode(), STextPos(at.line, at.offset - 1), false);
}

void CViewCompletion::startMemberLookup(const STextPos &before, bool isArrow)
{
    CZnView *v = view();
    const CEngineLines *e = engineLines();
    // The exchange tests and sets the flag in one step, so a second operator is ignored while a
    // lookup runs. It comes last in the condition, because an early return for a missing view
    // would otherwise leave the flag set.
    if (!v || !e || m_lookupBusy->exchange(true))
        return;
    // Everything the worker reads is copied here: the lines up to 100 below
    // the operator and the tags data; the window gets the answer posted
    // through a guarded pointer and shows it at the operator.
    auto job = std::make_shared<SMemberLookupJob>();
    job->text = engineSnapshot(*e, before.line + 100);
    job->pos = before;
    job->isArrow = isArrow;
    job->tags = takeTagsSnapshot(tagsFilesOfView());
    job->typeSettings = e->typeSettings();
    // Converted here, before the thread starts, because the worker must not touch the view's line
    // data.
    const SLayoutPos at = toLayout(before);
    QPointer<CZnView> guard(v);
    // The flag is held through a shared pointer of the thread's own, so clearing it works even if
    // this object is gone by then.
    std::thread([job, guard, at, busy = m_lookupBusy] {
        sched_param param{};
        // The idle policy gives the worker only processor time that nothing else wants, so typing
        // is not slowed.
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
        SExpressionType t;
        const bool warn = runMemberLookup(*job, t);
        // Cleared before the result is looked at, so a lookup without a warning also makes way for
        // the next one.
        busy->store(false);
        if (!warn)
            return;
        // With no application object left there is nobody to post to and the answer is dropped.
        if (QCoreApplication *app = QCoreApplication::instance())
            postTo(app, [guard, at, t, arrow = job->isArrow] {
                // The view is tested when the posted call runs, since it may have been closed
                // during the lookup.
                if (guard)
                    guard->showMemberWarning(at, t.exprName, t.exprIsCall, arrow);
            });
    }).detach();
}

QStringList CViewCompletion::tagsFilesOfView()
{
    QStringList files;
    if (const CGlobalValues *g = globals())
        tagsFileList(*g, files);
    const QString doc = documentPath();
    for (QString &f : files) {
        f = f.trimmed();
        // A relative name counts from the document's folder: "tags" for /src/x.cpp becomes
        // /src/tags. Without a document path it stays relative.
        if (!doc.isEmpty() && QFileInfo(f).isRelative())
            f = QFileInfo(QFileInfo(doc).absoluteDir(), f).absoluteFilePath();
    }
    return files;
}

bool CViewCompletion::evaluateExpression(const QString &expression, QString &result)
{
    // Set first, so a refused expression still leaves something to show. The backslashes keep the
    // question marks and the bracket from being read as a trigraph.
    result = QStringLiteral("(?\?\?)");
    if (!isPureCalculation(expression))
        return false;
    return m_app && m_app->evaluateCalculation(expression, commaDigitsOf(globals()), result);
}

void CViewCompletion::showMessage(const QString &text)
{
    m_host->showStatus(text);
}

bool CViewCompletion::findUnclosedTag(const STextPos &pos, QString &name)
{
    CViewCore *c = m_host->viewCore();
    if (!c)
        return false;
    QString indent;
    // The search also yields the indent, which is not needed here.
    return CEditOps(m_host, c, m_host->vi()).findUnclosedTag(toLayout(pos), name, indent);
}

void CViewCompletion::textChanged()
{
    if (CZnView *v = view())
        v->redraw();
}

void CViewCompletion::bindCommands(CCommandMap &map)
{
    // Frames a completion for vi: activation before it, mode synchronised after it. The engine is
    // looked up once, so both halves follow the same answer.
    auto run = [this](const std::function<void()> &fn) {
        CViEngine *vi = m_host->vi();
        if (vi)
            m_host->activate();
        fn();
        if (vi)
            m_host->syncMode();
    };
    // Each handler takes its own copy of run, a local that no longer exists when the command
    // fires.
    map.on(ID_COMPLETE_BACKWARD, [this, run] { run([this] { m_completion.dynamicCompletion(false); }); });
    map.on(ID_COMPLETE_UNTYPED, [this, run] { run([this] { m_completion.dynamicCompletion(true); }); });
    map.on(ID_COMPLETE_FORWARD, [this, run] { run([this] { m_completion.forwardCompletion(); }); });
    map.on(ID_COMPLETE_STATIC, [this, run] {
        run([this] {
            if (CViewCore *c = m_host->viewCore())
                c->cancelSelection();
            m_completion.staticCompletion();
        });
    });
    map.on(ID_INSERT_CLOSING_TAG, [this, run] { run([this] { m_completion.insertEndStartTag(); }); });
    map.onUpdate(ID_INSERT_CLOSING_TAG, [this](SCmdUIState &st) { st.enabled = m_completion.canInsertEndStartTag(); });
    auto zenOn = [this] {
        const CTypeSettings *ts = typeSettings();
        return ts && ts->bools[TB::HTMZenCoding];
    };
    map.on(ID_ZEN_CODING, [this, run, zenOn] {
        // The handler tests the switch itself and does not rely on the command having been shown
        // as disabled.
        if (!zenOn())
            return;
        run([this] {
            if (CViState *vi = viState(m_host->vi()))
                vi->insertRepeat = 1;
            m_completion.zenCoding();
        });
    });
    map.onUpdate(ID_ZEN_CODING, [zenOn](SCmdUIState &st) { st.enabled = zenOn(); });
    map.on(ID_ABBREV, [this, run] {
        run([this] {
            if (m_host->isEditable())
                expandAbbreviation(*this);
        });
    });
    map.on(ID_ABBREV_EDIT_FILE, [this] { editAbbreviationFile(); });
    map.on(ID_DYNAMIC_HELP, [this] { dynamicHelp(); });
}

bool CViewCompletion::abbrevFileDialog(CAbbrevFileDlg &dlg)
{
    // When a hook is set, its answer counts and the modal dialog is not run.
    if (abbrevFileDialogHook)
        return abbrevFileDialogHook(dlg);
    return dlg.exec() == QDialog::Accepted;
}

void CViewCompletion::editAbbreviationFile()
{
    CViewCore *c = m_host->viewCore();
    CTypeSettings *ts = c ? c->getTypeSettings() : nullptr;
    if (!ts)
        return;
    // The name is asked for only while none is set; a type called CPP is offered "abCPP.txt".
    // Cancelling leaves the setting empty, so the question comes again next time.
    if (ts->strings[TS::abFile].isEmpty()) {
        CAbbrevFileDlg dlg(view() ? view()->window() : nullptr);
        dlg.fileName = QStringLiteral("ab") + ts->name + QStringLiteral(".txt");
        // The file name is a privileged setting: a script's request that
        // brought up the dialog may not name it.
        if (!abbrevFileDialog(dlg) || !effectAllowed(EEffect::Setting, QStringLiteral("abFile")))
            return;
        ts->strings[TS::abFile] = dlg.fileName;
        ts->save();
    }
    const QString name = ts->strings[TS::abFile].trimmed();
    // A setting of blanks passes the first test without a dialog and ends here.
    if (name.isEmpty())
        return;
    // The setting may hold a list, of which only the first entry is opened; value(0) gives an
    // empty text if there is none.
    if (m_app)
        m_app->openDocument(programRelativePath(splitFieldList(name).value(0).trimmed()));
}

bool CViewCompletion::streamSelection(STextPos &from, STextPos &to)
{
    CViewCore *c = m_host->viewCore();
    CViewLineMgr *m = c ? c->getLineMgr() : nullptr;
    // Other kinds of selection count as none, and from and to keep what they held.
    if (!m || c->selectionKind != SelectionStream)
        return false;
    SLayoutPos a = c->getSelStart(), b = c->getSelEnd();
    // A selection made backwards has its start behind its end; after the swap from never lies
    // after to.
    if (b < a)
        std::swap(a, b);
    from = m->toLogical(a);
    to = m->toLogical(b);
    return true;
}

void CViewCompletion::sendViKeys(const QString &keys)
{
    // Without a vi engine the keys are dropped, not inserted as text.
    if (CViEngine *vi = m_host->vi()) {
        m_host->activate();
        viSendKeys(*vi, keys);
        m_host->syncMode();
    }
}
