// The vi searches: the '/' and '?' lines with their option suffixes and the
// incremental search while they are typed, n and N, and the searches for
// the word under the cursor or the selection (*, g*, g}, g<, g=). All of
// them run the program-wide search pattern through the vi cursor.

#include "edit/viengine.h"

#include "engine/enginetext.h"
#include "search/programpattern.h"
#include "search/searchpattern.h"
#include "settings/globalindex.h"
#include "view/viewcore.h"

#include <QStringList>

namespace {

bool isWordUnit(QChar c)
{
    return c.unicode() < 128 ? (c.isLetterOrNumber() || c == QChar(u'_')) : c.isLetterOrNumber();
}

bool startsAsciiWord(const QString &w)
{
    return !w.isEmpty() && w[0].unicode() < 128 && isWordUnit(w[0]);
}

// The word at the vi cursor (the next word when the cursor is on a blank),
// both ends on its line; the line end is no word. The vi cursor goes to its
// start. endingBefore: the word that ends just before the cursor.
QString wordAt(CViewCursor *c, bool endingBefore)
{
    const QChar *t = nullptr, *end = nullptr;
    if (!c->cursorLineContent(t, end))
        return QString();
    const int len = int(end - t);
    int i = std::min(c->offset, len);
    if (endingBefore) {
        int b = i;
        while (b > 0 && isWordUnit(t[b - 1]))
            --b;
        if (b == i)
            return QString();
        return QString(t + b, i - b);
    }
    while (i < len && (t[i] == QChar(u' ') || t[i] == QChar(u'\t')))
        ++i;
    if (i >= len)
        return QString();
    int a = i, b = i;
    if (isWordUnit(t[i])) {
        while (a > 0 && isWordUnit(t[a - 1]))
            --a;
        while (b < len && isWordUnit(t[b]))
            ++b;
    } else {
        b = i + 1;
    }
    c->moveTo(c->line, a);
    return QString(t + a, b - a);
}

QString wrapNotice(bool forward)
{
    return forward ? QStringLiteral("文書の最後まで到達したので、最初から検索しました。")
                   : QStringLiteral("文書の最初まで到達したので、最後から検索しました。");
}

}  // namespace

int CViEngine::findUnescaped(const QString &text, int from, QChar ch)
{
    for (int i = std::max(0, from); i < text.size(); ++i) {
        if (text[i] == QChar(u'\\')) {
            ++i;
            continue;
        }
        if (text[i] == ch)
            return i;
    }
    return -1;
}

bool CViEngine::parseSearchOptions(QChar delimiter, QString &pattern, quint32 &options)
{
    const int at = findUnescaped(pattern, 0, delimiter);
    if (at < 0)
        return false;
    const QString suffix = pattern.mid(at + 1);
    pattern.truncate(at);
    options |= SearchOptGiven;
    for (QChar c : suffix) {
        switch (c.unicode()) {
        case u'w':
            options |= SearchOptWord;
            break;
        case u'i':
            options |= SearchOptIgnoreCase;
            break;
        case u'l':
            options |= SearchOptSmartCase;
            break;
        case u's':
            options |= SearchOptCase;
            break;
        case u'h':
            options |= SearchOptHighlight;
            break;
        case u'}':
            options |= SearchOptCloseBrace;
            break;
        case u'z':
            options |= SearchOptWidth;
            break;
        case u'Z':
            options |= SearchOptNoWidth;
            break;
        case u'R':
            options |= SearchOptLiteral;
            break;
        default:
            break;
        }
    }
    return true;
}

void CViEngine::romajiExpand(const QString &query, QStringList &words, QString &regex)
{
    regex.clear();
    words.clear();
    if (query.isEmpty())
        return;
    const QString dictionary = gstring(GS::romajiSearchDic);
    if (romajiDictionary) {
        regex = romajiDictionary(dictionary, query);
        if (!regex.isEmpty())
            return;
    }
    // Without a dictionary (and with no input method to ask) the word list
    // is the query and its full-width form.
    words << query;
    QString wide;
    for (QChar c : query)
        wide += (c.unicode() >= 0x21 && c.unicode() <= 0x7E) ? QChar(char16_t(c.unicode() + 0xFEE0)) : c;
    if (wide != query)
        words << wide;
}

void CViEngine::recordSearchPattern(const QString &pattern, bool regex)
{
    lastSearchText = pattern;
    lastSearchIsRegex = regex;
    if (IViHost *v = view() ? view() : targetView())
        v->setSearchPattern(pattern, regex);
}

void CViEngine::kSearch(int)
{
    openSearchLine(lastKey);
}

void CViEngine::openSearchLine(char16_t key)
{
    if (pendingPrefix != u'g')
        romajiSearch = false;
    romajiExpanded = false;
    lastKey = key;
    openCommandLine(false);
    IViHost *v = view();
    CViewCore *c = v ? v->viewCore() : nullptr;
    if (!c)
        return;
    // What the search line may change goes back on Esc.
    incSearchSavedPattern = programSearchPattern().patternText();
    incSearchSavedFlags = programSearchPattern().flagsWord();
    // A selection on one line becomes the pattern.
    if (c->selectionKind == SelectionStream && (key != u'/' || !dotReplaying)
        && (!visualMode || gbool(GB::selstrAsFindstr))) {
        const SLayoutPos a = c->getSelStart(), b = c->getSelEnd();
        if (c->lineMgr->toLogical(a).line == c->lineMgr->toLogical(b).line && a < b) {
            QString text;
            c->getSelectedText(text);
            c->cancelSelection();
            visualMode = 0;
            if (key == u'?')
                incSearchStart = a;
            commandLine += CSearchPattern::escapeRegexMeta(text);
            commandLineCursor = int(commandLine.size());
            v->showCommandLine(commandLine);
            incrementalSearch();
        }
    }
}

void CViEngine::incrementalSearch()
{
    if (suppressIncSearch || !(gbool(GB::incSearch) || incSearchCommand))
        return;
    if (commandLine.size() <= 1 || (commandLine[0] != QChar(u'/') && commandLine[0] != QChar(u'?')))
        return;
    if (typeaheadKeys > 0) {
        incSearchPostponed = true;
        return;
    }
    incSearchPostponed = false;
    IViHost *v = incSearchView;
    CViewCore *c = v ? v->viewCore() : nullptr;
    if (!c || !c->cursor)
        return;
    incSearchActive = true;
    const bool forward = commandLine[0] == QChar(u'/');
    const SLayoutPos caretBefore = c->getCursorPos();
    const SLayoutPos start = std::min(incSearchStart, c->lineMgr->endPos());
    c->setCursorPos(start);
    CViewCursor cur = *c->cursor;
    // While typing the search never asks whether to wrap.
    int wrap = genum(GE::wrapScan2);
    if (wrap == 1)
        wrap = 2;
    QString pattern = commandLine.mid(1);
    quint32 options = 0;
    bool found = false;
    // A pattern not met near the start would hold the key for a search of
    // the whole text: past this time the key shows no match yet, and Enter
    // searches as far as it takes.
    constexpr int kTypedSearchMilliseconds = 100;
    CViewCursor::CTimeBudget budget(kTypedSearchMilliseconds);
    QString notice;
    bool compileError = false;
    if (romajiSearch) {
        QString regex;
        romajiExpand(pattern, romajiWords, regex);
        romajiQuery = pattern;
        romajiExpanded = !regex.isEmpty();
        if (romajiExpanded) {
            lastSearchText = regex;
            lastSearchIsRegex = true;
            found = cur.find(
                regex, values, notice, compileError, forward, wrap, true, false, SearchOptGiven | SearchOptWord, false);
        } else if (!romajiWords.isEmpty()) {
            found = cur.findAnyWord(romajiWords, forward, wrap, true, false);
        }
    } else {
        if (gbool(GB::viSearchOpt) && forward)
            parseSearchOptions(QChar(u'/'), pattern, options);
        if (pattern.isEmpty()) {
            v->redraw();
            return;
        }
        found = cur.find(pattern,
                         values,
                         notice,
                         compileError,
                         forward,
                         wrap,
                         !(options & SearchOptLiteral),
                         false,
                         int(options),
                         false);
    }
    if (found) {
        *c->cursor = cur;
        if (CViewCursor *vcur = v->viCursor())
            *vcur = cur;
    }
    // Typing on mostly leaves the caret on the same match: then only the
    // rows whose matches changed are painted again.
    v->redrawSearchStep(c->getCursorPos() != caretBefore, found);
}

void CViEngine::cancelIncrementalSearch()
{
    IViHost *v = incSearchView;
    incSearchView = nullptr;
    if (!incSearchActive)
        return;
    incSearchActive = false;
    CViewCore *c = v ? v->viewCore() : nullptr;
    if (!c)
        return;
    c->setCursorPos(std::min(incSearchStart, c->lineMgr->endPos()));
    if (CViewCursor *vcur = v->viCursor())
        *vcur = *c->cursor;
    // The pattern before the line was opened comes back.
    CSearchPattern &pat = programSearchPattern();
    if (!incSearchSavedPattern.isEmpty())
        pat.setPattern(incSearchSavedPattern, incSearchSavedFlags);
    else
        pat = CSearchPattern();
    v->ensureCursorVisible();
    v->redraw();
}

bool CViEngine::doSearch(bool &found, bool &aborted, QString &searchMessage)
{
    found = aborted = false;
    lastSearchSucceeded = false;
    if (IViHost *v = targetView(); v && !v->viewCore() && !commandLine.isEmpty()) {
        // A view of bytes searches its own way.
        const bool forward = commandLine[0] != QChar(u'?');
        if (commandLine.size() > 1)
            lastSearchText = commandLine.mid(1);
        if (lastSearchText.isEmpty()) {
            message = searchMessage = QStringLiteral("検索文字列が空です。");
            return false;
        }
        found = v->findHexString(lastSearchText, forward);
        if (found)
            searchForward = forward;
        else
            message = searchMessage = QStringLiteral("検索文字列を発見できませんでした（%1）。").arg(lastSearchText);
        return true;
    }
    CViewCursor *c = vc();
    if (!c || commandLine.isEmpty())
        return false;
    const bool forward = commandLine[0] != QChar(u'?');
    searchOptions = 0;
    QString pattern;
    // A romaji line: its query is searched as the words it stands for, or as
    // the regular expression a dictionary made of it while it was typed.
    const bool romajiWordSearch = romajiSearch && !romajiExpanded;
    if (romajiSearch && romajiExpanded) {
        pattern = lastSearchText;
    } else if (romajiWordSearch) {
        romajiQuery = commandLine.mid(1);
        if (!romajiQuery.isEmpty())
            commandLineBody = romajiQuery;
        pattern = romajiQuery;
    } else if (commandLine.size() > 1) {
        pattern = commandLine.mid(1);
        if (gbool(GB::viSearchOpt) && forward)
            parseSearchOptions(QChar(u'/'), pattern, searchOptions);
        commandLineBody = commandLine.mid(1);
    }
    if (pattern.isEmpty() && !romajiWordSearch)
        pattern = lastSearchText;
    if (pattern.isEmpty()) {
        message = searchMessage = QStringLiteral("検索文字列が空です。");
        return false;
    }
    if (pattern == QLatin1String("\\n"))
        c->moveRight(1, false);
    const SLayoutPos before = c->pos();
    bool regex = !(searchOptions & SearchOptLiteral);
    int options = int(searchOptions);
    bool words = false;
    if (romajiWordSearch) {
        QString expanded;
        romajiExpand(pattern, romajiWords, expanded);
        if (!expanded.isEmpty()) {
            // A dictionary loaded meanwhile: its expression is the pattern.
            romajiExpanded = true;
            pattern = expanded;
            regex = true;
            options = SearchOptGiven | SearchOptWord;
        } else {
            words = true;
        }
    }
    if (words) {
        found = c->findAnyWord(romajiWords, forward, genum(GE::wrapScan2), true, false);
    } else if (searchOptions & SearchOptHighlight) {
        // Only the pattern and its highlight.
        const CEngineText *e = core() ? core()->engineText() : nullptr;
        programSearchPattern().setPattern(
            pattern,
            uint32_t(searchFlagsFor(pattern, values, regex, int(searchOptions), false, e && e->newlineCode() == 2)));
    } else {
        bool compileError = false;
        QString notice;
        found =
            c->find(pattern, values, notice, compileError, forward, genum(GE::wrapScan2), regex, false, options, false);
        if (compileError) {
            message = searchMessage = notice;
            aborted = true;
        } else if (!notice.isEmpty()) {
            message = searchMessage = notice;
        }
    }
    // A romaji query searched as words is recorded as plain text.
    if (!aborted)
        recordSearchPattern(pattern, !words);
    lastSearchSucceeded = found;
    searchForward = forward;
    // A change up to a match at the caret itself still inserts.
    if (c->pos() != before || (found && pendingOperator == u'c'))
        flags |= MotionJump;
    return true;
}

void CViEngine::kSearchNext(int n)
{
    searchNext(n);
}

void CViEngine::kSearchPrev(int n)
{
    searchPrevious(n);
}

bool CViEngine::repeatSearch(bool forward, QString &notice)
{
    CViewCursor *c = vc();
    CViewCore *vcore = core();
    if (!c || !vcore)
        return false;
    const int wrap = genum(GE::wrapScan2);
    if (forward) {
        // On the last character of a line (or after it) the search goes on
        // from the next line, so that a match at the line end is not found
        // again.
        const QChar *t = nullptr, *end = nullptr;
        const CEngineText *e = vcore->engineText();
        const STextPos logical = vcore->lineMgr->toLogical(c->pos());
        if (e && logical.line < e->lineCount() && c->cursorLineText(t, end)) {
            const QStringView lineText = e->lineContent(logical.line);
            const QChar *lt = lineText.data();
            const int content = int(lineText.size());
            int lastChar = content - 1;
            if (lastChar > 0 && lt[lastChar].isLowSurrogate() && lt[lastChar - 1].isHighSurrogate())
                --lastChar;
            if (content > 0 && logical.offset >= lastChar) {
                CViewCursor next = *c;
                next.moveToPos(vcore->lineMgr->toLayout(STextPos(logical.line + 1, 0)));
                bool wrapped = false;
                CSearchPattern &pat = programSearchPattern();
                if (next.searchFrom(pat.patternText(),
                                    true,
                                    wrap,
                                    true,
                                    true,
                                    wrapped,
                                    (pat.flagsWord() & kSearchFlagStopAtCloseBrace) != 0)) {
                    *c = next;
                    if (wrapped)
                        notice = wrapNotice(true);
                    return true;
                }
                return false;
            }
        }
    }
    return c->findNext(notice, forward, wrap);
}

void CViEngine::searchNext(int n)
{
    lastSearchSucceeded = false;
    CViewCursor *c = vc();
    CViewCore *vcore = core();
    if (!c || !vcore || lastSearchText.isEmpty())
        return;
    const bool romajiWords = romajiSearch && !romajiExpanded && !this->romajiWords.isEmpty();
    CSearchPattern &pat = programSearchPattern();
    if (!romajiWords && (!pat.hasPattern() || pat.patternText() != lastSearchText)) {
        const CEngineText *e = vcore->engineText();
        if (!pat.setPattern(lastSearchText,
                            uint32_t(searchFlagsFor(lastSearchText,
                                                    values,
                                                    lastSearchIsRegex,
                                                    int(searchOptions),
                                                    false,
                                                    e && e->newlineCode() == 2)))) {
            message = pat.errorText;
            return;
        }
    }
    if (IViHost *v = view())
        v->setSearchPattern(lastSearchText, lastSearchIsRegex);
    // With a count larger than the text's matches the landings come round
    // again (when the search wraps without asking): whole rounds change
    // nothing and are skipped.
    const bool rounds = n > 1 && genum(GE::wrapScan2) == 0;
    SLayoutPos firstLanding;
    for (int i = 0; i < n; ++i) {
        if (visualMode == 2) {
            // Line-wise: the next match is on another line.
            if (searchForward)
                c->moveToLineEnd(true);
            else
                c->moveToLogicalLineStart();
        }
        QString notice;
        if (romajiWords) {
            // The words of a romaji search, each a literal.
            if (!c->findAnyWord(this->romajiWords, searchForward, genum(GE::wrapScan2), true, false)) {
                message = QStringLiteral("検索文字列を発見できませんでした（%1）。").arg(lastSearchText);
                return;
            }
        } else if (!repeatSearch(searchForward, notice)) {
            message = QStringLiteral("検索文字列を発見できませんでした（%1）。").arg(lastSearchText);
            return;
        }
        if (!notice.isEmpty())
            message = notice;
        flags |= MotionJump;
        if (rounds && i == 0)
            firstLanding = c->pos();
        else if (rounds && c->pos() == firstLanding)
            i += (n - 1 - i) / i * i;
    }
    lastSearchSucceeded = true;
    if (gbool(GB::matchYoCenter)) {
        // The line of the match goes to the middle of the window (z.).
        const int visible = std::max(1, vcore->visibleLines);
        vcore->setTopLine(std::max(0, c->line - visible / 2 - 1));
    }
    if (IViHost *v = view())
        v->redraw();
}

void CViEngine::searchPrevious(int n)
{
    searchForward = !searchForward;
    searchNext(n);
    searchForward = !searchForward;
}

void CViEngine::searchWord(bool forward, bool stopAtBraceLine)
{
    visualMode = 0;
    romajiSearch = false;
    CViewCursor *c = vc();
    CViewCore *vcore = core();
    if (!c || !vcore)
        return;
    QString pattern;
    if (vcore->selectionKind == SelectionStream && vcore->getSelStart() < vcore->getSelEnd()) {
        QString text;
        vcore->getSelectedText(text);
        if (text.contains(QChar(u'\n')) || text.contains(QChar(u'\r')))
            return;
        pattern = CSearchPattern::escapeRegexMeta(text);
        c->moveToPos(vcore->getSelStart());
    } else {
        if (c->isAtDocEnd())
            return;
        const QString w = wordAt(c, false);
        if (w.isEmpty())
            return;
        pattern = CSearchPattern::escapeRegexMeta(w);
        if (startsAsciiWord(w))
            pattern = QStringLiteral("\\<") + pattern + QStringLiteral("\\>");
    }
    recordSearchPattern(pattern, true);
    searchForward = forward;
    QString notice;
    bool compileError = false;
    if (c->find(pattern, values, notice, compileError, forward, genum(GE::wrapScan2), true, false, 0, stopAtBraceLine))
        flags |= MotionJump;
    if (!notice.isEmpty())
        message = notice;
    if (IViHost *v = view())
        v->redraw();
}

// g< and g=: the character after (before) the next occurrence of the word
// or of the selected text.
void CViEngine::searchAroundWord(bool after)
{
    visualMode = 0;
    CViewCursor *c = vc();
    CViewCore *vcore = core();
    if (!c || !vcore)
        return;
    QString text;
    if (vcore->selectionKind == SelectionStream && vcore->getSelStart() < vcore->getSelEnd()) {
        vcore->getSelectedText(text);
        if (text.contains(QChar(u'\n')) || text.contains(QChar(u'\r')))
            return;
        c->moveToPos(vcore->getSelStart());
    } else {
        text = wordAt(c, after);
    }
    if (text.isEmpty())
        return;
    const QString escaped = CSearchPattern::escapeRegexMeta(text);
    const QString pattern = after ? QStringLiteral("(?<=") + escaped + QStringLiteral(").")
                                  : QStringLiteral(".(?=") + escaped + QStringLiteral(")");
    recordSearchPattern(pattern, true);
    searchForward = true;
    QString notice;
    bool compileError = false;
    if (c->find(pattern, values, notice, compileError, true, genum(GE::wrapScan2), true, false, 0, false))
        flags |= MotionJump;
    if (!notice.isEmpty())
        message = notice;
}

void CViEngine::searchAfterWord()
{
    searchAroundWord(true);
}

void CViEngine::searchBeforeWord()
{
    searchAroundWord(false);
}

void CViEngine::kStarSearch(int)
{
    searchWord(true, false);
}
