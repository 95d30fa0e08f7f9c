#include "engine/editengine.h"
#include "engine/engineside.h"

#include "engine/appservices.h"
#include "engine/fileload.h"
#include "engine/delayedread.h"
#include "engine/imagecache.h"
#include "engine/lineend.h"
#include "engine/loadstate.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

namespace {

inline bool isNl(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

int columnIndexViaServices(const CTypeSettings *ts, const QChar *first, const QChar *last, int column)
{
    return appServices().indexAtColumn(ts, first, last, column);
}

// End of the first line end in text from `from` (CR LF, a lone LF or a lone
// CR), or -1 when there is none.
int nextLineEnd(const QString &text, int from)
{
    const int n = int(text.size());
    if (from < 0 || from >= n)
        return -1;
    const QChar *p = text.constData() + from;
    const int len = int(lineLengthAt(p, text.constData() + n));
    return len > 0 && isNl(p[len - 1]) ? from + len : -1;
}

// Whether text put in at `at` leaves the lines in their canonical split, as
// they were: text without a line end put into a line's content (`within`:
// before its line end), or one whole line that ends with its only line end,
// an LF, and does not start with it, put in at a line's start (the line
// before it ends as it did, the lines after start as they did). firstEnd
// is nextLineEnd(text, 0).
bool keepsSplit(const QString &text, const STextPos &at, bool within, int firstEnd)
{
    if (within)
        return true;
    const qsizetype n = text.size();
    if (at.offset != 0 || n < 2 || text.back() != QLatin1Char('\n'))
        return false;
    return firstEnd == int(n);
}

// The text cut after each line end; a rest without line end comes last.
std::vector<QString> splitAfterLineEnds(const QString &text)
{
    std::vector<QString> pieces;
    int start = 0;
    for (;;) {
        const int e = nextLineEnd(text, start);
        if (e < 0)
            break;
        pieces.push_back(text.mid(start, e - start));
        start = e;
    }
    if (start < text.size())
        pieces.push_back(text.mid(start));
    return pieces;
}

// An edit that puts in or takes out at least this many whole lines does it
// as one run of the line table.
constexpr int kLineRunLines = 32;

inline bool isIdentStart(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}

inline bool isIdentChar(QChar c)
{
    return isIdentStart(c) || (c.unicode() >= '0' && c.unicode() <= '9');
}

}  // namespace

bool isConditionalDirective(const QChar *text, int length)
{
    if (!text)
        return false;
    int i = 0;
    auto skipBlanks = [&] {
        while (i < length && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
            ++i;
    };
    skipBlanks();
    if (i >= length || text[i] != QLatin1Char('#'))
        return false;
    ++i;
    skipBlanks();
    if (i >= length || !isIdentStart(text[i]))
        return false;
    const int start = i;
    while (i < length && isIdentChar(text[i]))
        ++i;
    const QStringView word(text + start, i - start);
    return word == u"if" || word == u"ifdef" || word == u"ifndef" || word == u"else" || word == u"elif"
           || word == u"endif";
}

// ---- construction ----

void CEditEngine::initCommon()
{
    CLineMgrImpl::setColumnIndexProc(columnIndexViaServices);
    lineMgr = std::make_unique<CLineMgrImpl>(CLineMgrImpl::GrowStep);
    m_newlineCode = NewlineUnknown;
    int code = appServices().globalEnum(QStringLiteral("defaultCharCode"), kDefaultCharCode - 1) + 1;
    if (code < CharCodeSjis || code > CharCodeUtf8)
        code = kDefaultCharCode;
    m_charCode = quint8(code);
    // UTF-16 texts start with a byte-order mark; new UTF-8 texts do not, as
    // files on Linux (scripts above all) are expected without one.
    m_hasBom = m_charCode == CharCodeUtf16Le || m_charCode == CharCodeUtf16Be;
    m_load.keepFileOpen = true;
    m_backupAllowed = true;
    undoMgr = std::make_unique<CUndoMgr>(this);
}

CEditEngine::CEditEngine()
{
    initCommon();
    m_typeSettings = appServices().typeSettings(QStringLiteral("Default"));
}

CEditEngine::CEditEngine(CTypeSettings *ts)
{
    initCommon();
    m_typeSettings = ts ? ts : appServices().typeSettings(QString());
}

CEditEngine::CEditEngine(const QChar *text, int length, CTypeSettings *ts)
{
    initCommon();
    m_typeSettings = ts ? ts : appServices().typeSettings(QStringLiteral("Default"));
    if (text && length > 0) {
        int start = 0;
        for (int i = 0; i < length; ++i) {
            if (text[i] == QLatin1Char('\n')) {
                appendString(QString(text + start, i + 1 - start), false);
                start = i + 1;
            }
        }
        if (start < length)
            appendString(QString(text + start, length - start), false);
    }
}

CEditEngine::CEditEngine(SShareSettingsWith, const CEditEngine &other)
{
    initCommon();
    m_typeSettings = other.typeSettings();
}

std::unique_ptr<CEditEngine> CEditEngine::constructWithSettings(CTypeSettings *ts)
{
    return std::make_unique<CEditEngine>(ts);
}

CEditEngine::~CEditEngine()
{
    // A save still writing ends first, then a background read still running
    // is stopped and waited for.
    doFinishBackgroundSave(false);
    discardDelayedRead();
    freeDiffMatchList(m_diffMatchList);
    m_diffMatchList = nullptr;
    undoMgr.reset();
    if (m_typeSettingsOwned && m_typeSettings)
        appServices().destroyTypeSettings(m_typeSettings);
    m_typeSettings = nullptr;
    // Unhook this engine from the process-wide tables so that nothing keeps
    // a dangling pointer to it.
    unbindEngineMarks(this);
    // The buffers are freed with the remaining members; the line table,
    // held by the reading base, goes last and never reads the borrowed
    // characters.
}

CEngineDiff &engineDiff(CEditEngine &engine)
{
    return engine;
}

const CEngineDiff &engineDiff(const CEditEngine &engine)
{
    return engine;
}

bool CEngineIO::holdsOpenFile() const
{
    const SEngineLoadState &load = loadState(static_cast<const CEditEngine &>(*this));
    return load.fileHandle && load.fileHandle->isOpen();
}

EngineChangeSignal &engineChangeSignal(CEditEngine &engine)
{
    return engine.changeSignal();
}

EngineTextChangedSignal &engineTextChangedSignal(CEditEngine &engine)
{
    return engine.textChangedSignal();
}

IEngineAttachment *findEngineAttachment(const CEditEngine &engine, const std::type_info &type)
{
    for (const auto &a : engine.m_attachments) {
        const IEngineAttachment &each = *a;
        if (typeid(each) == type)
            return a.get();
    }
    return nullptr;
}

IEngineAttachment &addEngineAttachment(CEditEngine &engine, std::unique_ptr<IEngineAttachment> attachment)
{
    engine.m_attachments.push_back(std::move(attachment));
    return *engine.m_attachments.back();
}

SEngineLoadState &CEngineLoadAccess::of(CEditEngine &engine)
{
    return engine.m_load;
}

const SEngineLoadState &CEngineLoadAccess::of(const CEditEngine &engine)
{
    return engine.m_load;
}

CEngineIO &engineIO(CEditEngine &engine)
{
    return engine;
}

const CEngineIO &engineIO(const CEditEngine &engine)
{
    return engine;
}

bool CEngineState::isEditable() const
{
    // The state is only ever made as part of an engine.
    const auto &engine = static_cast<const CEditEngine &>(*this);
    if (engine.m_load.delayedReadBusy.load())
        return false;
    if (m_readOnly && appServices().globalBool(QStringLiteral("noEditReadOnlyFile"), false))
        return false;
    return true;
}

// ---- the change event ----

CEngineEdit::CChangeScope::CChangeScope(CEngineEdit &engine, ETextChangeReason reason) : m_engine(engine)
{
    auto &e = static_cast<CEditEngine &>(m_engine);
    // A save in the background reads the lines until a change comes: the
    // change waits for a copy of them, not for the writing.
    if (e.m_changeDepth == 0) {
        e.m_changeStartingSignal();
        e.waitForBackgroundCopy();
    }
    if (e.m_changeDepth++ == 0 && !e.m_pending.any)
        e.m_pending.reason = reason;
}

CEngineEdit::CChangeScope::~CChangeScope()
{
    auto &e = static_cast<CEditEngine &>(m_engine);
    if (--e.m_changeDepth == 0)
        e.flushChange();
}

quint64 CEditEngine::nextLineChangeSerial()
{
    // Engines live on the reading and saving threads too.
    static std::atomic<quint64> serial{0};
    return serial.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool CEditEngine::lineKeptSince(quint64 serial, int &line) const
{
    if (serial == m_lineChangeSerial)
        return true;
    const SLastLineChange &c = m_lastLineChange;
    if (serial == 0 || serial != c.before || m_lineChangeSerial != c.after || m_pending.any)
        return false;
    if (line < c.first)
        return true;
    if (line < c.oldEnd)
        return false;
    line += c.newEnd - c.oldEnd;
    return true;
}

void CEditEngine::recordLineChange(int first, int removed, int inserted)
{
    const quint64 before = m_lineChangeSerial;
    m_lineChangeSerial = nextLineChangeSerial();
    // A change outside the raw primitives is not followed by the table blocks.
    if (m_rawDepth == 0)
        m_csvBlocksValid = false;
    SPendingChange &p = m_pending;
    if (!p.any) {
        p.serialBefore = before;
        p.any = true;
        p.first = first;
        p.oldEnd = first + removed;
        p.newEnd = first + inserted;
        if (m_changeDepth == 0)
            p.reason = ETextChangeReason::Edit;
    } else {
        // The change so far replaced old [first, oldEnd) by [first, newEnd)
        // of the lines as they are now; this one replaces [first, first +
        // removed) of those. Their union, mapped back to the old lines.
        const int end = std::max(p.newEnd, first + removed);
        p.oldEnd = end - (p.newEnd - p.oldEnd);
        p.newEnd = end + inserted - removed;
        p.first = std::min(p.first, first);
    }
    if (m_changeDepth == 0)
        flushChange();
}

CEngineEdit::CBatchScope::CBatchScope(CEngineEdit &engine) : m_engine(engine)
{
    ++static_cast<CEditEngine &>(m_engine).m_batchDepth;
}

CEngineEdit::CBatchScope::~CBatchScope()
{
    --static_cast<CEditEngine &>(m_engine).m_batchDepth;
}

void CEditEngine::tellLineChange(const STextPos &start, int removed, int inserted)
{
    if (m_batchDepth > 0)
        m_pending.batch = true;
    else
        m_textChangedSignal(start, removed, inserted);
}

void CEngineEdit::noteChangedRange(const STextPos &from, const STextPos &to)
{
    auto &pending = static_cast<CEditEngine &>(*this).m_pending;
    if (pending.ranges++ == 0) {
        pending.from = from;
        pending.to = to;
    }
}

bool CEngineEdit::changeOpen() const
{
    return static_cast<const CEditEngine &>(*this).m_changeDepth > 0;
}

bool CEngineEdit::changeUntold() const
{
    return static_cast<const CEditEngine &>(*this).m_pending.any;
}

void CEditEngine::flushChange()
{
    SPendingChange p = m_pending;
    m_pending = SPendingChange();
    if (!p.any)
        return;
    m_lastLineChange = {p.serialBefore, m_lineChangeSerial, p.first, p.oldEnd, p.newEnd};
    STextChange c;
    c.firstLine = p.first;
    c.linesRemoved = p.oldEnd - p.first;
    c.linesInserted = p.newEnd - p.first;
    c.reason = p.reason;
    c.batch = p.batch;
    if (p.ranges == 1) {
        c.from = p.from;
        c.to = p.to;
    } else {
        // Whole lines: from the start of the first changed line to the end
        // of the last one (the start of the first line after them).
        const STextPos end = endPosition();
        c.from = std::min(STextPos(std::max(1, p.first), 0), end);
        c.to = p.newEnd > lineCount() ? end : STextPos(p.newEnd, 0);
        if (c.to < c.from)
            c.to = c.from;
    }
    ++m_changeSerial;
    m_changeSignal(c);
}

// ---- whole-text changes ----

bool CEngineEdit::clearText()
{
    return static_cast<CEditEngine &>(*this).doClearText();
}

bool CEditEngine::doClearText()
{
    CChangeScope scope(*this, ETextChangeReason::Load);
    m_load.fileHandle.reset();
    modified = false;
    if (lineCount() > 0)
        recordLineChange(1, lineCount(), 0);
    lineMgr->reset(CLineMgrImpl::GrowStep);
    ++m_changeCount;
    // The line indexes refer to lines that no longer exist.
    m_directiveLines.clear();
    m_bracketPairs.clear();
    imageEntries.clear();
    m_csvBlocks.clear();
    m_csvBlocksValid = false;
    return true;
}

void CEngineEdit::setTypeSettings(CTypeSettings *ts, bool owned)
{
    if (m_typeSettingsOwned && m_typeSettings && m_typeSettings != ts)
        appServices().destroyTypeSettings(m_typeSettings);
    m_typeSettings = ts;
    m_typeSettingsOwned = owned && ts != nullptr;
    invalidateHeadingLevels();
}

// ---- layer 1 ----

bool CEngineEdit::appendString(const QString &text, bool unmarked)
{
    const int before = lineCount();
    if (!lineMgr->appendText(text, unmarked))
        return false;
    static_cast<CEditEngine &>(*this).afterAppend(before);
    return true;
}

bool CEngineEdit::appendMultiline(const QString &text, bool unmarked)
{
    if (text.isEmpty())
        return false;
    qsizetype start = 0;
    const qsizetype n = text.size();
    bool ok = true;
    for (qsizetype i; (i = text.indexOf(QLatin1Char('\n'), start)) >= 0; start = i + 1)
        ok = appendString(text.mid(start, i + 1 - start), unmarked) && ok;
    if (start < n)
        ok = appendString(text.mid(start), unmarked) && ok;
    return ok;
}

bool CEngineEdit::appendText(const QChar *text, int length)
{
    if (!text || length <= 0)
        return true;
    CChangeScope scope(*this, ETextChangeReason::Edit);
    return appendMultiline(QString(text, length), false);
}

bool CEditEngine::appendChars(const QChar *chars, int length)
{
    const int before = lineCount();
    if (!lineMgr->appendChars(chars, length))
        return false;
    afterAppend(before);
    return true;
}

void CEditEngine::appendBorrowedLines(const QChar *chars, const std::vector<qint32> &lengths)
{
    // Lines put after a last line that ends with a line end are taken in a
    // run: one change for the run, the directive index kept in order. Any
    // other (the first line of an empty text, one that joins a last line
    // without a line end) goes through appendChars().
    int runFirst = 0, runLength = 0;
    auto endRun = [&] {
        if (runLength > 0)
            recordLineChange(runFirst, 0, runLength);
        runLength = 0;
    };
    for (const qint32 length : lengths) {
        const QChar *t = chars;
        chars += length;
        if (length <= 0)
            continue;
        if (!lineMgr->endsWithNewline || lineCount() == 0) {
            endRun();
            appendChars(t, int(length));
            continue;
        }
        growLineTable(*lineMgr);
        if (!lineMgr->appendChars(t, int(length)))
            break;
        if (runLength++ == 0)
            runFirst = lineCount();
        if (isConditionalDirective(t, int(length)))
            m_directiveLines.push_back(SDirectiveEntry{lineCount(), 0});
    }
    endRun();
}

void CEditEngine::afterAppend(int before)
{
    if (lineCount() > before) {
        noteLineInserted(lineCount());
        recordLineChange(lineCount(), 0, 1);
    } else {
        noteLineReplaced(lineCount());
        recordLineChange(lineCount(), 1, 1);
    }
}

bool CEditEngine::insertLine(int index, const QString &text)
{
    const int before = lineCount();
    if (!lineMgr->insertLine(index, text))
        return false;
    afterLineInsert(before, index);
    return true;
}

bool CEditEngine::insertLineCopy(int index, const QChar *chars, int length)
{
    const int before = lineCount();
    if (!lineMgr->insertLineCopy(index, chars, length))
        return false;
    afterLineInsert(before, index);
    return true;
}

bool CEditEngine::insertChars(int index, const QChar *chars, int length)
{
    const int before = lineCount();
    if (!lineMgr->insertChars(index, chars, length))
        return false;
    afterLineInsert(before, index);
    return true;
}

void CEditEngine::afterLineInsert(int before, int index)
{
    lineLevelChanged();
    if (lineCount() > before) {
        const int line = std::min(index + 1, lineCount());
        noteLineInserted(line);
        recordLineChange(line, 0, 1);
    } else {
        noteLineReplaced(lineCount());
        recordLineChange(lineCount(), 1, 1);
    }
}

bool CEditEngine::setLineText(int line, const QString &text, QString &old)
{
    return setLineText(line, text, &old);
}

bool CEditEngine::setLineText(int line, const QString &text, QString *old)
{
    if (!lineMgr->setLineText(line, text, old))
        return false;
    lineReplaced(line);
    return true;
}

bool CEditEngine::setLineInternal(int line, const QString &text)
{
    return setLineText(line, text, nullptr);
}

void CEditEngine::lineReplaced(int line)
{
    lineLevelChanged();
    noteLineReplaced(line);
    recordLineChange(line, 1, 1);
}

bool CEditEngine::replaceLineEnd(int line, int offset, const QChar *chars, int count)
{
    if (!lineMgr->replaceLineEnd(line, offset, chars, count))
        return false;
    lineReplaced(line);
    return true;
}

bool CEditEngine::removeLine(int line, QString &removed)
{
    if (!lineMgr->removeLine(line, removed))
        return false;
    lineLevelChanged();
    noteLineRemoved(line);
    recordLineChange(line, 1, 0);
    return true;
}

bool CEditEngine::insertLineRun(int line, const QChar *chars, qsizetype size, bool unmarked)
{
    const quint32 flags = LineFlags::Default | (unmarked ? 0 : LineFlags::ChangeMarks);
    const int before = lineCount();
    if (line < 1 || !lineMgr->insertBorrowedText(line - 1, chars, size, flags))
        return false;
    const int count = lineCount() - before;
    m_changeCount += count;
    m_bracketPairs.clear();
    // Directive lines: later ones move down past the run, whose own
    // directives join them.
    const auto at =
        std::lower_bound(m_directiveLines.begin(), m_directiveLines.end(), line, [](const SDirectiveEntry &e, int l) {
            return e.line < l;
        });
    for (auto it = at; it != m_directiveLines.end(); ++it)
        it->line += count;
    std::vector<SDirectiveEntry> fresh;
    lineMgr->forLineTexts(line, line + count, [&, l = line](const QChar *t, int len) mutable {
        if (isConditionalDirective(t, len))
            fresh.push_back(SDirectiveEntry{l, 0});
        ++l;
    });
    m_directiveLines.insert(at, fresh.begin(), fresh.end());
    recordLineChange(line, 0, count);
    return true;
}

bool CEditEngine::removeLineRun(int first, int count)
{
    if (!lineMgr->removeRun(first, count))
        return false;
    m_changeCount += count;
    m_bracketPairs.clear();
    auto lower = [](const SDirectiveEntry &e, int l) { return e.line < l; };
    const auto from = std::lower_bound(m_directiveLines.begin(), m_directiveLines.end(), first, lower);
    const auto to = std::lower_bound(from, m_directiveLines.end(), first + count, lower);
    for (auto it = m_directiveLines.erase(from, to); it != m_directiveLines.end(); ++it)
        it->line -= count;
    recordLineChange(first, count, 0);
    return true;
}

const QChar *CEditEngine::keepLineText(const QString &text)
{
    // The same text put in again (an insert undone and redone, a paste
    // repeated) borrows the copy kept for it the first time.
    std::vector<QString> &kept = m_load.chunkBuffers;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        if (it->size() == text.size() && *it == text)
            return it->constData();
    // The string itself where it owns its characters (they stay as they
    // are while it is shared), else a copy of them.
    kept.push_back(text.data_ptr().isMutable() ? text : QString(text.constData(), text.size()));
    return kept.back().constData();
}

void CEditEngine::putPieces(int line, const QChar *at, qsizetype units, int count, const QString &text, bool append,
                            bool unmarked)
{
    if (count >= kLineRunLines) {
        const QChar *kept = keepLineText(text) + (at - text.constData());
        if (insertLineRun(line, kept, units, unmarked))
            return;
    }
    reserveLines(count);
    const QChar *const end = at + units;
    for (; at < end; ++line) {
        const qsizetype len = lineLengthAt(at, end);
        if (append)
            appendMultiline(QString(at, len), unmarked);
        else
            insertLineCopy(line - 1, at, int(len));
        at += len;
    }
}

void CEditEngine::dropLines(int first, int count)
{
    if (count >= kLineRunLines && removeLineRun(first, count))
        return;
    QString dummy;
    for (int l = first + count - 1; l >= first; --l)
        removeLine(l, dummy);
}

bool CEditEngine::appendFilledLines(const std::function<void(CLineMgrImpl &)> &fill,
                                    const std::vector<qint32> &directives)
{
    const int before = lineCount();
    if (!lineMgr->endsWithNewline)
        return false;
    CLineMgrImpl run(1);
    fill(run);
    const int count = run.lineCount();
    if (count < 1 || !lineMgr->appendAll(run))
        return false;
    for (const qint32 d : directives)
        m_directiveLines.push_back(SDirectiveEntry{before + 1 + d, 0});
    recordLineChange(before + 1, 0, count);
    return true;
}

bool CEditEngine::appendAllLines(CLineMgrImpl &other, const std::vector<qint32> *directives)
{
    if (other.nLines == 0)
        return false;
    CChangeScope scope(*this, ETextChangeReason::Merge);
    int before = lineCount();
    const bool joined = !endsWithNewline() && before > 0;
    bool ok;
    {
        QMutexLocker guard(&m_load.lock);
        if (joined) {
            // The last line has no newline yet: the first merged line
            // continues it, so that no inner line is left without one.
            QString first, old;
            other.removeLine(1, first);
            lineMgr->setLineText(before, lineMgr->lineString(before) + first, old);
        }
        ok = other.nLines == 0 || lineMgr->appendAll(other);
    }
    if (!ok)
        return false;
    lineLevelChanged();
    if (joined)
        recordLineChange(before, 1, lineCount() - before + 1);
    else
        recordLineChange(before + 1, 0, lineCount() - before);
    if (before > 0)
        noteLineReplaced(before);
    if (directives && !joined) {
        for (const qint32 d : *directives)
            m_directiveLines.push_back(SDirectiveEntry{before + 1 + d, 0});
        return true;
    }
    for (int l = before + 1; l <= lineCount(); ++l) {
        int len = 0;
        const QChar *t = getLineText(l, len);
        if (isConditionalDirective(t, len))
            m_directiveLines.push_back(SDirectiveEntry{l, 0});
    }
    return true;
}

void CEditEngine::permuteLines(int first, int end, const std::vector<int> &permutation, bool inverse)
{
    if (lineMgr->permuteLines(first, end, permutation, inverse))
        linesPermuted(first, end, permutation, inverse);
}

void CEditEngine::linesPermuted(int first, int end, const std::vector<int> &permutation, bool inverse)
{
    lineLevelChanged();
    if (end <= first)
        return;
    recordLineChange(first, end - first, end - first);
    // A line is a directive wherever it moved: the range's entries move with
    // their lines (no text is read again).
    auto lo =
        std::lower_bound(m_directiveLines.begin(), m_directiveLines.end(), first, [](const SDirectiveEntry &e, int l) {
            return e.line < l;
        });
    auto hi =
        std::lower_bound(lo, m_directiveLines.end(), end, [](const SDirectiveEntry &e, int l) { return e.line < l; });
    if (lo == hi)
        return;
    const size_t n = size_t(end - first);
    std::vector<bool> wasDirective(n, false), isDirective(n, false);
    for (auto it = lo; it != hi; ++it)
        wasDirective[size_t(it->line - first)] = true;
    for (size_t i = 0; i < n; ++i) {
        const size_t moved = size_t(permutation[i] - first);
        if (!inverse)
            isDirective[i] = wasDirective[moved];
        else
            isDirective[moved] = wasDirective[i];
    }
    std::vector<SDirectiveEntry> fresh;
    for (size_t i = 0; i < n; ++i)
        if (isDirective[i])
            fresh.push_back(SDirectiveEntry{first + int(i), 0});
    const auto at = m_directiveLines.erase(lo, hi);
    m_directiveLines.insert(at, fresh.begin(), fresh.end());
}

// Makes room for count more lines at once, so that a large insertion does
// not grow the table 341 records at a time.
void CEditEngine::reserveLines(int count)
{
    if (count > CLineMgrImpl::GrowStep && count > lineMgr->gapSize)
        lineMgr->grow(count - lineMgr->gapSize);
}

// ---- directive index ----

void CEditEngine::noteLineInserted(int line)
{
    auto it =
        std::lower_bound(m_directiveLines.begin(), m_directiveLines.end(), line, [](const SDirectiveEntry &e, int l) {
            return e.line < l;
        });
    for (auto j = it; j != m_directiveLines.end(); ++j)
        ++j->line;
    int len = 0;
    const QChar *t = getLineText(line, len);
    if (isConditionalDirective(t, len))
        m_directiveLines.insert(it, SDirectiveEntry{line, 0});
}

void CEditEngine::noteLineReplaced(int line)
{
    int len = 0;
    const QChar *t = getLineText(line, len);
    noteLineReplaced(line, t, len);
}

void CEditEngine::noteLineReplaced(int line, const QChar *t, int len)
{
    noteLineReplaced(line, isConditionalDirective(t, len));
}

bool CEditEngine::noteLineReplaced(int line, bool is)
{
    auto it =
        std::lower_bound(m_directiveLines.begin(), m_directiveLines.end(), line, [](const SDirectiveEntry &e, int l) {
            return e.line < l;
        });
    const bool has = it != m_directiveLines.end() && it->line == line;
    if (is && !has)
        m_directiveLines.insert(it, SDirectiveEntry{line, 0});
    else if (!is && has)
        m_directiveLines.erase(it);
    return has;
}

void CEditEngine::noteLineRemoved(int line)
{
    auto it =
        std::lower_bound(m_directiveLines.begin(), m_directiveLines.end(), line, [](const SDirectiveEntry &e, int l) {
            return e.line < l;
        });
    if (it != m_directiveLines.end() && it->line == line)
        it = m_directiveLines.erase(it);
    for (; it != m_directiveLines.end(); ++it)
        --it->line;
}

// ---- layer 2 ----

// A position between the CR and the LF of a CR LF line end moves to before
// the CR: nothing may be put between the two or split them by a join.
void CEditEngine::normalizeStart(STextPos &pos) const
{
    int len = 0;
    const QChar *t = getLineText(pos.line, len);
    if (t && pos.offset > 0 && pos.offset < len && t[pos.offset - 1] == QLatin1Char('\r')
        && t[pos.offset] == QLatin1Char('\n'))
        --pos.offset;
}

// The end of a range that reaches the end of a line with a newline is the
// start of the next line, so that the deletion joins the lines instead of
// leaving a line without newline; a range end past the text is the end
// position.
void CEditEngine::normalizeEnd(STextPos &pos) const
{
    const STextPos endPos = endPosition();
    if (pos >= endPos) {
        pos = endPos;
        return;
    }
    int len = 0;
    const QChar *t = getLineText(pos.line, len);
    if (t && len > 0 && pos.offset >= len && isNl(t[len - 1]))
        pos = STextPos(pos.line + 1, 0);
}

// Whether a line breaks the canonical split of the text into lines: a line
// end inside it, a newline run other than CR LF, LF or CR, or a lone CR at
// its end with the next line starting with LF (one CR LF on two lines).
bool CEditEngine::lineBreaksSplit(int line, bool scanContent) const
{
    int len = 0;
    const QChar *t = getLineText(line, len);
    if (!t)
        return false;
    const int content = lengthWithoutLineEnd(t, len);
    if (scanContent && content > 0) {
        // Where the first line end in the content ends, or the content's end.
        const qsizetype k = lineLengthAt(t, t + content);
        if (isNl(t[k - 1]))
            return true;
    }
    const int nl = len - content;
    if (nl > 2 || (nl == 2 && !(t[content] == QLatin1Char('\r') && t[content + 1] == QLatin1Char('\n'))))
        return true;
    if (nl == 1 && t[len - 1] == QLatin1Char('\r') && line < lineCount()) {
        int nlen = 0;
        const QChar *nt = getLineText(line + 1, nlen);
        if (nt && nlen > 0 && nt[0] == QLatin1Char('\n'))
            return true;
    }
    return false;
}

// Brings lines first-1 … last+1 into the canonical split (the lines one gets
// by cutting the text after every CR LF, LF and lone CR), so that the line
// structure is a function of the text alone and undo, which replays text,
// rebuilds exactly the lines it had. The positions, given in the lines as
// they were, are mapped onto the new lines. True when a line changed.
bool CEditEngine::canonicalizeLines(int first, int last, std::initializer_list<STextPos *> positions, bool contentKnown)
{
    const int n = lineCount();
    if (n == 0)
        return false;
    int a = std::max(1, std::min(first, last) - 1);
    int b = std::min(n, std::max(first, last) + 1);
    if (a > b)
        return false;
    bool any = false;
    for (int l = a; l <= b && !any; ++l)
        any = lineBreaksSplit(l, !contentKnown);
    if (!any)
        return false;
    while (b < n && lineBreaksSplit(b))
        ++b;
    while (a > 1 && lineBreaksSplit(a - 1))
        --a;

    QString all;
    std::vector<int> starts;
    for (int l = a; l <= b; ++l) {
        starts.push_back(int(all.size()));
        all += lineString(l);
    }
    const int oldCount = b - a + 1;
    struct SMapped {
        STextPos *pos;
        int offset;  // in the region, or -1 for a position below it
    };
    std::vector<SMapped> mapped;
    for (STextPos *p : positions) {
        if (!p)
            continue;
        if (p->line >= a && p->line <= b)
            mapped.push_back({p, starts[size_t(p->line - a)] + p->offset});
        else if (p->line > b)
            mapped.push_back({p, -1});
    }

    const std::vector<QString> pieces = splitAfterLineEnds(all);
    const int newCount = int(pieces.size());
    // Only the lines that differ are rewritten; the others keep their records.
    int same = 0;
    while (same < oldCount && same < newCount && lineString(a + same) == pieces[size_t(same)])
        ++same;
    int sameEnd = 0;
    while (sameEnd < oldCount - same && sameEnd < newCount - same
           && lineString(b - sameEnd) == pieces[size_t(newCount - 1 - sameEnd)])
        ++sameEnd;
    const int oldMid = oldCount - same - sameEnd;
    const int newMid = newCount - same - sameEnd;
    const int midStart = a + same;
    QString dummy;
    for (int l = midStart + oldMid - 1; l >= midStart + newMid; --l)
        removeLine(l, dummy);
    for (int i = 0; i < std::min(oldMid, newMid); ++i)
        setLineInternal(midStart + i, pieces[size_t(same + i)]);
    for (int i = oldMid; i < newMid; ++i)
        insertLine(midStart + i - 1, pieces[size_t(same + i)]);

    for (const SMapped &m : mapped) {
        if (m.offset < 0) {
            m.pos->line += newCount - oldCount;
            continue;
        }
        int off = m.offset;
        int k = 0;
        while (k < newCount - 1 && off >= pieces[size_t(k)].size()) {
            off -= int(pieces[size_t(k)].size());
            ++k;
        }
        if (k < newCount && off >= pieces[size_t(k)].size() && isNl(pieces[size_t(k)].back())) {
            *m.pos = STextPos(a + k + 1, off - int(pieces[size_t(k)].size()));
        } else {
            *m.pos = STextPos(a + k, off);
        }
    }
    return true;
}

bool CEditEngine::insertRaw(STextPos &pos, const QString &text, bool unmarked, STextPos *startAfter)
{
    CChangeScope scope(*this, ETextChangeReason::Edit);
    const STextPos start = pos;
    // Text put into a line's content before its line end: the content on
    // either side of it holds no line end, nor does that of the lines cut
    // from the text, so only the ends of the lines can break the split (a
    // line of a million units split by Enter is not read again). Without a
    // line end in the text, every line's content stays free of line ends.
    int len = 0;
    const QChar *t = getLineText(pos.line, len);
    const bool inContent = t && pos.offset <= lengthWithoutLineEnd(t, len);
    const int firstEnd = nextLineEnd(text, 0);
    const bool within = firstEnd < 0 && inContent;
    if (!insertNaive(pos, text, unmarked, firstEnd))
        return false;
    STextPos s = start;
    if (pos.line - start.line > kLineRunLines) {
        // The lines between the first and the last are whole lines of the
        // text, cut after each line end: only the two ends can meet a CR or
        // an LF of the lines around. The end first, so that the start stays.
        canonicalizeLines(pos.line, pos.line, {&pos}, inContent);
        canonicalizeLines(start.line, start.line, {&s, &pos}, inContent);
    } else if (!keepsSplit(text, start, within, firstEnd)) {
        canonicalizeLines(start.line, pos.line, {&s, &pos}, inContent);
    }
    // A position after a newline is the start of the next line.
    normalizeEnd(s);
    normalizeEnd(pos);
    if (startAfter)
        *startAfter = s;
    return true;
}

// The insertion itself; the result may hold a CR and an LF that belong
// together on two lines, or a line end inside a line, until the caller
// brings the lines into their canonical split.
bool CEditEngine::insertNaive(STextPos &pos, const QString &text, bool unmarked, int firstEnd)
{
    if (text.isEmpty() || pos.offset < 0 || pos.line < 1)
        return false;
    // The text cut after each line end: its whole lines (how many, the
    // length of the first, their units), then the rest without a line end.
    int count = 0;
    qsizetype firstLength = 0, wholeUnits = 0;
    QString lastPart;
    auto cut = [&] {
        const QChar *const begin = text.constData(), *const end = begin + text.size();
        const QChar *p = begin;
        while (p < end) {
            const qsizetype len = lineLengthAt(p, end);
            if (!isNl(p[len - 1]))
                break;
            if (count++ == 0)
                firstLength = len;
            p += len;
        }
        wholeUnits = p - begin;
        lastPart = text.mid(wholeUnits);
    };
    const QChar *chars = text.constData();
    const STextPos endPos = endPosition();
    if (pos >= endPos) {
        cut();
        if (count > 0 && lineCount() > 0 && !endsWithNewline()) {
            // The first line continues the last one.
            appendMultiline(QString(chars, firstLength), unmarked);
            chars += firstLength;
            wholeUnits -= firstLength;
            --count;
        }
        putPieces(lineCount() + 1, chars, wholeUnits, count, text, true, unmarked);
        if (!lastPart.isEmpty())
            appendMultiline(lastPart, unmarked);
        pos = endPosition();
        return true;
    }
    int len = 0;
    const QChar *t = getLineText(pos.line, len);
    if (!t)
        return false;
    const bool lastWithoutNewline = pos.line == lineCount() && !endsWithNewline();
    if (!(pos.offset < len || (lastWithoutNewline && pos.offset == len)))
        return false;

    if (firstEnd < 0) {
        // Within the line: the line's own text takes the units where they go.
        if (!lineMgr->insertUnits(pos.line, pos.offset, text.constData(), int(text.size())))
            return false;
        lineReplaced(pos.line);
        pos.offset += int(text.size());
        return true;
    }
    cut();
    // Whether the last whole line ends with a lone CR.
    const bool endsWithCr = text[text.size() - lastPart.size() - 1] == QLatin1Char('\r');

    if (pos.offset > 0 && pos.offset < len - pos.offset
        && splitKeepingTail(pos, chars, int(firstLength), wholeUnits, count, lastPart, text))
        return true;
    if (pos.offset > 0) {
        // The line's start stays where it lies; its old end goes to the
        // last new line after the text's last part.
        const int tailLength = len - pos.offset;
        const bool tailIsLf = tailLength == 1 && t[pos.offset] == QLatin1Char('\n');
        QString rest;
        rest.reserve(lastPart.size() + tailLength);
        rest += lastPart;
        rest.append(t + pos.offset, tailLength);
        int line = pos.line;
        if (!replaceLineEnd(line, pos.offset, chars, int(firstLength)))
            return false;
        putPieces(line + 1, chars + firstLength, wholeUnits - firstLength, count - 1, text);
        line += count - 1;
        // `line` holds the last complete piece.
        if (rest.isEmpty()) {
            pos = STextPos(line + 1, 0);
        } else if (lastPart.isEmpty() && tailIsLf && endsWithCr) {
            // The CR just placed and the old LF form one line end.
            int plen = 0;
            const QChar *pt = getLineText(line, plen);
            const int endOffset = plen;  // before the LF, after the inserted CR
            setLineInternal(line, QString(pt, plen) + rest);
            pos = STextPos(line, endOffset);
        } else {
            insertLine(line, rest);
            pos = STextPos(line + 1, int(lastPart.size()));
        }
        return true;
    }

    // At the start of a line: the pieces go in as lines before it.
    putPieces(pos.line, chars, wholeUnits, count, text);
    const int oldLine = pos.line + count;
    if (!lastPart.isEmpty()) {
        int olen = 0;
        const QChar *ot = getLineText(oldLine, olen);
        setLineInternal(oldLine, lastPart + QString(ot, olen));
        pos = STextPos(oldLine, int(lastPart.size()));
    } else {
        pos = STextPos(oldLine, 0);
    }
    return true;
}

bool CEditEngine::splitKeepingTail(STextPos &pos, const QChar *chars, int firstLength, qsizetype wholeUnits, int count,
                                   const QString &lastPart, const QString &text)
{
    int len = 0;
    const QChar *t = getLineText(pos.line, len);
    if (!t || pos.offset <= 0 || pos.offset >= len)
        return false;
    // The first line: the start and the text's first line, in a text of its
    // own that takes the place of the line's; the old text comes out whole.
    SLineText old;
    {
        QString first;
        first.reserve(pos.offset + firstLength);
        first.append(t, pos.offset);
        first.append(chars, firstLength);
        old.setShared(first);
    }
    if (!lineMgr->exchangeText(pos.line, old))
        return false;
    // The rest of the old text, after the text's last part, is the last line.
    old.removeUnits(0, pos.offset);
    if (!lastPart.isEmpty())
        old.insertUnits(0, lastPart.constData(), int(lastPart.size()));
    lineReplaced(pos.line);
    putPieces(pos.line + 1, chars + firstLength, wholeUnits - firstLength, count - 1, text);
    const int line = pos.line + count - 1;  // the last whole line put in
    const int before = lineCount();
    if (!lineMgr->insertLineText(line, std::move(old)))
        return false;
    afterLineInsert(before, line);
    pos = STextPos(line + 1, int(lastPart.size()));
    return true;
}

bool CEditEngine::deleteRaw(const STextPos &fromIn, const STextPos &toIn, QString *removed, STextPos *fromAfter)
{
    CChangeScope scope(*this, ETextChangeReason::Edit);
    // Units taken from one line leave its content free of line ends: what
    // remains of its line end stays at its end.
    STextPos end = toIn;
    normalizeEnd(end);
    const bool withinLine = end.line == fromIn.line;
    // Units taken from the content of a line with a line end keep the
    // split as it was, unless all of it goes and an LF then starts the line
    // (after a line that may end with a lone CR).
    bool keepsSplit = false;
    if (withinLine) {
        int len = 0;
        const QChar *t = getLineText(fromIn.line, len);
        const int content = t ? lengthWithoutLineEnd(t, len) : 0;
        keepsSplit =
            t && content < len && end.offset <= content
            && !(fromIn.line > 1 && fromIn.offset == 0 && end.offset == content && t[content] == QLatin1Char('\n'));
    }
    if (!deleteNaive(fromIn, toIn, removed))
        return false;
    STextPos f = fromIn;
    if (!keepsSplit)
        canonicalizeLines(fromIn.line, fromIn.line, {&f}, withinLine);
    normalizeEnd(f);
    if (fromAfter)
        *fromAfter = f;
    return true;
}

bool CEditEngine::deleteNaive(const STextPos &fromIn, const STextPos &toIn, QString *removed)
{
    if (removed)
        removed->clear();
    if (fromIn >= toIn || fromIn.line < 1 || fromIn.offset < 0)
        return false;
    STextPos from = fromIn;
    STextPos end = toIn;
    normalizeEnd(end);
    if (from >= end)
        return false;
    int firstLen = 0;
    const QChar *first = getLineText(from.line, firstLen);
    if (!first || from.offset >= firstLen)
        return false;

    if (from.line == end.line) {
        if (end.offset > firstLen)
            return false;
        if (removed)
            *removed = QString(first + from.offset, end.offset - from.offset);
        if (end.offset - from.offset == firstLen) {
            QString dummy;
            return removeLine(from.line, dummy);
        }
        if (!lineMgr->removeUnits(from.line, from.offset, end.offset - from.offset))
            return false;
        lineReplaced(from.line);
        return true;
    }

    QString removedText;
    getText(from, end, removedText, false, nullptr);
    QString kept;
    const bool endLine = (from.offset > 0 || end.offset > 0) && end.line <= lineCount();
    if (endLine) {
        int elen = 0;
        const QChar *et = getLineText(end.line, elen);
        if (end.offset < elen)
            kept = QString(et + end.offset, elen - end.offset);
    }
    // With what is kept of the last line the first keeps its start where it
    // lies; without, the start is all that is left of it.
    const QString before = kept.isEmpty() ? QString(first, from.offset) : QString();
    if (endLine) {
        QString dummy;
        removeLine(end.line, dummy);
    }
    dropLines(from.line + 1, std::min(end.line - 1, lineCount()) - from.line);
    bool ok;
    if (from.offset == 0 && kept.isEmpty()) {
        QString dummy;
        ok = removeLine(from.line, dummy);
    } else if (from.offset > 0 && !kept.isEmpty()) {
        ok = replaceLineEnd(from.line, from.offset, kept.constData(), int(kept.size()));
    } else {
        ok = setLineInternal(from.line, kept.isEmpty() ? before : kept);
    }
    if (removed)
        *removed = removedText;
    return ok;
}

bool CEditEngine::insertAndUpdate(STextPos &pos, const QString &text, bool unmarked, STextPos *startAfter)
{
    STextPos start;
    ++m_rawDepth;
    const bool ok = insertRaw(pos, text, unmarked, &start);
    --m_rawDepth;
    if (!ok)
        return false;
    afterRawInsert(start, pos);
    if (startAfter)
        *startAfter = start;
    return true;
}

bool CEditEngine::deleteAndUpdate(const STextPos &from, const STextPos &to, QString *removed, STextPos *fromAfter)
{
    STextPos f;
    ++m_rawDepth;
    const bool ok = deleteRaw(from, to, removed, &f);
    --m_rawDepth;
    if (!ok)
        return false;
    afterRawDelete(f, to);
    if (fromAfter)
        *fromAfter = f;
    return true;
}

bool CEditEngine::replaceRaw(const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd,
                             QString *removed, SavedMarkList *savedMarks, STextPos *startAfter)
{
    CChangeScope scope(*this, ETextChangeReason::Edit);
    if (replaceWithinLine(from, to, text, newEnd, removed, savedMarks)) {
        if (startAfter)
            *startAfter = from;
        return true;
    }
    STextPos at = from;  // where the new text goes, in the lines after the deletion
    if (from == to) {
        if (removed)
            removed->clear();
    } else {
        ++m_rawDepth;
        const bool ok = deleteRaw(from, to, removed, &at);
        --m_rawDepth;
        if (!ok)
            return false;
        adjustMarks(from, to, savedMarks, true, false, &at);
        afterRawDelete(at, to);
    }
    newEnd = at;
    STextPos start = at;
    if (!text.isEmpty()) {
        ++m_rawDepth;
        const bool ok = insertRaw(newEnd, text, false, &start);
        --m_rawDepth;
        if (!ok)
            return false;
        adjustMarks(at, newEnd, nullptr, false);
        afterRawInsert(start, newEnd);
    }
    afterRawReplace(start, newEnd);
    if (startAfter)
        *startAfter = start;
    return true;
}

bool CEditEngine::replaceRawWithWidths(const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd,
                                       QString *removed, SavedMarkList *savedMarks, STextPos *startAfter)
{
    return replaceRaw(from, to, text, newEnd, removed, savedMarks, startAfter);
}

// A replacement inside one line that neither takes nor puts in a line end:
// the line is rebuilt in one piece and keeps its end, so the split of the
// text into lines cannot change and the generic delete-then-insert with its
// split repair is not needed. False (nothing done) for any other change.
bool CEditEngine::replaceWithinLine(const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd,
                                    QString *removed, SavedMarkList *savedMarks)
{
    if (from.line != to.line || to.offset < from.offset || (from == to && text.isEmpty()))
        return false;
    int len = 0;
    const QChar *t = getLineText(from.line, len);
    if (!t || to.offset > lengthWithoutLineEnd(t, len))
        return false;
    const QChar *p = text.constData(), *e = p + text.size();
    for (; p < e; ++p)
        if (isNl(*p))
            return false;
    // A last line without a line end that would be left empty goes as a
    // whole: the generic path removes it.
    if (len - (to.offset - from.offset) + text.size() == 0)
        return false;
    const int cut = to.offset - from.offset;
    if (removed)
        *removed = QString(t + from.offset, cut);
    // In place: as many units as both have are written over, and for the
    // rest the side of the line before the change or after it moves,
    // whichever is shorter, so that typing over a long line (or at its end)
    // does not copy it. The line never runs empty: what is removed is less
    // than the line by the check above.
    const int put = int(text.size());
    const int same = std::min(put, cut);
    const bool ok =
        (same == 0 || lineMgr->overwriteUnits(from.line, from.offset, text.constData(), same))
        && (put == same || lineMgr->insertUnits(from.line, from.offset + same, text.constData() + same, put - same))
        && (cut == same || lineMgr->removeUnits(from.line, from.offset + same, cut - same));
    if (!ok)
        return false;
    ++m_rawDepth;  // the table blocks follow below
    lineReplaced(from.line);
    --m_rawDepth;
    newEnd = STextPos(from.line, from.offset + int(text.size()));
    // Only marks on this line can move: the line count stays. (A list of
    // saved marks handed in is rewritten by the deletion's adjustment.)
    const bool marksHere = (savedMarks && !savedMarks->empty()) || anyMarkOnLine(from.line);
    if (from != to) {
        if (marksHere)
            adjustMarks(from, to, savedMarks, true, false, &from);
        afterRawDelete(from, to);
    }
    if (!text.isEmpty()) {
        if (marksHere)
            adjustMarks(from, newEnd, nullptr, false);
        afterRawInsert(from, newEnd);
    }
    afterRawReplace(from, newEnd);
    return true;
}

void CEditEngine::afterRawInsert(const STextPos &from, const STextPos &to)
{
    updateCsvAfterEdit(from.line, from.line, to.line, false);
    updateImagesAfterEdit(from.line, from.line, to.line);
}

void CEditEngine::afterRawDelete(const STextPos &from, const STextPos &to)
{
    updateCsvAfterEdit(from.line, std::max(from.line, to.line), from.line, true);
    updateImagesAfterEdit(from.line, std::max(from.line, to.line), from.line);
}

void CEditEngine::afterRawReplace(const STextPos &, const STextPos &)
{
    // The CSV block of the first changed line is measured again here.
}

// ---- layer 3 ----

void CEditEngine::saveChangeMarksOf(int first, int last, CLineBits &v23, CLineBits &v24) const
{
    lineMgr->saveChangeMarks(first, std::min(last, lineCount()), v23, v24);
}

// ---- the change side (CEngineEdit) ----
// Only an engine is ever made as a CEngineEdit: the calls go to its work.

bool CEngineEdit::insertText(STextPos &pos, const QString &text, int kind, bool unmarked)
{
    return static_cast<CEditEngine &>(*this).doInsertText(pos, text, kind, unmarked);
}

bool CEngineEdit::deleteText(const STextPos &from, const STextPos &to, bool keepCursor)
{
    return static_cast<CEditEngine &>(*this).doDeleteText(from, to, keepCursor);
}

bool CEngineEdit::replaceText(const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd,
                              QString *removed, int kind)
{
    return static_cast<CEditEngine &>(*this).doReplaceText(from, to, text, newEnd, removed, kind);
}

bool CEngineEdit::canUndo() const
{
    return static_cast<const CEditEngine &>(*this).undoMgr->canUndo();
}

bool CEngineEdit::canRedo() const
{
    return static_cast<const CEditEngine &>(*this).undoMgr->canRedo();
}

bool CEngineEdit::undo(STextPos &cursor, STextPos &from, STextPos &to, const std::function<void()> &pause)
{
    return static_cast<CEditEngine &>(*this).doUndo(cursor, from, to, pause);
}

bool CEngineEdit::redo(STextPos &cursor, STextPos &from, STextPos &to, const std::function<void()> &pause)
{
    return static_cast<CEditEngine &>(*this).doRedo(cursor, from, to, pause);
}

void CEngineEdit::beginUndoGroup()
{
    static_cast<CEditEngine &>(*this).undoMgr->beginGroup();
}

void CEngineEdit::endUndoGroup()
{
    static_cast<CEditEngine &>(*this).undoMgr->endGroup();
}

bool CEditEngine::doInsertText(STextPos &pos, const QString &text, int kind, bool unmarked)
{
    if (text.isEmpty() || pos.line < 1 || pos.offset < 0)
        return false;
    {
        // Positions past the end append; positions inside a CR LF go before it.
        const STextPos endPos = endPosition();
        if (pos > endPos)
            pos = endPos;
        else
            normalizeStart(pos);
    }
    CChangeScope scope(*this, ETextChangeReason::Edit);
    const STextPos start = pos;
    const bool wasModified = modified;
    bool b23 = false, b24 = false;
    lineMgr->getChangeMarks(start.line, b23, b24);
    STextPos startAfter;
    if (!insertAndUpdate(pos, text, unmarked, &startAfter)) {
        pos = start;
        return false;
    }
    noteChangedRange(startAfter, pos);
    if (pos.line == start.line && startAfter == start)
        tellLineChange(start, 0, pos.offset - start.offset);
    adjustMarks(start, pos, nullptr, false);
    auto *item = new CUndoItemInsertText(start, pos, b23, b24, kind);
    item->fromAfter = startAfter;
    undoMgr->addItem(item, wasModified);
    modified = true;
    m_lastEditPos = pos;
    return true;
}

bool CEditEngine::doDeleteText(const STextPos &fromIn, const STextPos &toIn, bool keepCursor)
{
    if (fromIn >= toIn || fromIn.line < 1 || fromIn.offset < 0)
        return false;
    STextPos from = fromIn, to = toIn;
    normalizeStart(from);
    normalizeEnd(to);
    if (from >= to)
        return false;
    CChangeScope scope(*this, ETextChangeReason::Edit);
    const bool wasModified = modified;
    CLineBits v23, v24;
    saveChangeMarksOf(from.line, to.line, v23, v24);
    QString removed;
    STextPos fromAfter;
    if (!deleteAndUpdate(from, to, &removed, &fromAfter))
        return false;
    noteChangedRange(fromAfter, fromAfter);
    if (from.line == to.line && fromAfter == from)
        tellLineChange(from, to.offset - from.offset, 0);
    auto *item = new CUndoItemDeleteText(from, to, removed, std::move(v23), std::move(v24), keepCursor);
    item->fromAfter = fromAfter;
    adjustMarks(from, to, &item->removedMarks, true, false, &fromAfter);
    undoMgr->addItem(item, wasModified);
    modified = true;
    m_lastEditPos = fromAfter;
    return true;
}

bool CEditEngine::doReplaceText(const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd,
                                QString *removed, int kind)
{
    return replaceTextTold(from, to, text, newEnd, removed, kind, true);
}

bool CEngineEdit::replaceTextInBatch(const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd)
{
    return static_cast<CEditEngine &>(*this).doReplaceTextInBatch(from, to, text, newEnd);
}

bool CEditEngine::doReplaceTextInBatch(const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd)
{
    return replaceTextTold(from, to, text, newEnd, nullptr, 0, false);
}

bool CEditEngine::replaceTextTold(const STextPos &fromIn, const STextPos &toIn, const QString &text, STextPos &newEnd,
                                  QString *removed, int kind, bool lineSignal)
{
    if (fromIn > toIn || fromIn.line < 1 || fromIn.offset < 0)
        return false;
    STextPos from = fromIn, to = toIn;
    {
        const STextPos endPos = endPosition();
        if (from > endPos)
            from = endPos;
        normalizeStart(from);
        if (to != from)
            normalizeEnd(to);
        if (to < from)
            to = from;
    }
    if (from == to && text.isEmpty()) {
        newEnd = from;
        if (removed)
            removed->clear();
        return true;  // nothing to change
    }
    CChangeScope scope(*this, ETextChangeReason::Edit);
    const bool wasModified = modified;
    CLineBits v23, v24;
    saveChangeMarksOf(from.line, to.line, v23, v24);
    QString removedText;
    SavedMarkList savedMarks;
    STextPos startAfter;
    if (!replaceRawWithWidths(from, to, text, newEnd, &removedText, &savedMarks, &startAfter))
        return false;
    noteChangedRange(startAfter, newEnd);
    if (lineSignal && from.line == to.line && to.line == newEnd.line && startAfter == from)
        tellLineChange(from, to.offset - from.offset, newEnd.offset - from.offset);
    if (removed)
        *removed = removedText;
    auto *item =
        new CUndoItemReplaceText(from, to, newEnd, removedText, std::move(v23), std::move(v24), std::move(savedMarks));
    item->fromAfter = startAfter;
    if (kind == 1)
        item->flags |= UndoFlags::MergeLine;
    else if (kind == 2)
        item->flags |= UndoFlags::MergeRun;
    undoMgr->addItem(item, wasModified);
    modified = true;
    m_lastEditPos = newEnd;
    return true;
}

bool CEngineEdit::rewriteLines(const std::vector<SLineRewrite> &rewrites, const QString &texts)
{
    return static_cast<CEditEngine &>(*this).doRewriteLines(rewrites, texts);
}

bool CEditEngine::doRewriteLines(const std::vector<SLineRewrite> &rewrites, const QString &texts)
{
    // The whole new lines, one after another, for rewriteWholeLines().
    std::vector<SLineRewrite> whole;
    whole.reserve(rewrites.size());
    QString lines;
    for (const SLineRewrite &r : rewrites) {
        int len = 0;
        const QChar *t = getLineText(r.line, len);
        if (!t || r.from < 0 || r.to < r.from || r.to > len || r.textBegin < 0 || r.textLength < 0
            || qsizetype(r.textBegin) + r.textLength > texts.size())
            return false;
        const qsizetype begin = lines.size();
        lines.append(t, r.from);
        lines.append(texts.constData() + r.textBegin, r.textLength);
        lines.append(t + r.to, len - r.to);
        if (lines.size() > std::numeric_limits<int>::max())
            return false;
        whole.push_back(SLineRewrite{r.line, r.from, r.to, int(begin), int(lines.size() - begin)});
    }
    return rewriteWholeLines(whole, lines);
}

void CEngineEdit::reserveRewrites(size_t lines)
{
    // The side list may move: not while a save reads the lines.
    static_cast<CEditEngine &>(*this).waitForBackgroundCopy();
    static_cast<CEditEngine &>(*this).lineTable().reserveSideTexts(lines);
}

bool CEngineEdit::rewriteWholeLines(const std::vector<SLineRewrite> &rewrites, QString &lines)
{
    return static_cast<CEditEngine &>(*this).doRewriteWholeLines(rewrites, lines);
}

bool CEditEngine::doRewriteWholeLines(const std::vector<SLineRewrite> &rewrites, QString &lines)
{
    // Checked first: a batch is done whole or not at all.
    size_t changed = 0;
    int prevLine = 0;
    for (const SLineRewrite &r : rewrites) {
        if (r.line <= prevLine || r.line > lineCount() || r.from < 0 || r.to < r.from || r.textBegin < 0
            || r.textLength <= 0 || qsizetype(r.textBegin) + r.textLength > lines.size())
            return false;
        prevLine = r.line;
        int len = 0;
        const QChar *t = getLineText(r.line, len);
        const int tail = len - r.to;
        const int newTo = r.textLength - tail;
        if (!t || r.to > lengthWithoutLineEnd(t, len) || newTo < r.from)
            return false;
        const QChar *p = lines.constData() + r.textBegin;
        if (std::memcmp(p, t, sizeof(QChar) * size_t(r.from)) != 0
            || std::memcmp(p + newTo, t + r.to, sizeof(QChar) * size_t(tail)) != 0)
            return false;
        for (int i = r.from; i < newTo; ++i)
            if (isNl(p[i]))
                return false;
        if (r.from != r.to || newTo != r.from)
            ++changed;
    }
    if (changed == 0)
        return true;

    // The lines borrow from the buffer while the edit is done; its undo
    // item holds it too, for the texts it gives back on a redo.
    auto item = std::make_unique<CUndoItemRewriteLines>(lines);
    for (const SLineRewrite &r : rewrites) {
        const SLineRecord &rec = lineMgr->lineRecordUnchecked(r.line);
        const int newTo = r.textLength - (lineMgr->lineLength(r.line) - r.to);
        if (r.from == r.to && newTo == r.from)
            continue;
        item->append(
            r.line, r.from, r.to, newTo, r.textBegin, r.textLength, rec.changedSinceLoad(), rec.changedSinceSave());
    }
    m_load.chunkBuffers.push_back(std::move(lines));
    lines = QString();

    CChangeScope scope(*this, ETextChangeReason::Edit);
    const bool wasModified = modified;
    const std::vector<int> markLines = linesWithMarks();
    const bool images = imagesShown();
    // A batch over many lines is one change: its listeners hear it once, by
    // the change event, not once per line through the single-line signal.
    const bool signal = item->count() == 1 && m_batchDepth == 0 && !m_textChangedSignal.empty();
    if (item->count() > 1)
        m_pending.batch = true;
    item->exchangeAll(false, headingRulesSerial(), [&](CUndoItemRewriteLines::SEntry &e) {
        exchangeRewrite(e, false, markLines, images);
        const STextPos from(e.line, e.from);
        noteChangedRange(from, STextPos(e.line, e.newTo));
        if (signal)
            m_textChangedSignal(from, e.to - e.from, e.newTo - e.from);
        m_lastEditPos = STextPos(e.line, e.newTo);
    });
    undoMgr->addItem(std::move(item), wasModified);
    modified = true;
    return true;
}

void CEditEngine::dropBorrowedBuffer(const QString &buffer)
{
    // The newest such buffer first: a dropped item is seldom an old one.
    std::vector<QString> &kept = m_load.chunkBuffers;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        if (it->constData() == buffer.constData() && !buffer.isEmpty()) {
            kept.erase(std::next(it).base());
            return;
        }
}

void CEditEngine::exchangeRewrites(CUndoItemRewriteLines &item, bool backwards,
                                   const CUndoItemRewriteLines::LineHook &hook)
{
    CChangeScope scope(*this, ETextChangeReason::Edit);
    const std::vector<int> markLines = linesWithMarks();
    const bool images = imagesShown();
    item.exchangeAll(backwards, headingRulesSerial(), [&](CUndoItemRewriteLines::SEntry &e) {
        exchangeRewrite(e, backwards, markLines, images, hook);
    });
}

void CEditEngine::exchangeRewrite(CUndoItemRewriteLines::SEntry &e, bool backwards, const std::vector<int> &markLines,
                                  bool images, const CUndoItemRewriteLines::LineHook &hook)
{
    // What replaceWithinLine() does after building the line, with the line
    // already built. The new text's characters stay where they lie when the
    // line takes them.
    const QChar *text = e.other.text;
    const int length = e.other.textLength();
    quint32 flagsBefore = 0;
    // Each text the item gives a line ended with a line end there (the
    // line's own, or its tail kept by the edit).
    SLineRecord *record = lineMgr->exchangeText(e.line, e.other, &flagsBefore, true);
    if (!record)
        return;
    // A heading level depends on the line's text alone: the one the text
    // had when it left the line holds again.
    e.headingOut = int((flagsBefore & LineFlags::HeadingLevelMask) >> LineFlags::HeadingLevelShift);
    record->setHeadingLevel(e.headingIn);
    if (hook)
        hook(e, *record, flagsBefore);
    ++m_rawDepth;
    lineLevelChanged();
    // Whether a text is a conditional directive is known from when it last
    // left the line; a new text (the edit's own exchange) is read, while it
    // is fresh from being written.
    const bool directive = e.directiveIn >= 0 ? e.directiveIn != 0 : isConditionalDirective(text, length);
    e.directiveOut = int(noteLineReplaced(e.line, directive));
    recordLineChange(e.line, 1, 1);
    --m_rawDepth;
    const STextPos from(e.line, e.from);
    const STextPos oldEnd(e.line, backwards ? e.newTo : e.to);
    const STextPos newEnd(e.line, backwards ? e.to : e.newTo);
    const bool marksHere = std::binary_search(markLines.begin(), markLines.end(), e.line);
    if (from != oldEnd) {
        if (marksHere)
            adjustMarks(from, oldEnd, nullptr, true, false, &from);
        updateCsvAfterEdit(e.line, e.line, e.line, true);
        if (images)
            updateImageLines(e.line, e.line, e.line);
    }
    if (from != newEnd) {
        if (marksHere)
            adjustMarks(from, newEnd, nullptr, false);
        updateCsvAfterEdit(e.line, e.line, e.line, false);
        if (images)
            updateImageLines(e.line, e.line, e.line);
    }
}

bool CEngineEdit::removeLines(const std::vector<int> &lines)
{
    return static_cast<CEditEngine &>(*this).doRemoveLines(lines);
}

bool CEditEngine::doRemoveLines(const std::vector<int> &lines)
{
    if (lines.empty())
        return true;
    const int n = lineCount();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] < 1 || lines[i] >= n || (i > 0 && lines[i] <= lines[i - 1]))
            return false;
        // A run of lines whose removal would bring a lone CR and an LF
        // together: the per-line deletion joins them into one line end.
        if (i > 0 && lines[i] == lines[i - 1] + 1)
            continue;
        size_t j = i;
        while (j + 1 < lines.size() && lines[j + 1] == lines[j] + 1)
            ++j;
        if (lines[i] > 1) {
            int pl = 0, nl = 0;
            const QChar *pt = getLineText(lines[i] - 1, pl);
            const QChar *nt = getLineText(lines[j] + 1, nl);
            if (pt && nt && pl > 0 && nl > 0 && pt[pl - 1] == QLatin1Char('\r') && nt[0] == QLatin1Char('\n'))
                return false;
        }
    }
    // The cell view's table blocks follow each deletion in turn.
    if (m_csvBlocksValid)
        return false;
    CChangeScope scope(*this, ETextChangeReason::Edit);
    const bool wasModified = modified;
    std::vector<SLineText> records;
    records.reserve(lines.size());
    SavedMarkList saved;
    takeLines(lines, records, saved);
    for (size_t j = 0; j < lines.size(); ++j) {
        const STextPos at(lines[j] - int(j), 0);
        noteChangedRange(at, at);
    }
    m_lastEditPos = STextPos(lines.back() - int(lines.size()) + 1, 0);
    undoMgr->addItem(new CUndoItemRemoveLines(lines, std::move(records), std::move(saved)), wasModified);
    modified = true;
    return true;
}

void CEditEngine::takeLines(const std::vector<int> &lines, std::vector<SLineText> &records, SavedMarkList &removedMarks)
{
    if (lines.empty())
        return;
    CChangeScope scope(*this, ETextChangeReason::Edit);
    if (!lineMgr->takeLines(lines, records))
        return;
    const int count = int(lines.size());
    const int span = lines.back() - lines.front() + 1;
    m_changeCount += count;
    m_bracketPairs.clear();
    // Directive lines: those taken go, later ones move up.
    std::vector<SDirectiveEntry> kept;
    kept.reserve(m_directiveLines.size());
    for (const SDirectiveEntry &d : m_directiveLines) {
        const auto it = std::lower_bound(lines.begin(), lines.end(), d.line);
        if (it != lines.end() && *it == d.line)
            continue;
        kept.push_back(SDirectiveEntry{d.line - int(it - lines.begin()), d.state});
    }
    m_directiveLines.swap(kept);
    recordLineChange(lines.front(), span, span - count);
    moveMarksForLines(lines, removedMarks, false);
    if (imagesShown())
        updateImageLines(lines.front(), lines.back(), lines.back() - count);
}

void CEditEngine::putLinesBack(const std::vector<int> &lines, std::vector<SLineText> &records,
                               const SavedMarkList &removedMarks)
{
    if (lines.empty())
        return;
    CChangeScope scope(*this, ETextChangeReason::Edit);
    if (!lineMgr->putLines(lines, records))
        return;
    const int count = int(lines.size());
    const int span = lines.back() - lines.front() + 1;
    m_changeCount += count;
    m_bracketPairs.clear();
    // Directive lines: later ones move down past the lines put back, which
    // join them where they are directives.
    std::vector<SDirectiveEntry> merged;
    merged.reserve(m_directiveLines.size());
    auto d = m_directiveLines.begin();
    for (size_t j = 0; j <= lines.size(); ++j) {
        const int limit = j < lines.size() ? lines[j] - int(j) : std::numeric_limits<int>::max();
        for (; d != m_directiveLines.end() && d->line < limit; ++d)
            merged.push_back(SDirectiveEntry{d->line + int(j), d->state});
        if (j < lines.size()) {
            int len = 0;
            const QChar *t = getLineText(lines[j], len);
            if (isConditionalDirective(t, len))
                merged.push_back(SDirectiveEntry{lines[j], 0});
        }
    }
    m_directiveLines.swap(merged);
    recordLineChange(lines.front(), span - count, span);
    SavedMarkList saved = removedMarks;
    moveMarksForLines(lines, saved, true);
    if (imagesShown())
        updateImageLines(lines.front(), lines.back() - count, lines.back());
}

// ---- undo ----

void CEngineEdit::markUnmodified()
{
    modified = false;
    static_cast<CEditEngine &>(*this).undoMgr->markSavePoint();
}

CUndoMgr *CEngineEdit::undoManager()
{
    return static_cast<CEditEngine &>(*this).undoMgr.get();
}

bool CEditEngine::doUndo(STextPos &cursor, STextPos &from, STextPos &to, const std::function<void()> &pause)
{
    if (!undoMgr->canUndo())
        return false;
    CChangeScope scope(*this, ETextChangeReason::Undo);
    m_stepPaused = false;
    modified = undoMgr->undo(cursor, from, to, pause);
    // After a pause the step's range reaches over lines told before it: the
    // rest is told by its whole lines.
    if (!m_stepPaused)
        noteChangedRange(std::min(from, to), std::max(from, to));
    m_lastEditPos = to;
    return true;
}

bool CEditEngine::doRedo(STextPos &cursor, STextPos &from, STextPos &to, const std::function<void()> &pause)
{
    if (!undoMgr->canRedo())
        return false;
    CChangeScope scope(*this, ETextChangeReason::Redo);
    m_stepPaused = false;
    modified = undoMgr->redo(cursor, from, to, pause);
    // After a pause the step's range reaches over lines told before it: the
    // rest is told by its whole lines.
    if (!m_stepPaused)
        noteChangedRange(std::min(from, to), std::max(from, to));
    m_lastEditPos = to;
    return true;
}

bool CEngineEdit::rollBackOperation(quint64 op)
{
    return static_cast<CEditEngine &>(*this).doRollBackOperation(op);
}

bool CEditEngine::doRollBackOperation(quint64 op)
{
    CChangeScope scope(*this, ETextChangeReason::Undo);
    STextPos cursor, from, to;
    if (!undoMgr->rollBackOperation(op, cursor, from, to))
        return false;
    if (undoMgr->rolledBackToSaved)
        modified = false;
    noteChangedRange(from, to);
    m_lastEditPos = from;
    return true;
}

bool CEditEngine::pauseInStep(const std::function<void()> &pause)
{
    // Inside a larger operation the change is that operation's to tell:
    // no pause there.
    if (m_changeDepth != 1)
        return true;
    const ETextChangeReason reason = m_pending.reason;
    flushChange();
    m_pending.reason = reason;
    m_stepPaused = true;
    const quint64 serial = m_changeSerial;
    const int lineChanges = m_changeCount;
    pause();
    return m_changeSerial == serial && m_changeCount == lineChanges;
}

bool CEngineEdit::getUndoRange(STextPos &from, STextPos &to) const
{
    const CUndoMgr &undo = *static_cast<const CEditEngine &>(*this).undoMgr;
    return undo.canUndo() && undo.undoRange(from, to);
}

bool CEngineEdit::getRedoRange(STextPos &from, STextPos &to) const
{
    const CUndoMgr &undo = *static_cast<const CEditEngine &>(*this).undoMgr;
    return undo.canRedo() && undo.redoRange(from, to);
}

// ---- the narrow sides for code without the whole class ----

template <class Side> Side *engineSide(CEditEngine *engine)
{
    return engine;
}

template <class Side> const Side *engineSide(const CEditEngine *engine)
{
    return engine;
}

#define ZN_ENGINE_SIDE(Side)                                                                                           \
    template Side *engineSide<Side>(CEditEngine *);                                                                    \
    template const Side *engineSide<Side>(const CEditEngine *);
ZN_ENGINE_SIDE(CEngineLines)
ZN_ENGINE_SIDE(CEngineText)
ZN_ENGINE_SIDE(CEngineEdit)
ZN_ENGINE_SIDE(CEngineCsv)
#undef ZN_ENGINE_SIDE

CEngineOwner::CEngineOwner() : m_engine(new CEditEngine()) {}

CEngineOwner::CEngineOwner(CTypeSettings *ts) : m_engine(new CEditEngine(ts)) {}

CEngineOwner::CEngineOwner(const QChar *text, int length, CTypeSettings *ts)
    : m_engine(new CEditEngine(text, length, ts))
{
}

CEngineOwner::~CEngineOwner()
{
    delete m_engine;
}

CEngineIO &CEngineOwner::io() const
{
    return engineIO(*m_engine);
}
