// The ':map' key table of the vi engine and the mark commands m, ' and `.

#include "edit/viengine.h"

#include "engine/enginestate.h"
#include "engine/marks.h"
#include "settings/globalindex.h"
#include "view/viewcore.h"

namespace {
// The maps keep keys for a later key (engine/plantedkeys.h).
CPlantedStore g_mapStore("vi maps");
}  // namespace

// ---------------------------------------------------------------------------
// Key maps

bool CViEngine::addMapping(const QString &key, const QString &rhs)
{
    if (key.isEmpty())
        return false;
    // No key may be the beginning of another, so an exact match never has to wait for a longer
    // one: with "ab" mapped, both "a" and "abc" are refused. The same key is passed over here, and
    // its keys are replaced below.
    for (const auto &m : keyMap.maps) {
        if (m.first == key)
            continue;
        if (m.first.startsWith(key) || key.startsWith(m.first))
            return false;
    }
    SKeyMapEntry &e = keyMap.maps[key];
    e.busy = 0;
    e.rhs = rhs;
    return true;
}

bool CViEngine::removeMapping(const QString &key)
{
    return keyMap.maps.erase(key) > 0;
}

// Returns true with entry set on an exact hit. Otherwise entry is null, and partial tells whether
// the keys typed so far begin some longer mapped key.
bool CViEngine::lookupMapping(const QString &keys, SKeyMapEntry *&entry, bool &partial)
{
    entry = nullptr;
    partial = false;
    auto it = keyMap.maps.find(keys);
    if (it != keyMap.maps.end()) {
        entry = &it->second;
        return true;
    }
    // In sorted order the keys that start with the typed ones follow directly from lower_bound, so
    // the first candidate settles it: typed "g" with "gg" mapped finds "gg" and sets partial.
    for (auto j = keyMap.maps.lower_bound(keys); j != keyMap.maps.end() && j->first.startsWith(keys); ++j) {
        partial = true;
        break;
    }
    return false;
}

void CViEngine::listMappings(QString &out) const
{
    const bool markup = gbool(GB::outputViewOrBar);
    for (const auto &m : keyMap.maps) {
        QString line =
            QString::asprintf("%-8s %s", m.first.toUtf8().constData(), m.second.rhs.text().toUtf8().constData());
        // A carriage return inside a map would break the listed line, so it is shown as a visible
        // \r between markup units. This has to come before the line's own "\r\n" is appended, or
        // that would be replaced too.
        if (markup) {
            QString red;
            red += QChar(char16_t(0x00FF));
            red += QStringLiteral("00ff0000\\r");
            red += QChar(char16_t(0x00FE));
            line.replace(QChar(u'\r'), red);
        }
        out += line;
        out += QStringLiteral("\r\n");
    }
}

bool CViEngine::visualKeyOverride() const
{
    if (keyMap.pendingMapKeys.size() != 1)
        return false;
    const char16_t ch = keyMap.pendingMapKeys[0].unicode();
    CViewCore *c = core();
    // The test against 127 has to stand before the table lookup, as it bounds the index.
    return c && c->selectionKind == SelectionStream && ch < 127 && (keyTable()[ch].keyFlags & KeyVisual);
}

bool CViEngine::keyMapMatch(char16_t ch)
{
    // A digit with nothing pending belongs to a count and starts no map; once a mapped key has
    // begun, digits are matched like other keys.
    if (ch >= u'0' && ch <= u'9' && !pendingOperator && !pendingPrefix && !pendingMotion
        && keyMap.pendingMapKeys.isEmpty())
        return false;
    keyMap.pendingMapKeys += QChar(ch);
    SKeyMapEntry *entry = nullptr;
    bool partial = false;
    const bool exact = lookupMapping(keyMap.pendingMapKeys, entry, partial);
    mapPartialMatch = partial;
    // A busy entry is one whose own keys are running now. It does not match again, so a map of x
    // to "xp" does not call itself without end.
    if (!exact || entry->busy)
        return false;
    // Keys typed before the mapped ones (a count) are kept and fed first.
    QString kept = pendingKeys;
    // With pendingKeys "3Q" and Q mapped to "dd", kept becomes "3" and the keys fed below are
    // "3dd".
    if (kept.endsWith(keyMap.pendingMapKeys))
        kept.chop(keyMap.pendingMapKeys.size());
    // The kept keys go through processKey again, so the state they built up is reset first;
    // otherwise the count would be taken twice.
    pendingKeys.clear();
    pendingMotion = pendingPrefix = pendingOperator = 0;
    m_awaitMotionArg = false;
    count1 = count2 = 0;
    flags &= ~quint32(FlagCount1 | FlagCount2 | FlagIncomplete);
    keyMap.pendingMapKeys.clear();
    dispatchEnabled = mapPartialMatch = true;
    const bool savedExpansion = inMapExpansion;
    inMapExpansion = true;
    entry->busy = 1;
    // The text is copied before the loop because the keys may remove the entry. After the loop the
    // pointer is only compared, never followed, unless it is still found in the table.
    const QString keys = kept + entry->rhs.text();
    {
        // The map's keys run as whoever made it.
        CReplayScope asWritten(g_mapStore, entry->rhs.judge());
        for (QChar k : keys)
            processKey(k.unicode(), 1);
    }
    // An unfinished match left by the map's last keys must not join the next typed key.
    keyMap.pendingMapKeys.clear();
    // The entry may have been removed by its own keys.
    for (auto &m : keyMap.maps)
        if (&m.second == entry)
            entry->busy = 0;
    inMapExpansion = savedExpansion;
    return true;
}

// ---------------------------------------------------------------------------
// Marks

bool CViEngine::setMarkCommand(char16_t ch)
{
    // Cleared before any check, so that a refused mark character ends the command as well.
    pendingPrefix = 0;
    CViewCore *c = core();
    if (!c)
        return false;
    CEditEngine *e = c->getEngine();
    CEngineState *state = c->engineState();
    const STextPos p = c->lineMgr->toLogical(c->getCursorPos());
    // Capital letters are marks across documents, indexed from 'A' ('C' is 2). The old entry is
    // looked at before setGlobalMark overwrites it.
    if (ch >= u'A' && ch <= u'Z') {
        // The document the mark leaves shows it no longer.
        if (const SMarkEntry *old = getGlobalMark(ch - u'A'); old && old->engine && old->engine != e && view())
            view()->redrawDocumentViews(markPath(*old));
        // An unsaved document is remembered by its title, the output view
        // as "Output".
        QString path = state->filePath();
        if (path.isEmpty() && view())
            path = view()->isOutputDocument() ? QStringLiteral("Output") : view()->documentTitle();
        setGlobalMark(ch - u'A', p, path, e);
        if (view()) {
            view()->markLineChanged(p.line);
            view()->redraw();
        }
        return true;
    }
    // A space sets nothing: it removes the marks at the caret and fails if there were none.
    if (ch == u' ') {
        const bool removed = state->clearMarksAt(p);
        if (removed && view()) {
            view()->markLineChanged(p.line);
            view()->redraw();
        }
        return removed;
    }
    const int index = markIndexOfChar(QChar(ch));
    if (index < 0) {
        message = QStringLiteral("マーク文字が不正です。a-zA-Z を指定してください。");
        return false;
    }
    state->setLocalMark(index, p);
    if (view()) {
        view()->markLineChanged(p.line);
        view()->redraw();
    }
    return true;
}

bool CViEngine::jumpToMarkLine(char16_t ch)
{
    return jumpToMarkImpl(ch, false);
}

bool CViEngine::jumpToMark(char16_t ch)
{
    return jumpToMarkImpl(ch, true);
}

bool CViEngine::jumpToMarkImpl(char16_t ch, bool exact)
{
    pendingPrefix = 0;
    CViewCore *c = core();
    CViewCursor *cur = vc();
    if (!c || !cur)
        return false;
    CEditEngine *e = c->getEngine();
    const CEngineState *state = c->engineState();
    CViewLineMgr *m = c->lineMgr.get();
    STextPos pos(0, 0);
    // With an operator pending, letters and digits are looked up as local marks, so an operator
    // never reaches into another document. The digits 1 to 9 name history entries only in the line
    // form.
    const bool global = !pendingOperator && ((ch >= u'A' && ch <= u'Z') || (!exact && ch >= u'1' && ch <= u'9'));
    if (global) {
        const bool letter = ch >= u'A' && ch <= u'Z';
        const SMarkEntry *entry = letter ? getGlobalMark(ch - u'A') : getPositionHistoryEntry(ch - u'1');
        // Lines count from 1; a line of 0 means that no position was set.
        if (!entry || entry->pos.line <= 0)
            return false;
        if (entry->engine != e)
            return jumpToOtherDocument(ch, *entry, exact);
        pos = entry->pos;
    } else if (ch == u'"' || ch == u'@') {
        pos = state->lastEditPos();
    } else if (ch == (exact ? u'`' : u'\'')) {
        pos = view() ? view()->prevContextPos() : STextPos(0, 0);
    } else {
        const int index = markIndexOfChar(QChar(ch));
        if (index < 0)
            return false;
        pos = state->marks()[index];
    }
    if (pos.line <= 0)
        return false;
    // The quote command goes to the first layout line of the document line.
    SLayoutPos layoutPos = m->toLayout(exact ? pos : STextPos(pos.line, 0));
    // The text may have become shorter since the mark was set, so the target is held to the end.
    if (m->endPos() < layoutPos)
        layoutPos = m->endPos();
    if (exact) {
        cur->moveToPos(layoutPos);
        cur->updateColumn(false);
    } else {
        cur->moveTo(layoutPos.line, 0);
        cur->moveToFirstNonBlank(true);
        lineWise = true;
    }
    flags |= MotionJump;
    return true;
}

// A global mark or history entry in another document: the application opens
// or activates it and its view's caret goes to the entry's line.
bool CViEngine::jumpToOtherDocument(char16_t ch, const SMarkEntry &entry, bool exact)
{
    QString path = markPath(entry);
    if (path.endsWith(QLatin1String(" *")))
        path.chop(2);
    IViHost *v = view();
    if (path.isEmpty() || !v)
        return false;
    // The position and path are copied because entry refers into a table that opening a document
    // may change; entry is not read after the open.
    const STextPos markPos = entry.pos;
    IViHost *target = v->openDocumentForMark(path);
    CViewCore *tc = target ? target->viewCore() : nullptr;
    if (!tc)
        return false;
    CViewLineMgr *m = tc->lineMgr.get();
    SLayoutPos p = m->toLayout(STextPos(markPos.line, exact ? markPos.offset : 0));
    if (m->endPos() < p)
        p = m->endPos();
    tc->cancelSelection();
    tc->setCursorPos(p);
    target->ensureCursorVisible();
    target->redraw();
    // The letter is bound to the engine now open, so the next jump from that document finds the
    // same engine and stays in it. History entries are left as they are.
    if (ch >= u'A' && ch <= u'Z') {
        setGlobalMark(ch - u'A', markPos, path, tc->getEngine());
        target->markLineChanged(markPos.line);
    }
    // The caret of this view stays; the target view has its caret already.
    flags |= FlagCursorPlaced;
    return true;
}

CGlobalMarkTable &getGlobalMarkTable()
{
    return CGlobalMarkTable::instance();
}

QString markPath(const SMarkEntry &entry)
{
    return entry.path;
}

// Mark entries refer to their engine, and the mark commands compare it with the current one, so a
// document that goes away has its engine unbound here. Null does nothing.
void forgetDocumentMarks(CEditEngine *engine)
{
    if (engine)
        unbindEngineMarks(engine);
}
