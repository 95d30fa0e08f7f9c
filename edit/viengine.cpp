/*
 * Interprets vi keys for an editor view: a key is added to the counts, register, prefix and
 * operator typed so far, and a command runs once it is complete. processKey wraps takeKey, which
 * hands the key to insert, overwrite, command-line or command handling; dispatchViKey finds the
 * handler, and endOfCommand applies the waiting operator or moves the caret, then resets the
 * state. Motions move a cursor kept apart from the caret, and an operator works on the span
 * between the two. FlagIncomplete keeps a half-typed command alive until the next key. Replays by
 * '.', '@' and key maps come back through processKey.
 */
#include "edit/viengine.h"
#include "engine/failwhole.h"
#include "edit/vientry.h"
#include "frame/typedtextsink.h"
#include "settings/globaltables.h"

#include "edit/ruledline.h"
#include "settings/globalsettings.h"
#include "settings/typevalues.h"
#include "view/viewcore.h"

#include <algorithm>
#include <new>

namespace {
// The places of the engine that keep keys for a later key (engine/plantedkeys.h).
CPlantedStore g_redoStore("redo record");
CPlantedStore g_registerStore("registers");
}  // namespace

// Packs a virtual key and its modifiers into two characters that sendKeys can unpack: the marker
// 0x00FF, then the modifiers in the high byte and the key in the low byte. Key 0x25 with modifiers
// 0x08 gives 0x00FF, 0x0825. Both values are cut to 8 bits, so neither can spill into the other's
// half.
QString viKeyEscape(int virtualKey, int modifiers)
{
    QString s;
    s += QChar(char16_t(0x00FF));
    s += QChar(char16_t(((modifiers & 0xFF) << 8) | (virtualKey & 0xFF)));
    return s;
}

// The three history lists get the names of their sections first; of the three, the ex command
// history alone is loaded here, and the destructor saves that same one.
CViEngine::CViEngine(CGlobalSettings *s) : CViOptions(s)
{
    exHistory.setSection(QStringLiteral("excmdHistory"));
    replaceHistory.setSection(QStringLiteral("RecentReplaceStr"));
    directoryHistory.setSection(QStringLiteral("RecentCdStr"));
    exHistory.loadFromProfile();
    loadCharEquivalents();
}

// Writes back the one list that the constructor loaded, so ex commands typed in this session are
// there for the next engine.
CViEngine::~CViEngine()
{
    exHistory.saveToProfile();
}

// ---------------------------------------------------------------------------
// Settings

CViOptions::CViOptions(CGlobalSettings *s) : settings(s), values(s) {}

// Looks in three places in turn: the settings given to this object, the global values, and the
// default in the table when neither exists. An index outside the table gives false before any
// array is read; genum and gint follow the same pattern with 0.
bool CViOptions::gbool(int index) const
{
    const CGlobalValues *s = readValues();
    if (index < 0 || index >= GB::COUNT)
        return false;
    return s ? s->bools[index] != 0 : globalBoolTable[index].def != 0;
}

int CViOptions::genum(int index) const
{
    const CGlobalValues *s = readValues();
    if (index < 0 || index >= GE::COUNT)
        return 0;
    return s ? s->getEnum(index) : globalEnumTable[index].def;
}

int CViOptions::gint(int index) const
{
    const CGlobalValues *s = readValues();
    if (index < 0 || index >= GI::COUNT)
        return 0;
    return s ? s->ints[index] : globalIntTable[index].def;
}

// Unlike the bool, enum and int readers this one has no range check of its own and no table to
// fall back on: the index goes straight to getStringByIndex, and without any values the result is
// an empty string.
QString CViOptions::gstring(int index) const
{
    const CGlobalValues *s = readValues();
    return s ? s->getStringByIndex(index) : QString();
}

// The object's own values win over the global ones. The result can still be null, so the readers
// above test it before use.
const CGlobalValues *CViOptions::readValues() const
{
    return values ? values : globalValues();
}

// An object made without settings reads globalValues(), so this gives the global value in force;
// the default from the table comes back when there are no global values. defaultInt works the same
// way, and defaultString gives an empty string in that last case.
bool CViOptions::defaultBool(int index)
{
    return CViOptions(nullptr).gbool(index);
}

int CViOptions::defaultInt(int index)
{
    return CViOptions(nullptr).gint(index);
}

QString CViOptions::defaultString(int index)
{
    return CViOptions(nullptr).gstring(index);
}

CTypeSettings *CViEngine::typeSettings() const
{
    CViewCore *c = core();
    return c ? c->getTypeSettings() : nullptr;
}

// False also stands for "cannot tell": no view, a view without a core, no type values, or an index
// out of range.
bool CViEngine::tbool(int index) const
{
    STypeValues *ts = typeValuesOf(typeSettings());
    return ts && index >= 0 && index < TB::COUNT && ts->bools[index];
}

// ---------------------------------------------------------------------------
// Views

IViHost *CViEngine::targetView() const
{
    // A view set explicitly comes first, then the default view, then the active one. The result is
    // null when none of the three is set, and callers test for that.
    if (explicitView)
        return explicitView;
    if (defaultView)
        return defaultView;
    return activeView;
}

// While m_view is set it wins over targetView(), so a key goes on working with that view even if
// the active view changes while its command runs. vc(), ops() and editable() choose their view the
// same way.
CViewCore *CViEngine::core() const
{
    IViHost *v = m_view ? m_view : targetView();
    return v ? v->viewCore() : nullptr;
}

// The cursor that motions move, not the caret. Null without a view, and also for a view that has
// no text core, so every use has to test it.
CViewCursor *CViEngine::vc() const
{
    IViHost *v = m_view ? m_view : targetView();
    return v && v->viewCore() ? v->viCursor() : nullptr;
}

// Builds a new helper from the current view, core and engine at each call; the view and core may
// be null. The cast is there because CEditOps takes the engine as non-const while this method is
// const.
CEditOps CViEngine::ops() const
{
    IViHost *v = m_view ? m_view : targetView();
    return CEditOps(v, core(), const_cast<CViEngine *>(this));
}

bool CViEngine::editable() const
{
    IViHost *v = m_view ? m_view : targetView();
    return v && v->viewCore() && v->isEditable();
}

// Without a core the start of the text stands in: lines count from 1 and offsets from 0.
SLayoutPos CViEngine::caret() const
{
    CViewCore *c = core();
    return c ? c->getCursorPos() : SLayoutPos(1, 0);
}

void CViEngine::moveCaret(const SLayoutPos &p)
{
    if (CViewCore *c = core())
        c->setCursorPos(p);
}

// Moves the motion cursor and leaves the caret alone; applyCursor copies it over at the end of the
// command, or applyOperator takes it as the far end of its range. moveCaret, in contrast, acts on
// the caret at once.
void CViEngine::setVc(const SLayoutPos &p)
{
    if (CViewCursor *v = vc())
        v->moveToPos(p);
}

// ---------------------------------------------------------------------------
// Modes and reset

void CViEngine::setMode(EViMode m)
{
    mode = m;
    // Told after the mode is stored, so a view that asks the engine back sees the new mode. The
    // call goes to targetView(), whatever m_view holds.
    if (IViHost *v = targetView())
        v->modeChanged(m);
}

void CViEngine::resetCommandState(bool fromCommandLine, bool clearFlags)
{
    // Puts the engine back to where a new command starts. With the vi option off that is insert
    // mode, unless sendKeysAsViCommand is feeding keys, which counts as vi for that time. Visual
    // mode, the message and the typed keys are left alone; callers clear them when they need to.
    EViMode next = ModeInsert;
    if (gbool(GB::vi) || viCommandFeeds > 0) {
        next = ModeCommand;
        // A line that closes goes back to the mode it was opened from, which openCommandLine kept
        // in prevMode: opened in insert mode it returns there, otherwise command mode follows.
        if (fromCommandLine || incSearchCommand)
            next = prevMode == ModeInsert ? ModeInsert : ModeCommand;
    }
    setMode(next);
    incSearchCommand = false;
    if (clearFlags)
        flags = 0;
    count1 = count2 = 0;
    incSearchActive = false;
    dotRecording = false;
    dotReplaying = false;
    lineWise = false;
    registerName = 0;
    pendingMotion = pendingPrefix = pendingOperator = 0;
    m_awaitMotionArg = false;
    m_countCut = false;
    dispatchEnabled = mapPartialMatch = true;
}

void CViEngine::reset()
{
    // resetCommandState does not touch visual mode or count entry, so a full reset clears them by
    // hand, along with the typed keys and the open line.
    visualMode = 0;
    countEntry = false;
    resetCommandState(false, true);
    pendingKeys.clear();
    commandLine.clear();
    keyMap.pendingMapKeys.clear();
    if (IViHost *v = targetView())
        v->showCommandLine(QString());
    // Every group of views starts again in its start mode.
    const EViMode textStart = gbool(GB::vi) && gbool(GB::cmdModeAtStart) ? ModeCommand : ModeInsert;
    for (int g = 0; g < kViModeGroups; ++g)
        groupModes[g] = groupStartMode(EViModeGroup(g), textStart, gbool(GB::vi));
    // Replaces the mode that resetCommandState chose above, since the start mode depends on the
    // group the active view belongs to.
    setMode(groupModes[int(modeGroup)]);
}

// ---------------------------------------------------------------------------
// Counts and registers

int CViEngine::typedCount() const
{
    // The count before the operator and the one after it multiply: 2d3w gives 2 * 3 = 6. The flags
    // tell an untyped count, which stands for 1, from a stored number. The product of two ints
    // fits in 64 bits, so cutting it afterwards to kViMaxTypedCount cannot overflow.
    const qint64 a = (flags & FlagCount1) ? std::max(count1, 0) : 1;
    const qint64 b = (flags & FlagCount2) ? std::max(count2, 0) : 1;
    return int(std::min<qint64>(a * b, kViMaxTypedCount));
}

int CViEngine::effectiveCount() const
{
    // The lower bound for counts that repeat something. typedCount() keeps the larger number for
    // commands that read it as a line or a column.
    return std::min(typedCount(), int(kMaxCount));
}

// Adds a decimal digit to the count being typed: 12 followed by 3 becomes 12 * 10 + 3 = 123.
// Digits after an operator go into count2, others into count1. The sum is made in 64 bits and
// stops at kViMaxTypedCount, so a long row of digits does not wrap round. FlagIncomplete keeps the
// command open for the key to come.
void CViEngine::addDigit(int d)
{
    int &c = pendingOperator ? count2 : count1;
    const qint64 v = qint64(std::max(c, 0)) * 10 + d;
    c = int(std::min<qint64>(v, kViMaxTypedCount));
    flags |= (pendingOperator ? FlagCount2 : FlagCount1) | FlagIncomplete;
}

// Despite its name it cuts nothing: it answers whether n repeats of this many units may run, and
// on false leaves a message that says why the command stopped. The caller has to give up on false.
bool CViEngine::clampCount(qint64 units, qint64 n)
{
    if (units * n > kMaxRepeatUnits) {
        message = QStringLiteral("繰り返しの結果が大きすぎるので、処理を中断しました。");
        return false;
    }
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Past the engine's bound of units put in (under the fuzzer only) it
    // stops as at the nesting bound.
    unitsRepeated += units * n;
    if (unitsRepeated > kViMaxRepeatedUnitsInAll) {
        abort = true;
        return false;
    }
#endif
    return true;
}

// True when the next key is the argument of f, F, t, T or r and not a command. A motion that waits
// for its character is held in pendingMotion, other waiting keys in pendingPrefix, so the flag
// decides which of the two to look at.
bool CViEngine::awaitsCharArgument() const
{
    const char16_t p = m_awaitMotionArg ? pendingMotion : pendingPrefix;
    return p == u'F' || p == u'T' || p == u'f' || p == u'r' || p == u't';
}

// Maps the selected register to a slot: '0' to '9' give 0 to 9, letters of either case 10 to 35,
// and anything else -1 for the unnamed register. It also sets registerAppend, true for capitals
// alone: 'C' gives slot 12 with append, 'c' slot 12 without. Code that reads registerAppend must
// therefore call this first.
int CViEngine::registerIndex()
{
    const char16_t r = registerName;
    if (r >= u'A' && r <= u'Z') {
        registerAppend = true;
        return 10 + (r - u'A');
    }
    registerAppend = false;
    if (r >= u'0' && r <= u'9')
        return r - u'0';
    if (r >= u'a' && r <= u'z')
        return 10 + (r - u'a');
    return -1;
}

// Returns a reference to the register's own text, not a copy, so a caller that runs commands while
// using it must copy the text first, as executeRegister does.
CPlantedText &CViEngine::currentRegister()
{
    const int i = registerIndex();
    return i < 0 ? unnamed.text : reg(i).text;
}

std::vector<int> &CViEngine::currentFoldRecord()
{
    const int i = registerIndex();
    return i < 0 ? unnamed.folds : reg(i).folds;
}

int CViEngine::currentRegisterKind()
{
    const int i = registerIndex();
    return i < 0 ? unnamed.kind : reg(i).kind;
}

void CViEngine::setCurrentRegisterKind(int kind)
{
    const int i = registerIndex();
    (i < 0 ? unnamed : reg(i)).kind = quint8(kind);
}

// Accepts digits and letters; any other character falls back to 0, the unnamed register, without
// an error.
void CViEngine::selectRegister(char16_t ch)
{
    registerAppend = false;
    if ((ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'Z'))
        registerName = quint8(ch);
    else
        registerName = 0;
}

// Fills a register from outside a command and puts the user's selected register back afterwards.
// The text is replaced even under a capital name, because registerAppend is not consulted here.
// The old folds are dropped since they described the text that has gone.
void CViEngine::setRegister(char16_t name, const QString &text, int kind)
{
    const quint8 saved = registerName;
    selectRegister(name);
    const int i = registerIndex();
    SRegister &r = i < 0 ? unnamed : reg(i);
    r.text = text;
    r.kind = quint8(kind);
    r.folds.clear();
    registerName = saved;
}

void CViEngine::storeToRegister(const QString &text)
{
    // registerIndex() has to run before registerAppend is read, as it sets it. The kind of the
    // register is not touched here; yankRange and yankBox set it themselves.
    const int i = registerIndex();
    SRegister &r = i < 0 ? unnamed : reg(i);
    if (registerAppend)
        r.text += text;
    else
        r.text = text;
}

void CViEngine::pushNumberedRegister(const QString &text, int kind, const std::vector<int> &folds)
{
    // '9' goes, and its slot takes the new '1'.
    m_ringStart = (m_ringStart + 8) % 9;
    SRegister &r = reg(1);
    r.text = text;
    r.kind = quint8(kind);
    r.folds = folds;
}

// A yank's message: the count and the words after it. The last message of
// each kind is kept and handed out again for the same count (a shared
// string, no allocation), since a run of x, dd or yy reports the same count
// on every key.
static QString countMessage(qsizetype n, QStringView words, int kind)
{
    struct SKept {
        qsizetype count = -1;
        QString text;
    };
    thread_local SKept kept[2];
    // The kept text is found by kind and count alone, so a kind must be passed with the same words
    // at every call, and kind must be 0 or 1 to stay inside the array. The starting count of -1
    // makes the first call build its text.
    SKept &k = kept[kind];
    if (k.count != n || k.text.isEmpty()) {
        k.count = n;
        k.text = QString::number(n);
        k.text += words;
    }
    return k.text;
}

static QString yankedLinesMessage(int n)
{
    return countMessage(n, u" 行ヤンクしました。", 0);
}

static QString yankedCharsMessage(qsizetype n)
{
    return countMessage(n, u" 文字ヤンクしました。", 1);
}

// The document lines from `from` up to `to`: a line counts when the range
// takes any of it (the last line without its line end too).
static int documentLinesBetween(const CViewLineMgr *m, const SLayoutPos &from, const SLayoutPos &to)
{
    const STextPos f = m->toLogical(from), t = m->toLogical(to);
    return t.line - f.line + (t.offset > 0 ? 1 : 0);
}

void CViEngine::yankLines(int count, bool showMessage, bool pushNumbered)
{
    // Copies whole lines from the caret's line down into the selected register, with their folds,
    // and leaves the caret where it is. With no register named the text can also go to the
    // numbered ring and to the clipboard.
    CViewCore *c = core();
    if (!c)
        return;
    CEditOps o = ops();
    SLayoutPos from, to;
    o.lineRangeForCount(c->getCursorPos().line, count, from, to, true);
    std::vector<int> folds;
    // The end given for the folds is one past the last line taken. A range that stops inside a
    // line includes that line, so its number goes up by one; a range that stops at offset 0
    // already names the line after.
    c->lineMgr->saveFoldState(folds, from.line, to.offset ? to.line + 1 : to.line);
    QString text;
    c->lineMgr->getText(from, to, text);
    // The empty line after a final line end (or an empty text) is a line:
    // one empty line.
    const bool emptyLastLine = text.isEmpty();
    if (emptyLastLine)
        text = o.newline();
    const int lines = emptyLastLine ? 1 : documentLinesBetween(c->lineMgr.get(), from, to);
    const int i = registerIndex();
    SRegister &r = i < 0 ? unnamed : reg(i);
    // Set for an append too: lines added to a register that held characters turn the whole
    // register into a register of lines.
    r.kind = 1;
    if (registerAppend)
        r.text += text;
    else
        r.text = text;
    r.folds = folds;
    // A yank into a named register stays out of the numbered ring and, just below, out of the
    // shared clipboard.
    if (pushNumbered && registerName == 0)
        pushNumberedRegister(text, 1, folds);
    if (gbool(GB::commonCbYb) && registerName == 0 && view())
        view()->setClipboardText(text, ClipboardLineText);
    if (showMessage)
        message = yankedLinesMessage(lines);
}

// Takes the text between two positions, the end not included, and does nothing unless the start
// lies before the end. The kind of register and the message follow from whether the yank counts as
// lines; the caret is left for the caller to move.
void CViEngine::yankRange(const SLayoutPos &fromIn, const SLayoutPos &toIn, bool lineWiseYank, bool pushNumbered)
{
    CViewCore *c = core();
    if (!c || !(fromIn < toIn))
        return;
    SLayoutPos from = fromIn, to = toIn;
    if (from.offset == 0 && to.offset == 0)
        lineWiseYank = true;
    setCurrentRegisterKind(lineWiseYank ? 1 : 0);
    QString text;
    if (lineWiseYank) {
        CViewLineMgr *m = c->lineMgr.get();
        SLayoutPos end = to;
        // In layout mode a long line takes several rows. An end at the start of a row in the
        // middle of such a line would cut the line in two, so it goes on past the line's last row,
        // though not beyond the end of the text.
        if (m->isLayoutMode() && end.offset == 0 && !m->isSegmentStart(end.line)) {
            const int last = m->lastSegmentOf(end.line);
            end = SLayoutPos(last + 1, 0);
            if (m->endPos() < end)
                end = m->endPos();
        }
        std::vector<int> folds;
        m->saveFoldState(folds, from.line, end.line);
        m->getText(from, end, text);
        message = yankedLinesMessage(documentLinesBetween(m, from, end));
        currentFoldRecord() = folds;
        if (pushNumbered && registerName == 0) {
            QString t;
            m->getText(from, to, t);
            pushNumberedRegister(t, 1, folds);
        }
    } else {
        c->lineMgr->getText(from, to, text);
        // The size is in UTF-16 units, so a character made of a surrogate pair counts as two, and
        // line ends inside the range count as well.
        message = yankedCharsMessage(text.size());
    }
    storeToRegister(text);
    if (gbool(GB::commonCbYb) && registerName == 0 && view())
        ops().copyRangeToClipboard(from, to, lineWiseYank);
}

// Stores the current selection as kind 2, a box; kind 1 is lines and kind 0 characters. The text
// comes from the view's selection, not from the caret and the motion cursor, so the selection must
// still be there at this point.
void CViEngine::yankBox()
{
    CViewCore *c = core();
    if (!c)
        return;
    QString text;
    c->getSelectionText(text);
    storeToRegister(text);
    setCurrentRegisterKind(2);
    if (gbool(GB::commonCbYb) && registerName == 0 && view())
        ops().copyBoxToClipboard();
}

void CViEngine::showStatus(const QString &text)
{
    if (IViHost *v = targetView())
        v->showStatus(text);
}

void CViEngine::printToOutput(const QString &text)
{
    if (IViHost *v = targetView())
        v->appendOutput(text);
}

// ---------------------------------------------------------------------------
// The key path

namespace {

const QString kOutOfMemory = QStringLiteral("メモリ不足です。");

}  // namespace

void CViEngine::takeBackOperation(const COperationScope &operation, IViHost *v)
{
    // A view may be gone, have no text core, or offer no engine edit; there is nothing to roll
    // back then.
    if (v && v->viewCore())
        if (CEngineEdit *e = v->viewCore()->engineEdit())
            operation.rollBack(*e);
}

bool CViEngine::processKey(char16_t ch, int count)
{
    // A key whose command cannot get its memory (an ex command, an operator,
    // typed text) fails whole: what it changed is taken back and the command
    // ends as at Esc. A key that a replay, a map or '.' types belongs to the
    // key that typed it, which fails whole with it.
    struct SNesting {
        // Counts how deep processKey calls are nested. The destructor takes the level back on
        // every way out, an exception included, so a failed key does not leave later keys looking
        // nested.
        int &depth;
        explicit SNesting(int &d) : depth(++d) {}
        ~SNesting() { --depth; }
    } nesting(keyNesting);
    // An inner key runs without a catch of its own, so its bad_alloc travels up to the key the
    // user typed.
    if (keyNesting > 1)
        return takeKey(ch, count);
    const COperationScope operation;
    try {
        return takeKey(ch, count);
    } catch (const std::bad_alloc &) {
        // takeKey's own view scope ended when the exception left it, so the target view is set up
        // again for the roll back and the message below.
        const CTargetViewScope target(*this);
        takeBackOperation(operation, view());
        // The general reset does not clear the text of an open line or its incremental search
        // state, so the line is closed first.
        if (mode == ModeCommandLine)
            closeCommandLine(false);
        visualMode = 0;
        countEntry = false;
        resetCommandState(false, true);
        logOutOfMemory(kOutOfMemory);
        if (view())
            view()->messageBox(kOutOfMemory);
        return true;
    }
}

// Takes one key through its stages: recording, the outline bar, the count prompt, the insert,
// overwrite and command-line modes, key maps, a waiting prefix, and last the key table. The first
// stage that wants the key ends the call. False comes back just when commandLineChar refuses a
// key; sendKeys stops feeding on it.
bool CViEngine::takeKey(char16_t ch, int count)
{
    // Past the engine's bound (under the fuzzer only) it stops as at the
    // nesting bound.
    ++keysTaken;
    if (keyRoom() < 0) {
        abort = true;
        return true;
    }
    // Forgets what an earlier key drew, so that endOfCommand skips its redraw only for a line
    // drawn during this key.
    commandLineShownByKey.view = nullptr;
    // Keys replayed by '.' or released from a waiting map are not shown again; the released ones
    // were already pushed when they were typed.
    if (ITypedTextSink *ticker = typedTextSink(); ticker && !dotReplaying && !replayingPending)
        ticker->pushChar(ch);
    lineMotion = false;
    const CTargetViewScope target(*this);
    IViHost *v = m_view;
    // The mode goes into the upper 16 bits and the character into the lower ones: mode value 2
    // with 'x' (0x78) gives 0x20078. The mode has to be kept because the same key means different
    // things in different modes.
    if (v && !dotReplaying && !inMapExpansion)
        v->recordCommandCode((quint32(mode) << 16) | ch);
    const bool outlineKeys = v && (outlineCommandLine || v->outlineBarHasFocus());
    if (outlineKeys && mode != ModeCommandLine && ch != u':' && ch != u'/' && ch != u'?') {
        v->outlineBarKey(ch, count);
        return true;
    }

    // A view without a text core may take the key for itself. For a text view the motion cursor is
    // set to the caret, so a motion starts there and not where the last command left the cursor.
    // The keys that open a command line skip both.
    if (v && mode != ModeCommandLine && ch != u':' && ch != u'/' && ch != u'?') {
        if (!v->viewCore()) {
            if (v->passKey(ch, count))
                return true;
        } else if (CViewCursor *cur = v->viCursor()) {
            *cur = *v->viewCore()->cursor;
        }
    }
    message.clear();
    // While a count is being asked for, digits add to it and the first other key ends the entry.
    // That key is used up by ending it and does not run as a command.
    if (countEntry) {
        if (ch >= u'0' && ch <= u'9') {
            addDigit(ch - u'0');
            showStatus(QString::number(count1));
        } else {
            countEntry = false;
        }
        return true;
    }
    // Cleared for each key, so a command stays open only when the key now being handled sets the
    // flag again.
    flags &= ~FlagIncomplete;
    // A count that names a line or a column is taken whole; one that
    // repeats the command is cut to the bound, and the status says so.
    const int whole = count >= 2 ? count : typedCount();
    const bool position = std::find(kViPositionCountKeys.begin(), kViPositionCountKeys.end(), ch)
                              != kViPositionCountKeys.end()
                          || (pendingPrefix == u'g' && ch == u'g');
    int n = position ? whole : std::min(whole, int(kMaxCount));
    // (A g that may begin gg says nothing yet: the key after it decides.)
    if (whole > n && mode == ModeCommand && !(ch >= u'0' && ch <= u'9') && !(ch == u'g' && !pendingPrefix))
        m_countCut = true;
    // A typed count of 0 still runs the command once.
    if (n < 1)
        n = 1;

    // With no text to type into, or with the keys going to the outline bar, insert mode would have
    // nowhere to put the character, so the key is read as a command.
    EViMode effMode = mode;
    if (effMode == ModeInsert && (!v || !v->viewCore() || outlineKeys))
        effMode = ModeCommand;
    if (effMode == ModeInsert) {
        insertModeChar(ch, count);
        return true;
    }
    if (effMode == ModeOverwrite) {
        overwriteChar(ch);
        return true;
    }
    if (effMode == ModeCommandLine) {
        if (!commandLineChar(ch, count))
            return false;
        // A line that closed has gone back to the mode it was opened from
        // (insert mode for a line opened there); the end of the command
        // keeps that mode.
        const EViMode closedTo = mode;
        endOfCommand(false);
        if (closedTo != ModeCommandLine && mode != closedTo && !(flags & FlagIncomplete))
            setMode(closedTo);
        return true;
    }

    // Kept for endOfCommand, which writes it in front of the command in the history.
    commandCount = n;
    // Keys released from a waiting map were added when they first arrived; adding them again would
    // show them twice.
    if (!replayingPending)
        pendingKeys += QChar(ch);

    // Key maps: a mapping may fire, keys may wait for more, or keys that
    // waited in vain run as ordinary commands.
    if (mapPartialMatch && !replayingPending && !keyMap.maps.empty()) {
        if (keyMapMatch(ch))
            return true;
        // No mapping fired but some keys are held. If a longer mapping may still match, the
        // command waits and the status shows the keys. A lone 0 is not held back.
        if (!keyMap.pendingMapKeys.isEmpty() && pendingKeys != QLatin1String("0") && !visualKeyOverride()) {
            if (mapPartialMatch) {
                showStatus(pendingKeys);
                flags |= FlagIncomplete;
                return true;
            }
            if (keyMap.pendingMapKeys.size() > 1) {
                // A copy is needed, since the member is cleared on the next line and again as the
                // replayed commands end. replayingPending keeps the map from catching the same
                // keys a second time, which would go on without end.
                const QString keys = keyMap.pendingMapKeys;
                keyMap.pendingMapKeys.clear();
                mapPartialMatch = true;
                replayingPending = true;
                for (QChar k : keys)
                    processKey(k.unicode(), 1);
                replayingPending = false;
                return true;
            }
            // One held key is the key in hand, so it needs no replay and goes on to the normal
            // dispatch below.
            keyMap.pendingMapKeys.clear();
        }
    }

    if (!dispatchEnabled) {
        endWithoutMotion(false);
        return true;
    }

    bool handledAsMotion = false;
    // After a prefix the key is an argument, not a command. The prefix is cleared before the
    // argument is used, so the next key is read afresh unless the command sets a prefix again.
    switch (pendingPrefix) {
    case u'"':
    case u'@': {
        const char16_t p = pendingPrefix;
        selectRegister(ch);
        pendingPrefix = 0;
        if (p == u'@') {
            executeRegister(ch);
            endWithoutMotion(false);
        } else {
            // A quote and a register name are just the start of a command: the open state carries
            // registerName over to the next key, as in "ayy. After '@' the register runs at once
            // and the command ends.
            flags |= FlagIncomplete;
            if (v)
                v->showCommandLine(pendingKeys);
        }
        return true;
    }
    case u'#':
        pendingPrefix = 0;
        numberCommand(ch, n);
        endWithoutMotion(false);
        return true;
    case u'\'':
    case u'`': {
        const bool exact = pendingPrefix == u'`';
        pendingPrefix = 0;
        // The mark's letter must follow its quote in the '.' record, or a repeat of d'a would stop
        // waiting for a mark.
        if (pendingOperator && dotRecording && !dotReplaying)
            dotRecord += QChar(ch);
        if (exact ? jumpToMark(ch) : jumpToMarkLine(ch))
            endOfCommand(true);
        else
            endWithoutMotion(false);
        return true;
    }
    case u'm':
        pendingPrefix = 0;
        setMarkCommand(ch);
        endWithoutMotion(false);
        return true;
    case u'=':
        pendingPrefix = 0;
        // Esc leaves the character prompt without inserting anything.
        if (ch != 0x1B && v && v->viewCore() && v->isEditable())
            if (ops().insertFieldFromAbove(QString(QChar(ch))))
                v->viewCore()->cursor->clampToLastChar();
        if (!dotReplaying && dotRecording)
            dotRecord += QChar(ch);
        endOfCommand(false);
        return true;
    case u'r':
        pendingPrefix = 0;
        replaceChars(ch, n);
        return true;
    case u'z':
        pendingPrefix = 0;
        if (CViewCursor *cur = vc())
            *cur = *core()->cursor;
        if (zCommand(ch)) {
            flags |= FlagIncomplete;
            return true;
        }
        endWithoutMotion(false);
        return true;
    case 255:
        pendingPrefix = 0;
        foldLevelCommand(ch);
        endWithoutMotion(false);
        return true;
    case u'g':
        pendingPrefix = 0;
        // Recorded before prefixG runs, because its end of command adds the record to the history
        // and then switches recording off.
        if (pendingOperator && dotRecording && !dotReplaying)
            dotRecord += QChar(ch);
        prefixG(ch);
        return true;
    default:
        break;
    }
    if (dispatchViKey(ch, n, handledAsMotion)) {
        endOfCommand(handledAsMotion);
    } else {
        dispatchEnabled = false;
        endWithoutMotion(false);
    }
    return true;
}

void CViEngine::prefixG(char16_t ch)
{
    switch (ch) {
    case u'g': {
        // Line 1 at offset 0 (not its first non-blank, unlike G), whatever
        // the count: G is the one that takes a line number.
        setVc(SLayoutPos(1, 0));
        lineWise = true;
        pendingMotion = u'g';
        flags |= MotionJump;
        endOfCommand(true);
        return;
    }
    case u'v':
        reselectPrevious();
        endOfCommand(true);
        return;
    case u'*':
    case u'}':
    case u'<':
    case u'=':
        // These searches start from the caret, so the cursor is set there again before they run.
        if (CViewCursor *cur = vc())
            *cur = *core()->cursor;
        if (ch == u'*')
            searchWord(false, false);
        else if (ch == u'}')
            searchWord(true, true);
        else if (ch == u'<')
            searchAfterWord();
        else
            searchBeforeWord();
        pendingMotion = ch;
        endOfCommand(true);
        return;
    case u'/':
    case u'?':
        // The romaji search line.
        romajiSearch = true;
        pendingPrefix = u'g';
        openSearchLine(ch);
        pendingPrefix = 0;
        endOfCommand(false);
        return;
    default:
        endWithoutMotion(false);
        return;
    }
}

// gv: the view's previous selection again, of the kind it was: character
// and line selections in their visual mode, a box in box mode.
void CViEngine::reselectPrevious()
{
    CViewCore *c = core();
    // Works only when nothing is selected now. Both stored ends are then cut to the end of the
    // text, which may have become shorter since the selection was made.
    if (!c || !c->cursor || c->selectionKind != SelectionNone)
        return;
    const SLayoutPos end = c->lineMgr->endPos();
    const SLayoutPos a = std::min(c->anchor, end), b = std::min(c->reselectCursor, end);
    switch (c->reselectKind) {
    case 1:
        visualMode = 1;
        c->setCursorPos(b);
        c->updateSelection(a, 0, true);
        break;
    case 2:
        visualMode = 2;
        c->selectLines(
            std::min(std::max(c->lineAnchor, 1), end.line), std::min(std::max(c->lineAnchor, 1), end.line), true);
        c->setCursorPos(b);
        c->extendLineSelection(b, 0, true);
        break;
    case 3: {
        visualMode = 0;
        if (IViHost *v = view())
            v->setBoxMode(true);
        const int anchorLine = std::min(c->boxAnchorLine, end.line), cornerLine = std::min(c->boxCornerLine, end.line);
        // The cursor may not be able to reach the stored column, so the corner is read back from
        // where it really landed.
        c->cursor->moveToColumn(cornerLine, c->boxCornerColumn, false);
        c->boxAnchorLine = anchorLine;
        c->boxCornerLine = c->cursor->line;
        c->boxCornerColumn = c->cursor->column;
        c->selectionKind = SelectionBox;
        c->invalidateSelection();
        break;
    }
    default:
        return;
    }
    if (CViewCursor *cur = vc())
        *cur = *c->cursor;
    // FlagCursorPlaced stops applyCursor from moving the caret and dropping the new selection;
    // FlagVisualEntered stops endWithoutMotion from ending visual mode when this command closes.
    flags |= FlagVisualEntered | FlagCursorPlaced;
    if (IViHost *v = view()) {
        v->ensureCursorVisible();
        v->modeChanged(mode);
        v->redraw();
    }
}

void CViEngine::startDotRecord(char16_t ch, int count)
{
    // Stores what dotRepeat needs besides the keys: the count, the register, and the low two bits
    // of the flags, in which dotRepeat looks for FlagCount1 to tell a typed count from none.
    dotCount = count;
    dotCountFlags = quint8(flags & 3);
    // Room for the keys that follow, so that they go in without a new
    // allocation each; the record before is written again when the command
    // history holds a copy of its own.
    dotRecord.restart(QChar(ch), 14);
    dotRecording = true;
    dotRegister = registerName;
}

// Runs a command key, or gives it to a motion that waits for a character. Returns false, with the
// state reset, for a key without a handler. handledAsMotion tells the caller whether the key moves
// the cursor, in which case visual mode goes on.
bool CViEngine::dispatchViKey(char16_t ch, int count, bool &handledAsMotion)
{
    if (IViHost *v = view()) {
        v->countExecutedCommand();
        if (ch == 0x1B)
            v->closePopups(mode != ModeInsert);
    }
    if (m_awaitMotionArg) {
        m_awaitMotionArg = false;
        if (!dotReplaying && dotRecording)
            dotRecord += QChar(ch);
        motionArgument(ch);
        handledAsMotion = true;
        return true;
    }
    // Tested before the table is read with ch as the index, so a character past the ASCII range
    // cannot reach outside it.
    if (ch >= 127 || !keyTable()[ch].handler) {
        resetCommandState(false, true);
        return false;
    }
    const SKeyEntry &k = keyTable()[ch];
    // A 0 is a digit only after a count has begun on the same side of the operator: in 10j it
    // makes ten, while 0 alone or d0 is the motion to the line start.
    const bool counting = pendingOperator ? (flags & FlagCount2) : (flags & FlagCount1);
    const bool isDigit = (ch >= u'1' && ch <= u'9') || (ch == u'0' && counting);
    handledAsMotion = (k.keyFlags & KeyMotion) || (ch == u'0' && !counting);
    // A comma after < or > shifts an argument in place of lines. It bypasses the normal recording,
    // so its history text is built here: count 3 with > gives "3>,", and dotRepeat skips the
    // leading digits when it replays.
    if ((pendingOperator == u'<' || pendingOperator == u'>') && ch == u',') {
        const bool moved = shiftArgument(pendingOperator == u'>', count);
        if (moved && !dotReplaying) {
            dotRecord = count < 2 ? QString::asprintf("%c,", char(pendingOperator))
                                  : QString::asprintf("%d%c,", count, char(pendingOperator));
            viCommandHistory.add(dotRecord);
        }
        pendingOperator = 0;
        return moved;
    }
    // After an operator, g may begin a motion (gg, g*).
    const bool runs = ch == 0x1B || !pendingOperator || (k.keyFlags & KeyMotion) || isDigit || ch == u'0'
                      || ((k.keyFlags & KeyOperator) && ch == pendingOperator) || ch == u'g';
    if (runs) {
        if (!dotReplaying) {
            // A record under way takes the key as its next one. Otherwise only a repeatable
            // command starts a new record, so moving about does not change what '.' repeats.
            if (dotRecording)
                dotRecord += QChar(ch);
            else if (k.keyFlags & KeyRepeatable)
                startDotRecord(ch, count);
        }
        lastKey = ch;
        if (k.keyFlags & KeyMotion) {
            pendingMotion = ch;
            if (k.keyFlags & KeyLineWise)
                lineWise = true;
        }
        if (ch == u'0' && !counting)
            pendingMotion = u'0';
        if (k.keyFlags & KeyEdits)
            flags |= FlagEdited;
        // v keeps its command open (a second v selects words), so the flag
        // that spares visual mode at the end of v's own command would also
        // spare it after the edit typed next; a key that enters or keeps
        // visual mode sets the flag again.
        flags &= ~quint32(FlagVisualEntered);
        // An inner scope around the handler alone: when memory runs out, its changes are taken
        // back here and the function still returns true, so endOfCommand closes the command in the
        // normal way.
        const COperationScope operation;
        try {
            (this->*k.handler)(count);
        } catch (const std::bad_alloc &) {
            // A key typed by a replay fails with the key that typed it.
            if (keyNesting > 1)
                throw;
            // What the command changed is taken back; it is still closed.
            takeBackOperation(operation, view());
            logOutOfMemory(kOutOfMemory);
            if (view())
                view()->messageBox(kOutOfMemory);
        } catch (...) {
        }
        return true;
    }
    // An operator waits and the key is not a motion.
    if (ch == u'u' && (pendingOperator == u'c' || pendingOperator == u'd' || pendingOperator == u'y')) {
        // After c, d or y a u moves to the next capital or underscore inside a word. In getLineEnd
        // with the caret on g, one step stops at L, so du removes "get"; with count 2 it goes on
        // to E and removes "getLine".
        CViewCursor *cur = vc();
        if (cur) {
            const char16_t c0 = cur->getChar();
            if (c0 < 128 && isAsciiAlnum(c0)) {
                CViewCursor t = *cur;
                // Starting on a capital, the run of capitals under the cursor is passed first;
                // otherwise the search would stop where it began and the range would be empty.
                while (t.getChar() >= u'A' && t.getChar() <= u'Z')
                    if (!t.moveRight(1, true))
                        break;
                int found = 0;
                for (;;) {
                    const char16_t c = t.getChar();
                    if ((c >= u'A' && c <= u'Z') || c == u'_') {
                        if (++found >= count)
                            break;
                        t.moveRight(1, true);
                        continue;
                    }
                    if (c < 128 && isAsciiAlnum(c)) {
                        if (!t.moveRight(1, true))
                            break;
                        continue;
                    }
                    break;
                }
                // Enough parts were found, or the word ended before that but the cursor moved: the
                // rest of the word is then the range. With no movement the operator is dropped
                // below.
                if (found >= count || t.pos() != cur->pos()) {
                    *cur = t;
                    flags |= MotionHorizontal;
                    pendingMotion = u'u';
                    if (pendingOperator != u'y' && !dotReplaying)
                        dotRecord += QChar(u'u');
                    handledAsMotion = true;
                    return true;
                }
            }
        }
    }
    // The key cannot follow the waiting operator, so the whole command is thrown away, operator
    // and counts included. True tells the caller that the key has been dealt with.
    resetCommandState(false, true);
    pendingKeys.clear();
    return true;
}

void CViEngine::endOfCommand(bool handledAsMotion)
{
    // Closes what a key did, in a fixed order: show the line, stop if more keys are due, apply the
    // operator or the motion, write the history, end the undo group, then reset. The reset comes
    // last because the earlier steps read the flags, counts and record that it clears.
    IViHost *v = view();
    const SShownCommandLine &shown = commandLineShownByKey;
    if (v && mode == ModeCommandLine) {
        // A line that commandLineChar has just drawn with the same text and cursor is not drawn
        // twice.
        if (shown.view != v || shown.cursor != commandLineCursor || shown.text != commandLine)
            v->showCommandLineAt(commandLine, commandLineCursor);
    } else if (v) {
        v->showCommandLine(pendingKeys);
    }
    commandLineShownByKey.view = nullptr;
    // From here on the command counts as finished; an open one keeps its flags, counts and prefix
    // for the next key.
    if (flags & FlagIncomplete)
        return;
    CViewCore *c = core();
    if (pendingOperator) {
        // Kept aside because the test after the call must not depend on what applyOperator leaves
        // in pendingOperator. A yank changes no text, so it keeps the column that vertical moves
        // aim for.
        const char16_t op = pendingOperator;
        applyOperator();
        if (flags & FlagIncomplete)
            return;
        if (op != u'y' && c)
            c->cursor->resetWantedColumns();
    } else if ((flags & FlagEdited) && c) {
        c->cursor->resetWantedColumns();
    } else if (flags & FlagMoved) {
        applyCursor();
        handledAsMotion = true;
    }
    flags &= ~FlagEdited;
    // Keys of a mapping's expansion stay out of the command history.
    if (dotRecording && !dotReplaying && !inMapExpansion) {
        // The count is written in front when it is 2 or more: x with count 3 is stored as "3x",
        // with count 1 as "x".
        viCommandHistory.add(commandCount >= 2 ? QString::asprintf("%d", commandCount) + dotRecord.text()
                                               : dotRecord.text());
    }
    if (c) {
        if (v)
            v->noteCursorMoved();
        if (!keepUndoGroup)
            c->lineMgr->endUndoGroup();
    }
    endWithoutMotion(handledAsMotion);
}

void CViEngine::endWithoutMotion(bool handledAsMotion)
{
    // The last step of each finished command, also called directly by commands that neither move
    // nor edit. The message is shown and visual mode settled first, since both depend on state
    // that the reset below clears.
    keyMap.pendingMapKeys.clear();
    if (m_countCut) {
        m_countCut = false;
        const QString cut = QStringLiteral("回数が大きすぎるので %1 回にしました。").arg(kMaxCount);
        // The note about the shortened count goes before the command's own message, so neither
        // hides the other.
        message = message.isEmpty() ? cut : cut + QStringLiteral("　") + message;
    }
    if (IViHost *v = view())
        v->showStatus(message);
    if (!handledAsMotion && !(flags & FlagVisualEntered))
        endVisualModeAfterEdit();
    resetCommandState(false, true);
    clearPendingKeys();
    commandLine.clear();
}

void CViEngine::clearPendingKeys()
{
    // Another holder may still share the string, such as the view that was shown it. Clearing it
    // would then mean a new allocation for the next key, so the spare string takes its place. A
    // string held by nobody else is cut to length 0, which keeps its buffer for reuse.
    if (!pendingKeys.isDetached())
        std::swap(pendingKeys, m_spareKeys);
    if (pendingKeys.isDetached())
        pendingKeys.truncate(0);
    else
        pendingKeys.clear();
}

void CViEngine::endVisualModeAfterEdit()
{
    // Does nothing outside visual mode or with the option off, so the user can keep visual mode
    // across edits.
    if (!visualMode || !gbool(GB::resetBoxVModeAfterEdit))
        return;
    visualMode = 0;
    // Left behind, the selection would be replaced by the next x or by
    // the text typed next.
    CViewCore *c = core();
    // An open command line keeps the selection, because openCommandLine may have put its range
    // into the line.
    if (c && c->selectionKind == SelectionStream && mode != ModeCommandLine)
        c->cancelSelection();
}

void CViEngine::applyCursor()
{
    CViewCore *c = core();
    CViewCursor *cur = vc();
    // A command that has already put the caret in place sets FlagCursorPlaced, and the cursor must
    // not overwrite it.
    if (!c || !cur || (flags & FlagCursorPlaced))
        return;
    // The place to jump back to is the caret before the move, so it has to be saved before the
    // cursor is copied over it.
    if (flags & FlagJump)
        if (IViHost *h = view())
            h->setPrevContextPos(c->lineMgr->toLogical(c->getCursorPos()));
    IViHost *v = view();
    const bool box = v && v->boxMode();
    if (!visualMode && !box) {
        // In command mode the caret rests on a character, not after the last one, unless the
        // option or the command itself allows it.
        if (!gbool(GB::viHLAcrossLine) && !(flags & FlagNoPullBack))
            cur->clampToLastChar();
        // The copy below would overwrite the wanted columns, so they are saved first. A line
        // motion puts them back: from column 20 over a line of 5 characters, the next long line
        // gets the caret at column 20 again. A horizontal motion makes the new column the wanted
        // one.
        const int wanted = c->cursor->wantedColumn, wantedL = c->cursor->wantedLogicalColumn;
        *c->cursor = *cur;
        if (lineMotion) {
            c->cursor->wantedColumn = wanted;
            c->cursor->wantedLogicalColumn = wantedL;
        } else if (flags & FlagHorizontal) {
            c->cursor->resetWantedColumns();
        }
        c->cancelSelection();
    } else {
        // An existing selection keeps its anchor; a new one begins at the caret, read here while
        // it still has its place from before the motion.
        const SLayoutPos anchor = c->selectionKind ? c->anchor : c->getCursorPos();
        // A box starts at the caret's column before the motion.
        const int anchorColumn = c->selectionKind ? 0 : c->cursor->column;
        *c->cursor = *cur;
        if (visualMode == 2 && c->selectionKind == SelectionNone && anchor.line != cur->line) {
            // Nothing was selected (V on the empty line after a final line
            // end): the lines from the anchor's to the cursor's, both ends
            // counted.
            const int first = std::min(anchor.line, cur->line), last = std::max(anchor.line, cur->line);
            selectLines(first, last - first + 1, false);
            c->lineAnchor = anchor.line;
            c->firstSelectedLine = first;
            c->lastSelectedLine = last;
            c->anchor = SLayoutPos(anchor.line, 0);
            *c->cursor = *cur;
        } else if (visualMode == 2) {
            c->extendLineSelection(cur->pos(), 0, true);
            int first = 0, last = 0;
            if (c->getSelectedLines(first, last))
                message = QStringLiteral("%1 行選択しました。").arg(last - first + 1);
        } else
            c->updateSelection(anchor, anchorColumn, true);
    }
    if (v) {
        v->ensureCursorVisible();
        v->redraw();
    }
}

void CViEngine::applyOperator()
{
    // Works on the span from the caret to the motion cursor. Corrections for single motions come
    // first, then the two ends are put in order and widened to lines if needed; the end is not
    // part of the range. A motion that did not move leaves the text alone.
    if (!(flags & FlagMoved))
        return;
    CViewCore *c = core();
    CViewCursor *cur = vc();
    if (!c || !cur)
        return;
    const char16_t op = pendingOperator;
    // Text that cannot be edited refuses c and d here; y goes on, as it only reads.
    if ((op == u'c' || op == u'd') && !editable())
        return;
    CViewLineMgr *m = c->lineMgr.get();
    const char16_t mo = pendingMotion;
    SLayoutPos cp = c->getCursorPos();
    if ((op == u'c' || op == u'd' || op == u'y') && (mo == u'w' || mo == u'W')) {
        if (op != u'y' && gbool(GB::keisenProtect) && cur->line == cp.line && cp < cur->pos()) {
            // Inside a ruled table the blanks before the next ruled line
            // stay, so that the table keeps its columns.
            const QChar *t = nullptr, *e = nullptr;
            if (cur->cursorLineText(t, e) && containsRuledChar(t + std::min(std::max(0, cur->offset), int(e - t)), e))
                while (cp < cur->pos() && (cur->prevChar() == u' ' || cur->prevChar() == u'\t'))
                    cur->stepLeft(1, true);
        }
        const QChar *lt = nullptr, *lce = nullptr;
        int llen = 0;
        // The first word of the next line, found only for a motion that
        // ended on that line.
        const auto endsBeforeNextLineWord = [&] {
            CViewCursor nextLineWord = *cur;
            nextLineWord.moveTo(cp.line + 1, 0);
            nextLineWord.moveToFirstNonBlank(false);
            return !(nextLineWord.pos() < cur->pos());
        };
        if ((op == u'd' || op == u'y') && cur->line == cp.line + 1 && cp.offset == 0
            && m->getLineTrimmed(cp.line, lt, llen, lce) && lce == lt && endsBeforeNextLineWord()) {
            // One word from an empty line ends at the next line's start:
            // the empty line goes (or is yanked) as a line, and the caret
            // goes to the next line's first non-blank. A count goes on over
            // the words of the next lines.
            cur->moveToPos(cp);
            lineWise = true;
        } else if (cur->line > cp.line && cur->offset == 0) {
            // The motion crossed into a later line: stop at the end of the
            // line before (from an empty line a yank takes nothing), then
            // back over blanks for a change.
            CViewCursor t = *cur;
            t.moveTo(cur->line - 1, 0);
            t.moveToLineEnd(false);
            if (op == u'c') {
                while (t.pos() != cp && (t.prevChar() == u' ' || t.prevChar() == u'\t'))
                    t.stepLeft(1, true);
            }
            // The end is not taken back past the caret. When it lands on the caret the range is
            // empty: y and d then do nothing, and c just starts an insert.
            if (cp < t.pos() || t.pos() == cp)
                *cur = t;
        }
    }
    // These motions stop on the last character of the word, while the range leaves its end out: de
    // on "abc" has the cursor at offset 2, and moving it to 3 takes in the c.
    if (mo == u'e' || mo == u'E')
        cur->moveRight(1, true);
    // Both brackets belong to the range. Going forward, the cursor steps past the closing one.
    // Going back, the caret's own character has to be included instead: from offset 7 to a match
    // at 2 the range becomes 2 to 8.
    if (mo == u'%') {
        if (cp < cur->pos())
            cur->moveRight(1, true);
        else {
            CViewCursor t = *c->cursor;
            t.moveRight(1, true);
            cp = t.pos();
        }
    }
    SLayoutPos from = std::min(cp, cur->pos());
    SLayoutPos to = std::max(cp, cur->pos());
    // Forward, the character the cursor reached is part of the range, so the end goes one past it.
    // The backward motions F and T need no such step, since their lower end is included anyway.
    if ((mo == u'f' || mo == u't') && !(cur->pos() < cp)) {
        CViewCursor t = *cur;
        t.moveRight(1, true);
        to = t.pos();
    }
    if (lineWise) {
        from.offset = 0;
        if (m->isLayoutMode()) {
            const int f = m->firstSegmentOf(from.line);
            if (f > 0)
                from.line = f;
            const int l = m->lastSegmentOf(to.line);
            to = SLayoutPos((l > 0 ? l : to.line) + 1, 0);
        } else {
            to = SLayoutPos(to.line + 1, 0);
        }
        if (m->endPos() < to)
            to = m->endPos();
    }
    if (from == to) {
        // A change over an empty range still starts the insert.
        if (op == u'c') {
            count1 = count2 = 1;
            ops().beginUndoGroup();
            enterInsertMode(false, false);
        }
        return;
    }
    {
        // An end inside the line-end characters moves to their start.
        const QChar *t = nullptr, *ce = nullptr;
        int len = 0;
        if (m->getLineTrimmed(to.line, t, len, ce) && to.offset > int(ce - t))
            to.offset = int(ce - t);
    }
    CEditOps o = ops();
    switch (op) {
    case u'<':
    case u'>': {
        int last = to.line;
        // An end at offset 0 takes nothing of its line, so the line before it is the last one
        // shifted.
        if (to.offset == 0 && last > from.line)
            --last;
        shiftLineRange(from.line, last, op == u'<', 1);
        if (!dotReplaying)
            dotRecord = pendingKeys;
        break;
    }
    case u'c': {
        // The motion has already used the counts; at 1 they do not apply a second time to what
        // follows. The undo group opened next covers both the deletion and the start of the
        // insert.
        count1 = count2 = 1;
        o.beginUndoGroup();
        // Lines that end the text without a line end get none back.
        const bool endsText = lineWise && !(to < m->endPos()) && to.offset != 0;
        o.deleteRange(from, to, true, false, false, lineWise);
        if (lineWise) {
            SLayoutPos p = c->getCursorPos();
            // The deletion took the line end too, so one is put back for the new text to have a
            // line of its own. Without it the typed text would run into the line that followed.
            if (!endsText)
                m->insertText(p, o.newline());
            c->setCursorPos(SLayoutPos(c->getCursorPos().line, 0));
        }
        enterInsertMode(false, false);
        break;
    }
    case u'd': {
        count1 = count2 = 1;
        o.beginUndoGroup();
        // Requires a line before the range, because it is that line's end which is removed as
        // well; the first line of a text has none.
        const bool endsText = lineWise && from.line > 1 && !(to < m->endPos()) && to.offset != 0;
        if (endsText) {
            // The lines end the text without a line end: the line end before
            // them goes too, as with a count of dd.
            yankRange(from, to, true, false);
            // The range deleted here starts at the end of the line before, so it is longer than
            // the lines themselves. That is why they were yanked separately above: the register
            // must not get the extra line end.
            CViewCursor t = *c->cursor;
            t.moveTo(from.line - 1, 0);
            t.moveToLineEnd(true);
            o.deleteRange(t.pos(), to, false, true, false, false);
        } else {
            o.deleteRange(from, to, true, true, false, lineWise);
        }
        if (lineWise)
            o.caretAfterLineDelete(!endsText);
        break;
    }
    case u'y':
        yankRange(from, to, lineWise, false);
        // After a yank the caret goes to the start of the range when that lies before it, and
        // otherwise stays.
        if (from < c->getCursorPos())
            c->setCursorPos(from);
        break;
    case u'z':
        if (from.line != to.line)
            m->foldLines(from.line, std::max(from.line, to.line - (to.offset == 0 ? 1 : 0)));
        if (m->endPos() < c->getCursorPos())
            c->setCursorPos(m->endPos());
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Key feeds, '@' and '.'

bool CViEngine::sendKeys(const QString &keys, bool literal)
{
    // Feeds a string as if it were typed, unpacking the pairs made by viKeyEscape on the way. It
    // stops early when abort is set or processKey returns false, and it returns false in the
    // second case alone.
    flags &= ~FlagEdited;
    for (int i = 0; i < keys.size() && !abort; ++i) {
        const char16_t u = keys[i].unicode();
        if ((u & 0xFF) == 0xFF && !literal && !literalSendKeys) {
            // A marker at the very end has no second half and is dropped.
            if (i + 1 >= keys.size())
                break;
            const char16_t code = keys[++i].unicode();
            // Reverses the packing: 0x0825 gives key 0x25 and modifiers 0x08.
            const int vk = code & 0xFF, mods = code >> 8;
            IViHost *v = targetView();
            CViewCore *c = v ? v->viewCore() : nullptr;
            if (mode == ModeCommandLine) {
                // While typeaheadKeys is above 0 more keys are on their way, so an incremental
                // search can wait for the last one and need not run for each. The number added is
                // taken off again after the key.
                const int ahead = i + 1 < keys.size() ? 1 : 0;
                typeaheadKeys += ahead;
                if (vk == 0x2E)
                    commandLineDelete();
                else
                    commandLineKeyDown(vk, mods, 1);
                typeaheadKeys -= ahead;
            } else if (c) {
                if (vk == 0x2E) {
                    v->recordCommandCode(0x2E);
                    CEditOps(v, c, this).deleteForward(1, false, false);
                } else {
                    c->doCursorKey(vk, mods & (4 | 8 | 32), 1);
                }
            }
            continue;
        }
        // Of a carriage return and line feed pair just the line feed is sent, so the pair acts as
        // one Enter.
        if (u == u'\r' && i + 1 < keys.size() && keys[i + 1] == QChar(u'\n'))
            continue;
        if (const int run = typeRunAsOne(keys, i)) {
            // The loop adds one by itself, so the index moves on by one less than the run's
            // length: a run of 5 from index 2 goes on at index 7.
            i += run - 1;
            continue;
        }
        const int ahead = i + 1 < keys.size() ? 1 : 0;
        typeaheadKeys += ahead;
        const bool handled = processKey(u, 1);
        typeaheadKeys -= ahead;
        if (!handled)
            return false;
    }
    if (incSearchPostponed && typeaheadKeys == 0) {
        // The search the keys typed ahead left for the last one.
        incSearchPostponed = false;
        if (mode == ModeCommandLine)
            incrementalSearch();
    }
    return true;
}

void CViEngine::sendKeysAsViCommand(const QString &keys)
{
    // Runs keys as commands whatever mode the user is in. viCommandFeeds makes resetCommandState
    // return to command mode between them, even with the vi option off. The old mode comes back if
    // the keys end in command mode; keys that end in another mode keep it. The mode is set
    // directly, so the view is not told of the switch.
    const EViMode saved = mode;
    mode = ModeCommand;
    ++viCommandFeeds;
    sendKeys(keys, false);
    --viCommandFeeds;
    if (mode == ModeCommand)
        mode = saved;
    flags &= ~FlagEdited;
}

void CViEngine::executeRegister(char16_t)
{
    // A register can call itself through '@', so the depth is limited. abort then stops the
    // sendKeys loops of all levels, which is why it is cleared only when the outermost level ends.
    if (atDepth >= kViMaxRegisterDepth) {
        message = QStringLiteral("@ コマンドのネストが深すぎるので、処理を中断しました。");
        abort = true;
        return;
    }
    ++atDepth;
    const CPlantedText &reg = currentRegister();
    // The register's keys run as whoever wrote them.
    CReplayScope asWritten(g_registerStore, reg.judge());
    // Copied because the keys may write to the very register they came from while they run.
    QString keys = reg;
    // Lines yanked whole are replayed as lines: each ends with Enter, the
    // last line of the text (yanked without a line end) too.
    if (currentRegisterKind() == 1 && !keys.isEmpty() && !keys.endsWith(QChar(u'\n')) && !keys.endsWith(QChar(u'\r')))
        keys += QChar(u'\n');
    // Cleared after the last use of currentRegister() and currentRegisterKind(), which find the
    // register by this name. The replayed commands then start with the unnamed register.
    registerName = 0;
    // The '@' command itself is done: the register's keys start afresh.
    resetCommandState(false, true);
    pendingKeys.clear();
    sendKeys(keys, false);
    --atDepth;
    if (atDepth == 0)
        abort = false;
}

void CViEngine::kDot(int)
{
    dotRepeat();
}

void CViEngine::dotRepeat()
{
    // A record that holds just "." would call itself without end, so it is left alone like an
    // empty one.
    if (dotRecord.isEmpty() || dotRecord == QLatin1String("."))
        return;
    // Digits at the front of a record are passed over; the count is kept in dotCount.
    int i = 0;
    while (i < dotRecord.size() && dotRecord[i].isDigit())
        ++i;
    // A count typed before '.' replaces the stored one and stays: after 3x, 5. deletes five
    // characters and so does the next plain '.'.
    if (flags & FlagCount1) {
        dotCount = count1;
        dotCountFlags = quint8(flags & 3);
    }
    const QString record = dotRecord.mid(i);
    // The record runs as whoever wrote it.
    const EffectJudgeRef provenance = dotRecord.judge();
    CReplayScope asWritten(g_redoStore, provenance);
    const quint8 reg = dotRegister;
    const int cnt = dotCount;
    const quint8 cf = dotCountFlags;
    CEditOps o = ops();
    // Groups the whole replay so that one undo takes it back, even if the record holds several
    // keys with text typed after them.
    o.beginUndoGroup();
    pendingKeys.clear();
    // Sets up the state as it was when the first key was recorded: the count as if just typed, its
    // flag, and the register.
    flags = (cf & FlagCount1) ? quint32(FlagCount1) : 0;
    count1 = (cf & FlagCount1) ? cnt : 0;
    count2 = 0;
    registerName = reg;
    for (int k = 0; k < record.size() && !abort; ++k) {
        // Set again for each key, because resetCommandState clears it whenever a replayed key
        // finishes a command. Without it the rest of the replay would be recorded over the record.
        dotReplaying = true;
        processKey(record[k].unicode(), 1);
    }
    dotReplaying = false;
    o.endUndoGroup();
    resetCommandState(false, true);
}

void CViEngine::insertTyped(const QString &text)
{
    // Decides how typed text joins the undo unit before it. The first text after newUndoUnit was
    // set starts a unit of its own; after that the setting chooses: 0 merges the whole insert, 1
    // merges by line, any other value merges nothing.
    int merge = MergeNone;
    if (newUndoUnit) {
        newUndoUnit = false;
    } else {
        const int u = genum(GE::insUndoUnit);
        merge = u == 0 ? MergeWhole : u == 1 ? MergeLine : MergeNone;
    }
    ops().insertString(text, true, merge, false);
}

// ---------------------------------------------------------------------------
// Command line: the ':' line goes to the ex dispatcher, the '/' and '?'
// lines search the plain text.

void CViEngine::openCommandLine(bool withRange)
{
    // The first character of the line is the key that opened it and tells what kind of line it is:
    // ':' for a command, '/' or '?' for a search.
    const char16_t prefix = lastKey ? lastKey : u':';
    // When the command line is already open, prevMode is kept; otherwise closing the line would
    // lead back to the command line itself.
    if (!incSearchCommand)
        prevMode = mode == ModeCommandLine ? prevMode : mode;
    commandLine = QString(QChar(prefix));
    // ':' over a stream selection of several lines starts with its range.
    if (withRange && prefix == u':' && gbool(GB::lgrAutoInput)) {
        CViewCore *c = core();
        int first = 0, last = 0;
        // A selection within one line adds no range.
        if (c && c->getSelectedLines(first, last) && first != last)
            commandLine = QStringLiteral(":'<,'>");
    }
    pendingKeys = commandLine;
    commandLineBody = commandLine.mid(1);
    commandLineCursor = int(commandLine.size());
    historyIndex = -1;
    setMode(ModeCommandLine);
    // Without this flag endOfCommand would treat the key as finished and close the line it has
    // just opened.
    flags |= FlagIncomplete;
    if (IViHost *v = view()) {
        if (prefix == u'/' || prefix == u'?') {
            incSearchView = v;
            // The incremental search moves the caret while the pattern is typed; searchLineEntered
            // returns to this position before the real search.
            if (CViewCore *c = v->viewCore())
                incSearchStart = c->getCursorPos();
        }
        v->showCommandLineAt(commandLine, commandLineCursor);
    }
}

void CViEngine::recallViCommand()
{
    // Browses the history of vi commands. The keys typed so far become the prefix to match, and
    // each further call goes on from historyIndex to the next entry that begins with them: after d
    // it offers the entries starting with d, as ":vicmd " lines. It starts from command mode or
    // goes on in an open line; other modes ignore it.
    if (mode == ModeCommand) {
        prevMode = ModeCommand;
        commandLineBody = pendingKeys;
        historyIndex = -1;
        setMode(ModeCommandLine);
    } else if (mode != ModeCommandLine) {
        return;
    }
    for (int i = historyIndex + 1; i < viCommandHistory.count(); ++i) {
        const QString entry = viCommandHistory.getAt(i);
        if (entry.startsWith(commandLineBody)) {
            historyIndex = i;
            commandLine = QStringLiteral(":vicmd ") + entry;
            commandLineCursor = int(commandLine.size());
            break;
        }
    }
    if (commandLine.isEmpty())
        commandLine = QStringLiteral(":");
    flags |= FlagIncomplete;
    if (IViHost *v = targetView())
        v->showCommandLine(commandLine);
}

void CViEngine::openExCommandLine()
{
    // openCommandLine takes the line's first character from lastKey, so it must be set before the
    // call.
    lastKey = u':';
    openCommandLine(true);
}

void CViEngine::showCommandLine(const QString &text, bool cursorToEnd)
{
    // An empty text means "keep the line and just show it again"; insertCommandLineText uses that
    // after its change.
    if (!text.isEmpty()) {
        commandLine = text;
        if (cursorToEnd)
            commandLineCursor = int(commandLine.size());
    }
    commandLineCursor = std::clamp(commandLineCursor, 0, int(commandLine.size()));
    commandLineBody = commandLine.mid(1);
    if (IViHost *v = view() ? view() : targetView())
        v->showCommandLineAt(commandLine, commandLineCursor);
}

QString CViEngine::commandLineDisplayText(int *caret) const
{
    // Control characters take two places on screen, such as ^[ for Esc, so the caret has to be
    // converted too. In ":a", Esc, "b" with the cursor at 3 the shown caret is at 4. A cursor
    // behind the last character gives the end of the shown text.
    QString out;
    int shown = -1;
    for (int i = 0; i < commandLine.size(); ++i) {
        if (i == commandLineCursor)
            shown = int(out.size());
        const char16_t c = commandLine[i].unicode();
        if (c < 0x20) {
            out += QChar(u'^');
            out += QChar(char16_t(c + 0x40));
        } else {
            out += commandLine[i];
        }
    }
    if (caret)
        *caret = shown < 0 ? int(out.size()) : shown;
    return out;
}

void CViEngine::commandLineInputString(const QString &text)
{
    // Sends the text key by key, so a line break in it runs the line. insertCommandLineText stops
    // at the break instead.
    for (QChar c : text)
        processKey(c.unicode(), 1);
}

void CViEngine::insertCommandLineText(const QString &text)
{
    // Needs an open line. The text is cut at its first line break, so inserting several lines does
    // not run anything, and text that begins with a break does nothing.
    if (mode != EViMode::CommandLine || commandLine.isEmpty())
        return;
    qsizetype end = 0;
    while (end < text.size() && text[end] != QChar(u'\r') && text[end] != QChar(u'\n'))
        ++end;
    if (end == 0)
        return;
    // Position 1 is the lowest allowed, which keeps the text behind the line's first character.
    const int at = std::clamp(commandLineCursor, 1, int(commandLine.size()));
    QString line = commandLine;
    line.insert(at, text.left(end));
    commandLineTextChanged(line, at + int(end));
    showCommandLine(QString(), false);
}

void CViEngine::commandLineTextChanged(const QString &text, int caret)
{
    // Takes over a line that was edited elsewhere and lets the incremental search follow it. It
    // does not draw the line; a caller that needs this does it afterwards.
    commandLine = text;
    commandLineBody = text.mid(1);
    commandLineCursor = std::clamp(caret, 0, int(text.size()));
    incrementalSearch();
}

// The line closes without running anything (Esc, Backspace at its start).
void CViEngine::closeCommandLine(bool searchLine)
{
    IViHost *v = view();
    commandLine.clear();
    commandLineBody.clear();
    pendingKeys.clear();
    commandLineCursor = 0;
    historyIndex = -1;
    // Cancelled while incSearchView is still set, as the next line forgets the view the search ran
    // in.
    if (searchLine)
        cancelIncrementalSearch();
    incSearchView = nullptr;
    literalSendKeys = false;
    resetCommandState(true, true);
    if (v)
        v->showCommandLineAt(QString(), 0);
}

bool CViEngine::commandLineChar(char16_t ch, int)
{
    IViHost *v = view();
    message.clear();
    const bool searchLine = !commandLine.isEmpty() && (commandLine[0] == QChar(u'/') || commandLine[0] == QChar(u'?'));
    commandLineCursor = std::clamp(commandLineCursor, 1, std::max(1, int(commandLine.size())));
    // The common end of an edit to the line. It keeps the command open, notes what was drawn so
    // that endOfCommand does not draw it again, and sets historyIndex to -1, so the next browse
    // takes the edited text as its prefix.
    auto shown = [&]() {
        commandLineBody = commandLine.mid(1);
        historyIndex = -1;
        flags |= FlagIncomplete;
        if (v) {
            v->showCommandLineAt(commandLine, commandLineCursor);
            commandLineShownByKey = {v, commandLine, commandLineCursor};
        }
        if (searchLine)
            incrementalSearch();
        return true;
    };
    // The key after a literal request goes in as it is, before the tests for Esc, Backspace and
    // Enter can act on it.
    if (literalNext) {
        literalNext = false;
        commandLine.insert(commandLineCursor++, QChar(ch));
        return shown();
    }
    if (ch == 0x1B) {
        if (v && v->closeCompletionPopups(false))
            return true;
        closeCommandLine(searchLine);
        return true;
    }
    if (ch == 0x08) {
        // With nothing left to remove before the cursor, Backspace closes the line; it does not
        // remove the first character by itself.
        if (commandLineCursor <= 1 || commandLine.size() <= 1) {
            closeCommandLine(searchLine);
            return true;
        }
        int n = 1;
        // A character stored as a surrogate pair is removed as a whole; half of one would not be
        // valid text.
        if (commandLineCursor >= 2 && commandLine[commandLineCursor - 1].isLowSurrogate()
            && commandLine[commandLineCursor - 2].isHighSurrogate() && commandLineCursor > 2)
            n = 2;
        commandLine.remove(commandLineCursor - n, n);
        commandLineCursor -= n;
        return shown();
    }
    if (ch == u'\r' || ch == u'\n') {
        const QString line = commandLine.isEmpty() ? QStringLiteral(":") : commandLine;
        literalSendKeys = false;
        commandLineCursor = 0;
        historyIndex = -1;
        // A search line branches off before the reset below, which would drop the operator waiting
        // in d/pattern.
        if (line.size() >= 1 && (line[0] == QChar(u'/') || line[0] == QChar(u'?')))
            return searchLineEntered(line);
        // The line leaves its mode before it runs, so an ex command starts in the mode the line
        // was opened from. The text is put back into commandLine for runCommandLine and cleared
        // when that returns.
        resetCommandState(true, true);
        pendingKeys.clear();
        if (v)
            v->showCommandLineAt(QString(), 0);
        if (line.startsWith(QChar(u':'))) {
            commandLine = line;
            runCommandLine();
        }
        commandLine.clear();
        commandLineBody.clear();
        return true;
    }
    if (ch == u':' && commandLine == QStringLiteral(":")) {
        // "::" over a stream selection: its lines as the range.
        CViewCore *c = core();
        if (c && c->selectionKind == SelectionStream) {
            if (gbool(GB::dblColonToAutoNum)) {
                // With the option on, the range is written as document line numbers, for example
                // ":3,5"; otherwise it refers to the selection's marks.
                const STextPos a = c->lineMgr->toLogical(c->getSelStart());
                const STextPos b = c->lineMgr->toLogical(c->getSelEnd());
                commandLine = QStringLiteral(":%1,%2").arg(a.line).arg(b.line);
            } else {
                commandLine = QStringLiteral(":'<,'>");
            }
            commandLineCursor = int(commandLine.size());
            return shown();
        }
    }
    if (ch < 0x20 && ch != u'\t')
        return shown();  // other control characters are not typed in; the line stays open
    commandLine.insert(commandLineCursor++, QChar(ch));
    return shown();
}

static bool isAsciiLetterChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// Word starts of the text after the prefix, for Ctrl+Left and Ctrl+Right.
static int commandLineWordStep(const QString &line, int caret, bool forward)
{
    // Sorts characters into blanks (0), letters, digits and underscore (1), and the rest (2); a
    // word is a run of one kind.
    auto kind = [&](int i) {
        const QChar c = line[i];
        if (c.isSpace())
            return 0;
        return c.isLetterOrNumber() || c == QChar(u'_') ? 1 : 2;
    };
    const int n = int(line.size());
    if (forward) {
        // Forward passes the rest of the word and the blanks after it: in ":set nu" the step from
        // 1 goes to 5.
        int i = caret;
        if (i >= n)
            return n;
        const int k = kind(i);
        while (i < n && kind(i) == k && k != 0)
            ++i;
        while (i < n && kind(i) == 0)
            ++i;
        return i;
    }
    // Backward passes blanks and then the word before them: in ":set nu" it goes from 7 to 5, and
    // from there to 1. It stops at 1, behind the line's first character.
    int i = caret;
    while (i > 1 && kind(i - 1) == 0)
        --i;
    if (i <= 1)
        return 1;
    const int k = kind(i - 1);
    while (i > 1 && kind(i - 1) == k)
        --i;
    return i;
}

bool CViEngine::substituteLineParts(bool &inPattern, QString &pattern, QString &replacement, int *partStart,
                                    int *partEnd)
{
    // Finds which part of a substitute, global or vglobal line is still being typed, for the
    // history and the incremental search. In ":%s/foo/ba" the open part is the replacement "ba",
    // from 8 to 10. It returns false for other commands and for a replacement that already has its
    // closing delimiter.
    if (!commandLine.startsWith(QChar(u':')))
        return false;
    const QChar *begin = commandLine.constData() + 1, *end = commandLine.constData() + commandLine.size();
    const QChar *p = begin;
    // The range is passed over by its form only: a pattern address must not
    // search while the line is being typed.
    while (p < end && !isAsciiLetterChar(*p)) {
        // The letter after a quote names a mark; it is skipped with the quote, or it would be
        // taken as the start of the command name.
        if ((*p == QChar(u'\'') || *p == QChar(u'`')) && p + 1 < end)
            ++p;
        ++p;
    }
    while (p < end && *p == QChar(u' '))
        ++p;
    const QChar *w = p;
    while (p < end && isAsciiLetterChar(*p))
        ++p;
    const QString word(w, int(p - w));
    if (word.isEmpty())
        return false;
    const SExCommandEntry *row = nullptr;
    // The typed word may be an abbreviation, and the first row whose name begins with it wins, so
    // the order of the table decides between commands that share a beginning.
    for (const SExCommandEntry *e = exCommandTable(); e->name; ++e)
        if (QStringView(QString::fromUtf16(e->name)).startsWith(word)) {
            row = e;
            break;
        }
    if (!row)
        return false;
    const std::u16string_view name(row->name);
    const bool subst = name == u"substitute";
    if (!subst && name != u"global" && name != u"vglobal")
        return false;
    if (p < end && *p == QChar(u'!'))
        ++p;
    while (p < end && *p == QChar(u' '))
        ++p;
    // A letter cannot be the delimiter, and a line that ends here has no pattern yet.
    if (p >= end || isAsciiLetterChar(*p))
        return false;
    const QChar delimiter = *p++;
    const QChar *patternStart = p;
    pattern.clear();
    replacement.clear();
    // No closing delimiter yet: the pattern is the open part, and it reaches to the end of the
    // line.
    if (!readDelimited(p, end, delimiter, pattern)) {
        inPattern = true;
        if (partStart)
            *partStart = int(patternStart - commandLine.constData());
        if (partEnd)
            *partEnd = int(commandLine.size());
        return true;
    }
    inPattern = false;
    if (!subst)
        return false;
    const QChar *replacementStart = p;
    if (readDelimited(p, end, delimiter, replacement))
        return false;  // the replacement is complete
    if (partStart)
        *partStart = int(replacementStart - commandLine.constData());
    if (partEnd)
        *partEnd = int(commandLine.size());
    return true;
}

bool CViEngine::commandLineKeyDown(int vk, int modifiers, int count)
{
    // Returns true for a key that is used up here, even if it changes nothing, and false for one
    // the caller may handle otherwise. Keys with modifier 0x04 are left to the caller.
    if (modifiers & 0x04)
        return false;
    IViHost *v = view() ? view() : targetView();
    const int n = int(commandLine.size());
    count = std::max(1, count);
    if (modifiers & 0x08) {
        if (vk == 0x25 || vk == 0x27)
            commandLineCursor = commandLineWordStep(commandLine, commandLineCursor, vk == 0x27);
        else
            return true;
    } else if (vk == 0x23) {
        commandLineCursor = n;
    } else if (vk == 0x24) {
        commandLineCursor = std::min(1, n);
    } else if (vk == 0x25) {
        // The cursor stays at 1 or above, or at 0 when the line is empty, however large the count
        // is.
        commandLineCursor = std::max(std::min(1, n), commandLineCursor - count);
    } else if (vk == 0x27) {
        commandLineCursor = std::min(n, commandLineCursor + count);
    } else if (vk == 0x26 || vk == 0x28) {
        const bool up = vk == 0x26;
        const bool exLine = commandLine.startsWith(QChar(u':'));
        const CHistoryList *searches = v ? v->searchHistory() : nullptr;
        bool inPattern = false;
        QString pattern, replacement;
        int from = 0, to = 0;
        const bool parts = exLine && substituteLineParts(inPattern, pattern, replacement, &from, &to);
        // Walks the history by up to the given number of entries that share the prefix. If there
        // are fewer, it stays at the last one found; if there is none, it returns an empty text
        // and historyIndex stays as it was.
        auto step = [&](const CHistoryList &list, const QString &prefix, int times) {
            QString entry;
            int index = historyIndex;
            bool found = false;
            for (int i = 0; i < times; ++i) {
                QString e;
                int k = index;
                if (up ? list.findNextWithPrefix(e, k, prefix) : list.findPrevWithPrefix(e, k, prefix)) {
                    // Towards the newer end, the same index coming back means there is nowhere
                    // further to go.
                    if (!up && k == index)
                        break;
                    index = k;
                    entry = e;
                    found = true;
                } else {
                    break;
                }
            }
            if (found)
                historyIndex = index;
            return found ? entry : QString();
        };
        if (parts) {
            // The pattern from the search history, the replacement from the
            // replacement history; the rest of the line stays in front.
            if (historyIndex < 0)
                historyPrefix = commandLine.mid(from, to - from);
            const CHistoryList *list = inPattern ? searches : &replaceHistory;
            if (!list)
                return true;
            const QString entry = step(*list, historyPrefix, count);
            if (entry.isEmpty())
                return true;
            commandLine = commandLine.left(from) + entry;
        } else {
            const CHistoryList *list = exLine ? &exHistory : searches;
            if (!list)
                return true;
            if (historyIndex < 0)
                historyPrefix = commandLine.mid(1);
            const QString entry = step(*list, historyPrefix, count);
            if (entry.isEmpty())
                return true;
            commandLine = commandLine.left(1) + entry;
        }
        commandLineCursor = int(commandLine.size());
        commandLineBody = commandLine.mid(1);
        if (v)
            v->showCommandLineAt(commandLine, commandLineCursor);
        incrementalSearch();
        return true;
    } else {
        return false;
    }
    if (v)
        v->showCommandLineAt(commandLine, commandLineCursor);
    return true;
}

void CViEngine::commandLineDelete()
{
    // Removes the character under the cursor, a surrogate pair as a whole, and leaves the cursor
    // in place. At position 0 nothing happens, which protects the line's first character.
    if (commandLineCursor < 1 || commandLineCursor >= commandLine.size())
        return;
    const int n =
        commandLine[commandLineCursor].isHighSurrogate() && commandLineCursor + 1 < commandLine.size() ? 2 : 1;
    commandLine.remove(commandLineCursor, n);
    commandLineBody = commandLine.mid(1);
    if (IViHost *v = view() ? view() : targetView())
        v->showCommandLineAt(commandLine, commandLineCursor);
    incrementalSearch();
}

// Enter on a '/' or '?' line: the search runs the count times while it
// finds. A found match is a motion: the command stays as it is, so that the
// end-of-command step moves the caret or hands the range to a waiting
// operator (d/pattern). Under d and c the pattern goes into the '.' record.
bool CViEngine::searchLineEntered(const QString &line)
{
    IViHost *v = view();
    // Operator and count are read at the start, before any of the steps below can reset them.
    const char16_t op = pendingOperator;
    const int n = effectiveCount();
    setMode(gbool(GB::vi) && prevMode != ModeInsert ? ModeCommand : ModeInsert);
    incSearchCommand = false;
    if (v)
        v->showCommandLine(QString());
    if (incSearchView && incSearchView == v && core()) {
        // The incremental search moved the caret: the search (and a waiting
        // operator) starts where the line was opened.
        const SLayoutPos start = std::min(incSearchStart, core()->lineMgr->endPos());
        // Both have to go back: the search starts from the motion cursor, and a waiting operator
        // measures its range from the caret.
        core()->setCursorPos(start);
        if (CViewCursor *cur = vc())
            cur->moveToPos(start);
    }
    if (v && (outlineCommandLine || v->outlineBarHasFocus())) {
        // The outline bar searches its tree; the text view stays where the line
        // was opened.
        outlineCommandLine = false;
        commandLine.clear();
        incSearchView = nullptr;
        incSearchActive = false;
        if (v->outlineBarSearch(line))
            return true;
        const QString shown = line.size() > 1 ? line.mid(1) : lastSearchText;
        resetCommandState(true, true);
        if (message.isEmpty())
            message = QStringLiteral("検索文字列を発見できませんでした（%1）。").arg(shown);
        return true;
    }
    commandLine = line;
    bool found = false, aborted = false;
    QString searchMessage;
    doSearch(found, aborted, searchMessage);
    if (!found && !aborted && message.isEmpty() && !lastSearchText.isEmpty() && !(searchOptions & SearchOptHighlight))
        message = QStringLiteral("検索文字列を発見できませんでした（%1）。").arg(lastSearchText);
    // A count larger than the text's matches comes round to the first
    // landing again (when the search wraps without asking): whole rounds
    // change nothing and are skipped.
    const bool rounds = genum(GE::wrapScan2) == 0;
    const SLayoutPos firstLanding = vc() ? vc()->pos() : SLayoutPos();
    for (int i = 1; found && i < n; ++i) {
        if (!vc()) {
            // A view of bytes repeats its own search.
            found = v && !v->viewCore() && v->findHexString(lastSearchText, searchForward);
            continue;
        }
        const SLayoutPos before = vc()->pos();
        searchNext(1);
        // A search that leaves the cursor where it was has found nothing more.
        found = vc()->pos() != before;
        // With 3 matches and count 12 the first landing comes round at i = 3; (12 - 1 - 3) / 3 * 3
        // = 6 moves i to 9, so two more searches finish the count at the same match as all eleven
        // would.
        if (found && rounds && vc()->pos() == firstLanding)
            i += (n - 1 - i) / i * i;
    }
    commandLine.clear();
    incSearchView = nullptr;
    incSearchActive = false;
    if (found) {
        // The opening key is already in the record, so the pattern is added without it and with an
        // Enter at the end: d/foo becomes "d/foo" and a line feed, which '.' can type again.
        if (!dotReplaying && (op == u'd' || op == u'c'))
            dotRecord += line.mid(1) + QChar(u'\n');
        return true;
    }
    const QString keep = message;
    resetCommandState(true, true);
    message = keep;
    return true;
}

// ---------------------------------------------------------------------------
// The engine's parts and calls for files that know it by name only

void CViState::setActiveView(IViHost *view)
{
    // Views of different groups keep a mode of their own. On a change of group the mode in use is
    // stored for the group left and the stored one of the new group is taken. A null view, or one
    // of the same group, changes the active view and no mode.
    if (view && view != activeView && view->modeGroup() != modeGroup) {
        const EViModeGroup group = view->modeGroup();
        if (mode == EViMode::CommandLine) {
            // The open line ends by its own rule; the group left keeps the
            // mode the line was opened from.
            groupModes[int(modeGroup)] = prevMode;
        } else {
            groupModes[int(modeGroup)] = mode;
            // Assigned directly and not through setMode, so no view is notified from here.
            mode = groupModes[int(group)];
        }
        modeGroup = group;
    }
    activeView = view;
}

// The conversion to the base class needs the full class, so callers that know CViEngine by name
// alone get it through this function. The pointer is the same engine and a null one stays null.
CViState *viState(CViEngine *vi)
{
    return vi;
}

const CViState *viState(const CViEngine *vi)
{
    return vi;
}

const CViOptions *viOptions(const CViEngine *vi)
{
    return vi;
}

bool viProcessKey(CViEngine &vi, char16_t ch, int count)
{
    return vi.processKey(ch, count);
}

bool viSendKeys(CViEngine &vi, const QString &keys)
{
    // The literal argument is left at its default, so callers from outside cannot ask for it here.
    return vi.sendKeys(keys);
}

void viSendKeysAsViCommand(CViEngine &vi, const QString &keys)
{
    vi.sendKeysAsViCommand(keys);
}

void viReset(CViEngine &vi)
{
    vi.reset();
}

void viSetMode(CViEngine &vi, EViMode mode)
{
    vi.setMode(mode);
}

void viEnterInsertMode(CViEngine &vi, bool keepCount, bool redraw)
{
    vi.enterInsertMode(keepCount, redraw);
}

void viExecuteExCommand(CViEngine &vi, const QString &text)
{
    vi.executeExCommand(text);
}

void viInsertCommandLineText(CViEngine &vi, const QString &text)
{
    vi.insertCommandLineText(text);
}

void viCompleteCommandLine(CViEngine &vi)
{
    vi.completeCommandLine();
}

void viCommandLineTextChanged(CViEngine &vi, const QString &text, int caret)
{
    vi.commandLineTextChanged(text, caret);
}

void viSymbolJumpKey(CViEngine &vi, char16_t ch, const QString &selectedLine)
{
    vi.symbolJumpKey(ch, selectedLine);
}

bool viJumpToMark(CViEngine &vi, char16_t ch, bool lineOnly)
{
    // One entry for both kinds of jump: lineOnly goes to the marked line, as after a quote,
    // otherwise to the exact position, as after a backtick.
    return lineOnly ? vi.jumpToMarkLine(ch) : vi.jumpToMark(ch);
}

bool viSetMarkCommand(CViEngine &vi, char16_t ch)
{
    return vi.setMarkCommand(ch);
}

void viLoadCharEquivalents(CViEngine &vi)
{
    vi.loadCharEquivalents();
}
