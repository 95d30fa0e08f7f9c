// Word completion: context analysis, candidate collection and taking a
// candidate. The C++ steps live in completion_cpp.cpp, the HTML steps in
// htmlcompletion.cpp.

#include "outline/completion.h"

#include "engine/asciichar.h"
#include "engine/cell_iterator.h"
#include "engine/enginecsv.h"
#include "engine/engineside.h"
#include "settings/colorrules.h"
#include "settings/stgfile.h"
#include "settings/typerules.h"
#include "outline/htmlcompletion.h"
#include "outline/outlineglobals.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

// ASCII only. A letter of another script ends a word, both for the prefix left of the caret and
// for the words the scan collects, so the two agree on where a word starts.
inline bool isIdent(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

inline bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

inline bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// The line's text without its line end.
QString lineOf(const CEngineLines &engine, int line)
{
    // Line numbers start at 1. A number outside the document gives an empty string, so callers can
    // pass a neighbouring line without testing it first.
    if (line < 1 || line > engine.lineCount())
        return QString();
    QString s = engine.lineContent(line).toString();
    return s;
}

int firstNonBlank(const QString &s)
{
    int i = 0;
    while (i < s.size() && isSpaceOrTab(s[i]))
        ++i;
    return i;
}

QString trimRight(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

// One word to the left on a line as the wrap moves: blanks, then an
// identifier run, or a whole "(...)" group when a ')' comes first.
int wordBackOnLine(const QString &s, int pos)
{
    // In "a + b" a move from offset 4 skips the blank and returns 2, the "+": a sign that is no
    // part of an identifier counts as a word of its own. From behind "foo(a, b)" the result is the
    // start of "foo".
    int i = pos;
    while (i > 0 && isSpaceOrTab(s[i - 1]))
        --i;
    if (i > 0 && s[i - 1] == u')') {
        int depth = 0;
        for (int j = i - 1; j >= 0; --j) {
            if (s[j] == u')')
                ++depth;
            else if (s[j] == u'(' && --depth == 0) {
                i = j;
                while (i > 0 && isIdent(s[i - 1]))
                    --i;
                return i;
            }
        }
        // A ")" without its "(" on this line leaves the position unchanged, which parenWrap takes
        // as nothing to wrap.
        return pos;
    }
    if (i > 0 && isIdent(s[i - 1])) {
        while (i > 0 && isIdent(s[i - 1]))
            --i;
        return i;
    }
    return i > 0 ? i - 1 : i;
}

// One word to the right for the forward wrap: an identifier run (or a
// "(...)" group starting here) and the blanks after it; stops at a '('.
int wordForwardOnLine(const QString &s, int pos)
{
    // Mirrors wordBackOnLine but also takes the blanks behind the word, so the next call starts on
    // a word: in "foo  bar" offset 0 leads to 5. A "(" that is not closed on the line runs to the
    // line's end.
    int i = pos;
    if (i < s.size() && s[i] == u'(') {
        int depth = 0;
        for (; i < s.size(); ++i) {
            if (s[i] == u'(')
                ++depth;
            else if (s[i] == u')' && --depth == 0) {
                ++i;
                break;
            }
        }
    } else if (i < s.size() && isIdent(s[i])) {
        while (i < s.size() && isIdent(s[i]))
            ++i;
    } else if (i < s.size() && !isSpaceOrTab(s[i])) {
        ++i;
    }
    while (i < s.size() && isSpaceOrTab(s[i]))
        ++i;
    return i;
}

// The include name of a line ("#include", blanks and a name in quotes or
// angle brackets); false for other lines.
bool includeLineName(const QString &line, QString &name)
{
    // A blank is required after "#include", and either closing sign ends the name: "#include
    // <a/b.h> // x" gives "a/b.h". An empty name or a missing closing sign counts as no include
    // line.
    int i = firstNonBlank(line);
    static const QString kInclude = QStringLiteral("#include");
    if (!QStringView(line).mid(i).startsWith(kInclude))
        return false;
    i += int(kInclude.size());
    if (i >= line.size() || !isSpaceOrTab(line[i]))
        return false;
    while (i < line.size() && isSpaceOrTab(line[i]))
        ++i;
    if (i >= line.size() || (line[i] != u'"' && line[i] != u'<'))
        return false;
    const int start = i + 1;
    int end = start;
    while (end < line.size() && line[end] != u'"' && line[end] != u'>')
        ++end;
    if (end >= line.size())
        return false;
    name = line.mid(start, end - start);
    return !name.isEmpty();
}

}  // namespace

// ---------------------------------------------------------------------------
// Tokens

QStringList codeTokens(const QString &text, bool quotesPlain, QList<int> *starts)
{
    // Splits text into identifiers, whole string literals and single other characters, dropping
    // blanks and comments. With quotesPlain a quote is a token of its own: #include "a.h" gives #,
    // include, ", a, ., h, " instead of one token for the quoted name. starts receives one offset
    // per token and is not cleared first.
    QStringList out;
    int i = 0;
    const int n = int(text.size());
    while (true) {
        while (i < n && isSpaceOrTab(text[i]))
            ++i;
        if (i >= n)
            break;
        const QChar c = text[i];
        const int start = i;
        if (isIdent(c)) {
            while (i < n && isIdent(text[i]))
                ++i;
        } else if (!quotesPlain && (c == u'"' || c == u'\'')) {
            ++i;
            while (i < n && text[i] != c) {
                if (text[i] == u'\\')
                    ++i;
                ++i;
            }
            // Steps over the closing quote. The bound is needed for an unclosed literal, above all
            // one ending in a backslash, where the loop leaves i beyond n.
            i = std::min(n, i + 1);
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'/') {
            break;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const qsizetype close = text.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed comment swallows the rest of the text. The continue skips the append
            // below, so comments leave no token.
            i = close < 0 ? n : int(close) + 2;
            continue;
        } else {
            ++i;
        }
        out.append(text.mid(start, i - start));
        if (starts)
            starts->append(start);
    }
    return out;
}

QStringList preprocessorTokens(const QString &textBeforeCaret)
{
    const int fnb = firstNonBlank(textBeforeCaret);
    // On a "#" line quotes stay single tokens, because collectCandidates recognises an include by
    // its third token being a lone quote or "<".
    const bool pre = fnb < textBeforeCaret.size() && textBeforeCaret[fnb] == u'#';
    return codeTokens(textBeforeCaret, pre);
}

int lastTokenStart(const QString &text)
{
    QList<int> starts;
    codeTokens(text, false, &starts);
    return starts.isEmpty() ? 0 : starts.back();
}

bool lastTokenIsStatementEnd(const QString &text)
{
    const QStringList t = codeTokens(text, false);
    return !t.isEmpty() && (t.back() == u";" || t.back() == u"}");
}

bool lastTokenIsOpenBrace(const QString &text, int &offset)
{
    QList<int> starts;
    const QStringList t = codeTokens(text, false, &starts);
    // offset is written just on success, so a caller must not use it after false.
    if (t.isEmpty() || !t.back().startsWith(u'{'))
        return false;
    offset = starts.back();
    return true;
}

// ---------------------------------------------------------------------------
// Generators without a view

QStringList numberFormatCandidates(const QString &prefix)
{
    QStringList out;
    // A hex prefix gives its decimal value alone: "0x1F" offers "31". Text that is no full number,
    // or one beyond 64 bits, gives an empty list.
    if (prefix.size() >= 2 && prefix[0] == u'0' && (prefix[1] == u'x' || prefix[1] == u'X')) {
        bool ok = false;
        const qulonglong v = prefix.mid(2).toULongLong(&ok, 16);
        if (ok)
            out.append(QString::number(v));
        return out;
    }
    bool ok = false;
    const qulonglong v = prefix.toULongLong(&ok, 10);
    if (!ok)
        return out;
    auto hex = [v](int width) { return QStringLiteral("0x%1").arg(v, width, 16, QLatin1Char('0')); };
    // Each limit lets a padded form through only if it has at least one leading zero, so no padded
    // form repeats the plain one at the end. 12 gives 0x0000000c, 0x000c, 0x0c and 0xc; 255 gives
    // 0x000000ff, 0x00ff and 0xff.
    if (v < 0x10000000)
        out.append(hex(8));
    if (v < 0x1000)
        out.append(hex(4));
    if (v < 0x10)
        out.append(hex(2));
    out.append(hex(0));
    if (v >= 1000) {
        QString digits = QString::number(v);
        // Inserting from the right keeps the offsets still to come valid: 1234567 becomes
        // "1234,567" at 4 and then "1,234,567" at 1.
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, u',');
        out.append(digits);
    }
    return out;
}

QString normalizeCellValue(const QString &value)
{
    // A backslash at the very end is cut off. Otherwise, in a quoted value, the backslash just
    // before the closing quote goes: "abc\" becomes "abc" with both quotes kept.
    if (value.endsWith(u'\\'))
        return value.left(value.size() - 1);
    if (value.size() > 2 && (value[0] == u'"' || value[0] == u'\'') && value.back() == value[0]
        && value[value.size() - 2] == u'\\') {
        QString v = value;
        v.remove(v.size() - 2, 1);
        return v;
    }
    return value;
}

const CEngineLines *ICompletionView::engineLines()
{
    return engineSide<CEngineLines>(engine());
}

// ---------------------------------------------------------------------------
// The completion state

CCompletion::CCompletion(ICompletionView *view) : m_view(view), m_current(m_candidates.end()) {}

CCompletion::~CCompletion() = default;

const CTypeSettings *CCompletion::type()
{
    return m_view->typeSettings();
}

bool CCompletion::typeBool(int index)
{
    const CTypeRules *ts = typeRulesOf(type());
    return ts && ts->bools[index];
}

QString CCompletion::lineText(int line)
{
    return lineOf(*m_view->engineLines(), line);
}

bool CCompletion::isCpp()
{
    const CTypeRules *ts = typeRulesOf(type());
    return ts && ts->name == QStringLiteral("CPP");
}

bool CCompletion::isHtml()
{
    const CTypeRules *ts = typeRulesOf(type());
    return ts && ts->name == QStringLiteral("HTML");
}

void CCompletion::clearCandidates()
{
    // m_current and the values of m_seen are iterators into the list, so they have to be reset
    // together with it.
    m_candidates.clear();
    m_current = m_candidates.end();
    m_hasCurrent = false;
    m_seen.clear();
}

// Until the completion position is reached, a repeated text moves to the end, so the occurrence
// nearest above the caret comes last: foo, fab, foo leaves fab, foo. The candidate whose position
// is the start of the completed word becomes the current one.
void CCompletion::addCandidate(const QString &text, const STextPos &pos)
{
    Node node;
    const auto it = m_seen.find(text);
    if (it != m_seen.end()) {
        if (m_hasCurrent || m_selectedIndexOverride >= 0)
            return;  // after the completion position: the first occurrence stays
        m_candidates.erase(it.value());
        m_candidates.push_back(text);
        node = std::prev(m_candidates.end());
        it.value() = node;
    } else {
        m_candidates.push_back(text);
        node = std::prev(m_candidates.end());
        m_seen.insert(text, node);
    }
    if (pos == m_wordStartKey) {
        m_current = node;
        m_hasCurrent = true;
        // Forgetting the earlier texts lets words behind the completion position be listed again,
        // although the same word may already stand before it.
        m_seen.clear();
    }
}

void CCompletion::addCandidateFirst(const QString &text)
{
    // Walks the list instead of asking m_seen, which may have been emptied halfway through a scan
    // and does not know the texts pushed directly onto the list.
    for (const QString &c : m_candidates)
        if (c == text)
            return;
    m_candidates.push_front(text);
    m_seen.insert(text, m_candidates.begin());
}

// Returns the index to select, or -1 when there is none. The override wins over m_current, as the
// word scan sets it where the completed word itself is not a candidate.
int CCompletion::copyCandidates(QStringList &out) const
{
    out.clear();
    int index = -1;
    int i = 0;
    for (auto it = m_candidates.begin(); it != m_candidates.end(); ++it, ++i) {
        out.append(*it);
        if (m_hasCurrent && it == m_current)
            index = i;
    }
    if (m_selectedIndexOverride >= 0)
        index = m_selectedIndexOverride;
    return index;
}

bool CCompletion::previousCandidate(QString &out)
{
    // m_hasCurrent has to be tested first, since m_current may be the end iterator. At the first
    // candidate the state stays as it is and the result is false.
    if (!m_hasCurrent || m_current == m_candidates.begin())
        return false;
    --m_current;
    out = *m_current;
    return !out.isEmpty();
}

// Starts a new completion over the text from start to caret. Clearing m_lastInserted switches the
// repeat shortcut off until something is taken, and an empty m_parenPos says that no wrap is under
// way. m_wordStart may move with the wrap later, while m_wordStartKey keeps the place the scan
// looks for.
void CCompletion::commonPart(const STextPos &start, const STextPos &caret)
{
    m_prefix = lineText(caret.line).mid(start.offset, caret.offset - start.offset);
    m_lastInserted.clear();
    m_wordStart = start;
    m_wordStartKey = start;
    m_caretAtCollection = caret;
    m_parenPos = STextPos();
}

// Decides from the text left of the caret what is being completed, and fills the list for it. True
// means that the caller goes on, which may also be with an empty list and a prefix of "{" or ")";
// false means that there is nothing more to do. Earlier branches win, so their order is part of
// the behaviour.
bool CCompletion::collectCandidates(bool isStatic, bool noTypeReference)
{
    const STextPos caret = m_view->caret();
    const QString line = lineText(caret.line);
    // The repeat shortcut keeps the whole state, list included, so that a
    // repeated request goes on from where the last one stopped.
    if ((m_hasCurrent || m_parenPos.line != 0) && !m_lastInserted.isEmpty() && caret == m_caretAtCollection
        && isStatic == m_lastMode && QStringView(line).mid(m_wordStart.offset).startsWith(m_lastInserted))
        return true;
    m_selectedIndexOverride = -1;
    m_namedIteratorSnippets = false;
    clearCandidates();
    m_includedFiles.clear();
    m_lastMode = isStatic;
    m_inString = false;
    m_closingTagMode = false;

    const CTypeRules *ts = typeRulesOf(type());
    const int off = std::min<int>(caret.offset, int(line.size()));
    const QChar before = off > 0 ? line[off - 1] : QChar();
    int kind = 0;
    int startOffset = off;

    // A cell of a table.
    if (!isStatic && ts && ts->bools[TB::ViewCSVMode]) {
        const char16_t sep = ts->cellSeparator();
        // Applies right at the start of a cell, so the prefix is empty. In the middle of a cell
        // the ordinary word completion below is used.
        if (off == 0 || before == QChar(sep)) {
            const std::vector<int> starts = cellStartOffsets(line.constData(), int(line.size()), sep);
            int column = 0;
            // The number of cell starts at or before the caret is the column counted from 1:
            // starts 0, 2 and 4 with the caret at 4 give column 3.
            for (int s : starts)
                if (s <= off)
                    ++column;
            m_wordStart = caret;
            m_wordStartKey = caret;
            m_caretAtCollection = caret;
            m_prefix.clear();
            m_lastInserted.clear();
            return collectColumnValues(std::max(1, column), caret);
        }
    }

    const int fnb = firstNonBlank(line);
    bool found = false;
    // The caret stands in the indentation or at the line start. Kind 1 sends the request to the
    // heading scan, with the blanks from offset 0 to the caret as prefix.
    if (off <= fnb) {
        if (isCpp() && !isStatic && accessSpecifiers(caret))
            return true;
        kind = 1;
        startOffset = 0;
        found = true;
    }
    if (!found && ts && fnb < line.size()) {
        SOutlineMatch m;
        const char16_t *base = reinterpret_cast<const char16_t *>(line.utf16());
        const SOutlineHeading *rule = ts->matchOutlineHeading(base, base + line.size(), m, 1);
        // The caret must stand between the end of the heading mark and the end of the blanks
        // behind it. The prefix then starts at offset 0 and covers the whole mark.
        if (rule && (rule->kind == 1 || rule->kind == 2) && m.matchEnd && m.afterBlanks && off >= int(m.matchEnd - base)
            && off <= int(m.afterBlanks - base)) {
            kind = rule->kind;
            startOffset = 0;
            found = true;
        }
    }
    if (!found && off > 0 && isIdent(before)) {
        startOffset = off;
        while (startOffset > 0 && isIdent(line[startOffset - 1]))
            --startOffset;
        // Asks whether a quote stands to the left of the word. The answer allows file names as
        // candidates and later decides how far completionPopupInput looks for the rest of the
        // word.
        m_inString = line.left(startOffset).contains(u'"');
        found = true;
    }
    if (!found) {
        if (!noTypeReference && isCpp() && (before == u'.' || (before == u'>' && off >= 2 && line[off - 2] == u'-'))) {
            m_prefix.clear();
            // True with or without members found: showList returns by itself on an empty list.
            return memberCandidates(caret, before == u'.', caret) || true;
        }
        if (off >= 2 && line[off - 2] == u'<' && before == u'/') {
            startOffset = off - 2;
        } else if (before == u'{' || before == u')' || before == u'<') {
            startOffset = off - 1;
        } else if (before == u'>') {
            return prepareClosingTag(caret);
        } else if (off >= 2 && before == u':' && line[off - 2] == u':') {
            if (!typeBool(TB::scopeOprCC))
                return false;
            int e = off - 2;
            while (e > 0 && isSpaceOrTab(line[e - 1]))
                --e;
            int s = e;
            while (s > 0 && isIdent(line[s - 1]))
                --s;
            if (s == e)
                return false;
            commonPart(STextPos(caret.line, s), caret);
            m_prefix.clear();
            m_caretAtCollection.line = 0;
            return scopeCandidates(line.mid(s, e - s), QString()) && !m_candidates.empty();
        } else {
            int b = off;
            while (b > 0 && isSpaceOrTab(line[b - 1]))
                --b;
            const QChar c = b > 0 ? line[b - 1] : QChar();
            if (c == u':' && constructorInitialisers(caret))
                return true;
            if (c == u'=') {
                // The result goes into the text directly, so false is returned to keep the caller
                // from opening a list.
                runCalculator(caret, b - 1);
                return false;
            }
            if (c == u'(' || c == u':' || c == u'-')
                m_view->triggerInputHelp(c.unicode(), STextPos(caret.line, b - 1));
            return false;
        }
    }

    commonPart(STextPos(caret.line, startOffset), caret);
    // These two prefixes need no candidates. dynamicCompletion and forwardCompletion test m_prefix
    // and act on the brace or parenthesis themselves.
    if (m_prefix == u"{" || m_prefix == u")")
        return true;
    // A closing tag is completed from the opening tags, so for "</" the scan has to search for
    // "<".
    const QString key = m_prefix == u"</" ? QStringLiteral("<") : m_prefix;

    if (!isStatic) {
        if (!m_prefix.isEmpty() && (isAsciiLetter(m_prefix[0]) || m_prefix[0] == u'_')) {
            int b = startOffset;
            while (b > 0 && isSpaceOrTab(line[b - 1]))
                --b;
            const bool dot = b > 0 && line[b - 1] == u'.';
            const bool arrow = b > 1 && line[b - 1] == u'>' && line[b - 2] == u'-';
            if (!noTypeReference && (dot || arrow)) {
                if (memberCandidates(STextPos(caret.line, b), dot, caret))
                    return true;
            } else {
                iteratorSnippets(caret);
            }
            if (b > 1 && line[b - 1] == u':' && line[b - 2] == u':' && typeBool(TB::scopeOprCC)) {
                int e = b - 2;
                while (e > 0 && isSpaceOrTab(line[e - 1]))
                    --e;
                int s = e;
                while (s > 0 && isIdent(line[s - 1]))
                    --s;
                // Scope members are offered alone just when include files are not searched. With
                // that setting on, the word scan below adds its finds behind them.
                if (s < e && scopeCandidates(line.mid(s, e - s), m_prefix) && !m_candidates.empty()
                    && !typeBool(TB::dabbrevIncFiles))
                    return true;
            }
        }
        if (!m_prefix.isEmpty() && isAsciiDigit(m_prefix[0]))
            addNumberFormats();
        scanWordsForCompletion(*m_view->engineLines(), key, kind, false, false, caret);
        const QStringList tokens = preprocessorTokens(line.left(off));
        if (tokens.size() >= 3 && tokens[0] == u"#" && tokens[1] == u"include"
            && (tokens[2] == u"\"" || tokens[2] == u"<")) {
            addIncludeFileNames(m_prefix, tokens);
        } else if (m_inString && typeBool(TB::dabbrevFileNameInDQ)) {
            addFileNamesInCurrentDir(m_prefix);
        }
        return true;
    }
    if (m_prefix.isEmpty()) {
        if (ts) {
            QStringList markers;
            for (const SOutlineHeading &h : ts->outlineHeadings)
                if (h.kind == 1)
                    markers.append(h.pattern);
            // staticCompletion offers the entry before the last one first. Marks A, B, C are
            // reversed to C, B, A, so A is the first offer; in ascending order it is C.
            if (!bulletsAscendingOf(m_view->globals()))
                std::reverse(markers.begin(), markers.end());
            for (const QString &m : markers)
                addCandidate(m, STextPos(-1, -1));
        }
        if (!m_candidates.empty()) {
            // The empty entry stands for the empty prefix. It is the starting point from which
            // previousCandidate steps back to the last mark.
            m_candidates.push_back(QString());
            m_current = std::prev(m_candidates.end());
            m_hasCurrent = true;
        }
        return true;
    }
    collectStatic();
    return true;
}

void CCompletion::collectStatic()
{
    const CTypeSettings *settings = type();
    const CTypeRules *ts = typeRulesOf(settings);
    if (!ts)
        return;
    // The keyword files where the highlighter reads them (its folders only),
    // then the dictionaries.
    QStringList files;
    for (const auto &list : ts->ruleLists)
        for (const auto &rule : list)
            if (const auto *h = dynamic_cast<const CStgHighlight *>(rule.get()); h && h->isKeywordFile)
                files.append(keywordFilePath(h->target));
    for (const QString &f : splitFieldList(ts->strings[TS::abbrevFile]))
        files.append(programRelativePath(f.trimmed()));
    for (const QString &f : files) {
        if (f.isEmpty())
            continue;
        QString text;
        if (!readTextFileAutoCode(f, text))
            continue;
        CEngineOwner temp(text.constData(), int(text.size()), const_cast<CTypeSettings *>(settings));
        // Line mode takes whole lines that start with the prefix. The candidates are copies, so
        // the temporary engine may go away after each file.
        scanWordsForCompletion(temp.edit(), m_prefix, 0, true, true, STextPos(0, 0));
    }
    // The prefix is put last and made current, whether it is new or was found in a file and is
    // moved. previousCandidate then steps to the last line found, or fails if the prefix is alone
    // in the list.
    addCandidate(m_prefix, STextPos(0, 0));
    m_current = std::prev(m_candidates.end());
    m_hasCurrent = true;
}

// ---------------------------------------------------------------------------
// The word scan

void CCompletion::scanWordsForCompletion(const CEngineLines &engine, const QString &key, int kind, bool fromFile,
                                         bool lineMode, const STextPos &caret)
{
    const CTypeRules *ts = typeRulesOf(type());
    m_ignoreTags.clear();
    if (ts)
        for (const QString &t : ts->strings[TS::ignoreTagList].split(u',', Qt::SkipEmptyParts))
            m_ignoreTags.append(t.trimmed().toLower());

    const int count = engine.lineCount();
    if (lineMode) {
        const bool cutAtTab = typeBool(TB::sabrIgnoreAfterTab);
        for (int l = 1; l <= count; ++l) {
            QString s = lineOf(engine, l);
            if (!s.startsWith(key))
                continue;
            if (cutAtTab) {
                const qsizetype tab = s.indexOf(u'\t');
                if (tab >= 0)
                    s.truncate(tab);
            }
            addCandidate(s, STextPos(0, 0));
        }
        return;
    }
    if (kind != 0 || key.isEmpty()) {
        scanHeadings(engine, key, caret);
        return;
    }
    // Files reached through an include are scanned with fromFile true and so do not follow their
    // own includes. This limits the search to one level.
    const bool followIncludes = !fromFile && typeBool(TB::dabbrevIncFiles);
    const bool tagKey = key.startsWith(u'<');
    const qsizetype keyLen = key.size();
    for (int l = 1; l <= count; ++l) {
        const QStringView s = engine.lineContent(l);
        if (s.isNull())
            continue;
        const int len = int(s.size());
        // "#include" alone has 8 characters, so a shorter line can't name a file. Both cheap tests
        // come before the line is copied into a string.
        if (followIncludes && len > 8 && s.contains(u'#'))
            scanIncludes(s.toString(), key);
        const bool caretLine = l == caret.line;
        qsizetype i = 0;
        // The key is not empty here, as the heading scan took that case. Each path through the
        // body has to move i forward, or the same match would be found again without end.
        while ((i = s.indexOf(key, i)) >= 0) {
            const STextPos pos(l, int(i));
            if (tagKey) {
                if (pos == m_wordStartKey) {
                    // The tag being typed is no candidate; the index of the one listed last before
                    // it becomes the selection. With no tag before it this is -1, meaning no
                    // selection.
                    m_selectedIndexOverride = int(m_candidates.size()) - 1;
                    i += 1;
                    continue;
                }
                qsizetype close = -1;
                // A letter must follow the "<", which leaves out closing tags and comments. A tag
                // whose ">" is not on the same line is skipped as well.
                if (i + 1 < len && isAsciiLetter(s[i + 1]))
                    close = s.indexOf(u'>', i + 1);
                if (close < 0) {
                    i += 1;
                    continue;
                }
                QString tag = s.mid(i, close - i + 1).toString();
                const qsizetype space = tag.indexOf(u' ');
                // Attributes are cut off: <div class=x> becomes <div>, and the candidate is
                // </div>. The name "div" is what the list of ignored tags is compared with.
                if (space >= 0)
                    tag = tag.left(space) + u'>';
                const QString name = tag.mid(1, tag.size() - 2).toLower();
                if (!m_ignoreTags.contains(name))
                    addCandidate(QStringLiteral("</") + tag.mid(1), pos);
                i = close + 1;
                continue;
            }
            // The match lies inside a longer word, so it is no word start.
            if (i > 0 && isIdent(s[i - 1])) {
                i += keyLen;
                continue;
            }
            qsizetype e = i;
            // The word under the caret is read just up to the caret. With the caret behind "fo" in
            // "foobar" this gives "fo", which equals the prefix and is recognised below as the
            // completion position instead of being offered as "foobar".
            const qsizetype limit = caretLine && i < caret.offset ? std::min<qsizetype>(len, caret.offset) : len;
            while (e < limit && isIdent(s[e]))
                ++e;
            if (e == i) {
                i += keyLen;
                continue;
            }
            const QStringView word = s.mid(i, e - i);
            if (word != m_prefix) {
                // word is a view into the engine's line, so the list gets a copy that outlives a
                // temporary engine.
                addCandidate(word.toString(), pos);
            } else if (pos == m_wordStartKey) {
                // The word being completed: the one found last before it is
                // the initial selection, and words after it list again.
                m_selectedIndexOverride = int(m_candidates.size()) - 1;
                m_seen.clear();
            }
            i = e;
        }
    }
}

void CCompletion::scanIncludes(const QString &line, const QString &key)
{
    QString name;
    if (!includeLineName(line, name))
        return;
    QStringList paths;
    const QString doc = m_view->documentPath();
    // The document's folder is tried before the folders of the include path. The loop below does
    // not stop at the first hit: each of these files that exists is scanned.
    paths.append(doc.isEmpty() ? name : QFileInfo(QFileInfo(doc).absoluteDir(), name).absoluteFilePath());
    if (const CGlobalValues *g = m_view->globals())
        for (const QString &folder : splitFieldList(includePathOf(g)))
            if (!folder.trimmed().isEmpty())
                paths.append(QFileInfo(QDir(folder.trimmed()), name).absoluteFilePath());
    for (const QString &p : paths) {
        if (m_includedFiles.contains(p))
            continue;
        // Recorded before the file is looked at, so a missing file costs one test per collection.
        // collectCandidates empties the set.
        m_includedFiles.insert(p);
        if (!QFileInfo(p).isFile())
            continue;
        QString text;
        if (!readTextFileAutoCode(p, text))
            continue;
        CEngineOwner temp(text.constData(), int(text.size()), const_cast<CTypeSettings *>(type()));
        scanWordsForCompletion(temp.edit(), key, 0, true, false, STextPos(0, 0));
    }
}

void CCompletion::scanHeadings(const CEngineLines &engine, const QString &key, const STextPos &caret)
{
    if (!key.isEmpty())
        addCandidate(key, caret);
    const CTypeRules *ts = typeRulesOf(type());
    if (!ts)
        return;
    bool sequenceTaken = false;
    int lastLevel = 0;
    // Goes upward from the line above the caret and puts finds at the front, so the list ends up
    // in document order with the key last. Of equal texts the one nearest to the caret stays,
    // because later ones are refused.
    for (int l = std::min(caret.line - 1, engine.lineCount()); l >= 1; --l) {
        const QString s = lineOf(engine, l);
        const char16_t *base = reinterpret_cast<const char16_t *>(s.utf16());
        SOutlineMatch m;
        const SOutlineHeading *rule = ts->matchOutlineHeading(base, base + s.size(), m, 0);
        if (!rule || !m.matchEnd)
            continue;
        if (rule->kind == 1) {
            const QString head = s.left(int((m.afterBlanks ? m.afterBlanks : m.matchEnd) - base));
            // When the key is already this mark, offering it again would be useless, so the whole
            // line is offered: with the key "- " a line "- item" gives "- item".
            addCandidateFirst(trimRight(head) == trimRight(key) ? s : head);
        } else if (rule->kind == 2 && m.numberStart && m.numberEnd) {
            // After the nearest numbered heading, just those of a smaller level are taken, so
            // going up yields one offer for each enclosing level and not one for each sibling.
            if (sequenceTaken && rule->level >= lastLevel)
                continue;
            const int ns = int(m.numberStart - base);
            const int ne = int(m.numberEnd - base);
            const int after = int((m.afterBlanks ? m.afterBlanks : m.matchEnd) - base);
            bool ok = false;
            const qlonglong number = s.mid(ns, ne - ns).toLongLong(&ok);
            if (!ok)
                continue;
            // If the number found is the 2 in "1.2 Title", this offers "1.3 ". For the nearest
            // heading the next lines add "1.2.1 ", which opens a level below it.
            addCandidateFirst(s.left(ns) + QString::number(number + 1) + s.mid(ne, after - ne));
            if (!sequenceTaken)
                addCandidateFirst(s.left(ne) + QStringLiteral(".1") + s.mid(ne, after - ne));
            sequenceTaken = true;
            lastLevel = rule->level;
        }
    }
}

// ---------------------------------------------------------------------------
// Generators with a view

void CCompletion::addNumberFormats()
{
    for (const QString &c : numberFormatCandidates(m_prefix))
        addCandidate(c, STextPos(-1, -1));
}

// Lists the values of one column within the table block around the caret. A repeated value moves
// to the end, so the order is that of the last occurrences. False leaves no current candidate.
bool CCompletion::collectColumnValues(int column, const STextPos &caret)
{
    const CTypeRules *ts = typeRulesOf(type());
    CEngineCsv *engine = engineSide<CEngineCsv>(m_view->engine());
    if (!ts)
        return false;
    if (engine->getCsvBlockCount() == 0)
        engine->rebuildCsvBlocks();
    const SCsvBlock *block = nullptr;
    engine->csvBlockOfLine(block, caret.line);
    if (!block || !block->contains(caret.line))
        return false;
    QString lastAbove;
    for (cell_ud_iterator it(engine, block->first, column, ts->cellSeparator());
         !it.isEnd() && it.line() <= block->last;
         ++it) {
        const QString v = normalizeCellValue(it.text());
        if (v.isEmpty())
            continue;
        for (auto c = m_candidates.begin(); c != m_candidates.end(); ++c)
            if (*c == v) {
                m_candidates.erase(c);
                break;
            }
        m_candidates.push_back(v);
        if (it.line() < caret.line)
            lastAbove = v;
    }
    // A number in the nearest filled cell above also offers its neighbours, padded to the same
    // width if it starts with 0: "007" gives "006" and "008". With 5, 6 and 7 above, 6 is already
    // listed and 8 comes last, so 8 is selected.
    if (!lastAbove.isEmpty()
        && std::all_of(lastAbove.begin(), lastAbove.end(), [](QChar c) { return isAsciiDigit(c); })) {
        const qlonglong v = lastAbove.toLongLong();
        const bool padded = lastAbove.startsWith(u'0');
        auto fmt = [&](qlonglong n) {
            return padded ? QStringLiteral("%1").arg(n, int(lastAbove.size()), 10, QLatin1Char('0'))
                          : QString::number(n);
        };
        for (const QString &n : {fmt(v - 1), fmt(v + 1)})
            if (std::find(m_candidates.begin(), m_candidates.end(), n) == m_candidates.end())
                m_candidates.push_back(n);
    }
    if (m_candidates.empty())
        return false;
    m_current = std::prev(m_candidates.end());
    m_hasCurrent = true;
    return true;
}

QStringList CCompletion::completionExtensions()
{
    const CTypeRules *ts = typeRulesOf(type());
    QStringList out;
    if (ts)
        for (const QString &e : ts->strings[TS::fnameCmpExt].toLower().split(u',', Qt::SkipEmptyParts))
            out.append(e.trimmed());
    // An empty list means no filter: addFileNames then accepts files of each extension.
    return out;
}

void CCompletion::addFileNames(const QString &prefix, const QString &folder, const QStringList &extensions)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    auto add = [&](const QString &name, bool isDir) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            return;
        if (isDir) {
            // A folder is offered with a "/" behind it and without regard to the extensions, so
            // that the path can be typed on from there.
            addCandidateFirst(name + u'/');
            return;
        }
        if (!extensions.isEmpty() && !extensions.contains(QFileInfo(name).suffix().toLower()))
            return;
        addCandidateFirst(name);
    };
    // The two dot entries are left out of the directory listing by its filter and are added by
    // hand, so they too have to match the prefix.
    add(QStringLiteral("."), true);
    add(QStringLiteral(".."), true);
    for (const QFileInfo &fi : entries)
        add(fi.fileName(), fi.isDir());
}

void CCompletion::addFileNamesInCurrentDir(const QString &prefix)
{
    // The folder is the current directory of the process, not that of the document.
    addFileNames(prefix, QStringLiteral("./"), completionExtensions());
}

void CCompletion::addIncludeFileNames(const QString &prefix, const QStringList &tokens)
{
    QString folderPart;
    // The tokens between the opening quote and the name being typed form the folder: #include
    // <sys/ty has the tokens #, include, <, sys, / and ty, which gives "sys/" with the prefix
    // "ty".
    for (qsizetype i = 3; i + 1 < tokens.size(); ++i)
        folderPart += tokens[i];
    // The last token is the name being typed unless the line ends at the quote.
    if (tokens.size() == 3 || !tokens.back().startsWith(prefix))
        folderPart += tokens.size() > 3 ? tokens.back() : QString();
    const QStringList ext = completionExtensions();
    if (tokens[2] == u"\"") {
        QString folder = folderPart.isEmpty() ? QStringLiteral("./") : folderPart;
        // A relative folder in quotes starts at the document's folder. A document without a path
        // falls back to the current directory.
        if (const QString doc = m_view->documentPath(); !doc.isEmpty() && QDir::isRelativePath(folder))
            folder = QFileInfo(doc).absolutePath() + u'/' + folder;
        addFileNames(prefix, folder, ext);
        return;
    }
    if (const CGlobalValues *g = m_view->globals())
        for (QString f : splitFieldList(includePathOf(g))) {
            f = f.trimmed();
            if (f.isEmpty())
                continue;
            if (!f.endsWith(u'/'))
                f += u'/';
            addFileNames(prefix, f + folderPart, ext);
        }
}

void CCompletion::runCalculator(const STextPos &caret, int equalsOffset)
{
    // The expression is all the text from the line start up to the "=". When the evaluation fails,
    // result may hold a message for the user instead of a value.
    const QString expression = lineText(caret.line).left(equalsOffset);
    QString result;
    if (!m_view->evaluateExpression(expression, result)) {
        if (!result.isEmpty())
            m_view->showMessage(result);
        return;
    }
    if (!result.isEmpty())
        m_view->insertString(result, true);
}

// ---------------------------------------------------------------------------
// Parenthesis wrap and brace completion

void CCompletion::parenWrap()
{
    const QString s = lineText(m_wordStart.line);
    // The first request puts a "(" before the word left of the ")", and each repeat moves it one
    // word further left: a + b) becomes a + (b), then a (+ b), then (a + b).
    if (m_parenPos.line == 0) {
        const int to = wordBackOnLine(s, m_wordStart.offset);
        if (to >= m_wordStart.offset)
            return;
        m_parenPos = STextPos(m_wordStart.line, to);
        m_view->setCaret(m_parenPos);
        m_view->insertString(QStringLiteral("("), true);
        m_wordStart = m_parenPos;
        // The inserted "(" shifts the text behind it by one. The repeats below swap text of equal
        // length and so leave this offset alone.
        m_caretAtCollection.offset += 1;
        m_view->setCaret(m_caretAtCollection);
    } else {
        const int to = wordBackOnLine(s, m_parenPos.offset);
        if (to < m_parenPos.offset) {
            const QString word = s.mid(to, m_parenPos.offset - to);
            m_view->replaceRange(STextPos(m_parenPos.line, to),
                                 STextPos(m_parenPos.line, m_parenPos.offset + 1),
                                 QStringLiteral("(") + word);
            m_parenPos.offset = to;
            m_wordStart = m_parenPos;
        }
        m_view->setCaret(m_caretAtCollection);
    }
    // The repeat shortcut needs this text at m_wordStart. Without it the next request would
    // collect anew and m_parenPos would be lost.
    m_lastInserted = QStringLiteral("(");
}

void CCompletion::parenForward()
{
    const STextPos caret = m_view->caret();
    // m_parenPos survives just if collectCandidates took its repeat shortcut. Otherwise commonPart
    // has cleared it and there is no "(" to move.
    if (m_parenPos.line == 0 || m_parenPos.line != caret.line)
        return;
    const QString s = lineText(m_parenPos.line);
    const int from = m_parenPos.offset + 1;
    const int to = wordForwardOnLine(s, from);
    if (to <= from)
        return;
    const QString moved = s.mid(from, to - from);
    const STextPos paren = m_parenPos;
    // Moves the "(" right by one word while it stays before the ")": (a + b) becomes a (+ b) and
    // then a + (b). The next step would leave nothing between the two, so the "(" is removed, the
    // caret goes back by one and the wrap is over.
    if (to < m_caretAtCollection.offset - 1) {
        m_view->replaceRange(paren, STextPos(paren.line, to), moved + u'(');
        m_parenPos.offset = to - 1;
        m_wordStart = m_parenPos;
    } else {
        m_view->replaceRange(paren, STextPos(paren.line, to), moved);
        m_parenPos = STextPos();
        m_caretAtCollection.offset -= 1;
    }
    m_view->setCaret(m_caretAtCollection);
}

void CCompletion::braceCompletion()
{
    const CEngineLines *engine = m_view->engineLines();
    const int line = m_caretAtCollection.line;
    const QString text = lineText(line);
    int braceOffset = 0;
    if (!lastTokenIsOpenBrace(text, braceOffset))
        return;
    const CTypeRules *ts = typeRulesOf(type());
    const int o = firstNonBlank(text);
    auto columnOf = [ts](const QString &s, int offset) {
        if (!ts)
            return offset;
        return ts->columnAfter(reinterpret_cast<const char16_t *>(s.utf16()), offset, 1) - 1;
    };
    // Lines are compared by column and not by offset, so that tabs and blanks can be mixed.
    // Without type rules the offset has to do.
    const int c = columnOf(text, o);
    const int count = engine->lineCount();
    int endLine = count + 1;
    int closing = 0;
    // Looks for the first line that is not blank and is indented no deeper than the opening line.
    // A "}" in the same column closes the block already; another line there marks where the block
    // should end.
    for (int l = line + 1; l <= count; ++l) {
        const QString s = lineText(l);
        const int f = firstNonBlank(s);
        if (f >= s.size())
            continue;
        const int col = columnOf(s, f);
        if (col == c && s[f] == u'}') {
            closing = l;
            break;
        }
        if (col <= c) {
            endLine = l;
            break;
        }
    }
    // The block is closed already, so the "}" moves down by one line and takes the line behind it
    // into the block. With no line behind it there is nothing to take in.
    if (closing) {
        if (closing + 1 > count)
            return;
        m_view->beginUndoGroup();
        const QString moved = lineText(closing) + engine->newlineString();
        // The removal moves the following line up to the number closing, so the "}" goes in at
        // closing + 1 and the indent below at closing. One undo group takes the three edits back
        // together.
        m_view->replaceRange(STextPos(closing, 0), STextPos(closing + 1, 0), QString());
        m_view->replaceRange(STextPos(closing + 1, 0), STextPos(closing + 1, 0), moved);
        // The line that moved up goes one level deeper.
        const QString indentUnit = ts && ts->bools[TB::softTab]
                                       ? QString(std::max(1, int(ts->ints[TI::tabWidth])), u' ')
                                       : QStringLiteral("\t");
        m_view->replaceRange(STextPos(closing, 0), STextPos(closing, 0), indentUnit);
        m_view->endUndoGroup();
    } else if (endLine <= count) {
        const QString s = lineText(endLine);
        const int f = firstNonBlank(s);
        int e = f;
        while (e < s.size() && !isSpaceOrTab(s[e]))
            ++e;
        // Before an "else" the brace joins its line, giving "} else". Otherwise it gets a line of
        // its own with the indentation of the opening line.
        if (s.mid(f, e - f) == u"else") {
            m_view->replaceRange(STextPos(endLine, f), STextPos(endLine, f), QStringLiteral("} "));
        } else {
            m_view->beginUndoGroup();
            m_view->replaceRange(
                STextPos(endLine, 0), STextPos(endLine, 0), text.left(o) + u'}' + engine->newlineString());
            m_view->endUndoGroup();
        }
    } else {
        const STextPos end = engine->endPosition();
        QString add = text.left(o) + u'}';
        // Text in the last line needs a line end first, or the brace would be joined to it.
        if (end.offset > 0)
            add.prepend(engine->newlineString());
        m_view->beginUndoGroup();
        m_view->replaceRange(end, end, add);
        m_view->endUndoGroup();
    }
    m_view->setCaret(m_caretAtCollection);
    m_view->textChanged();
}

// ---------------------------------------------------------------------------
// Commands

void CCompletion::showList(int shift)
{
    QStringList list;
    int index = copyCandidates(list);
    if (list.isEmpty())
        return;
    if (index < 0)
        index = 0;
    // shift moves the selection down, and the last entry is the limit. With no selection the count
    // starts at the first entry.
    index = std::min<int>(index + shift, int(list.size()) - 1);
    m_view->showPopup(m_wordStart, list, index);
}

void CCompletion::staticCompletion()
{
    if (!collectCandidates(true, false) || m_candidates.empty())
        return;
    QString text;
    // Steps back before the list is shown, as the current entry is at first the prefix itself. The
    // step also has to come before copyCandidates, which reports the new place as the selection.
    if (!previousCandidate(text))
        return;
    // The text and the caret are two of the things the repeat shortcut compares, so a repeated
    // request can go on to the entry before this one.
    m_lastInserted = text;
    m_caretAtCollection = m_view->caret();
    QStringList list;
    const int index = copyCandidates(list);
    m_view->showPopup(m_wordStart, list, std::max(0, index));
}

// The order of the tests matters: with an open list a repeated request just moves the selection
// up, without collecting again. After the collection a closing tag, ")" and "{" act on the text,
// and what remains opens the list.
void CCompletion::dynamicCompletion(bool noTypeReference)
{
    const int mode = m_view->viMode();
    if (mode == 1 || mode == 3) {
        m_view->completeCommandLine();
        return;
    }
    if (m_view->popupVisible()) {
        m_view->popupSelectPrevious();
        return;
    }
    if (htmlContinuation())
        return;
    if (!collectCandidates(false, noTypeReference))
        return;
    if (m_closingTagMode && m_prefix.isEmpty()) {
        m_view->insertString(m_closingTag, false);
        return;
    }
    if (m_prefix == u")") {
        parenWrap();
        return;
    }
    if (m_prefix == u"{") {
        braceCompletion();
        return;
    }
    showList(0);
}

void CCompletion::forwardCompletion()
{
    const int mode = m_view->viMode();
    if (mode == 1 || mode == 3)
        return;
    if (m_view->popupVisible()) {
        m_view->popupSelectNext();
        return;
    }
    if (!collectCandidates(false, false))
        return;
    if (m_prefix == u")") {
        parenForward();
        return;
    }
    // The shift of 1 starts one entry below the place where dynamicCompletion would start.
    showList(1);
}

// A letter or underscore extends the word and asks for candidates again. Other input, digits
// included, takes the selected entry and is then processed as a key itself; 0 takes the entry
// without a key.
void CCompletion::completionPopupInput(char16_t ch)
{
    if (ch < 0x80 && (isAsciiLetter(QChar(ch)) || ch == u'_')) {
        m_view->processKey(ch);
        dynamicCompletion(false);
        return;
    }
    QString selected = m_view->popupSelectedText();
    const int row = m_view->popupSelectedIndex();
    const STextPos caret = m_view->caret();
    const QString line = lineText(caret.line);
    QString tail;
    const qsizetype quote = m_inString ? line.indexOf(u'"', caret.offset) : -1;
    if (quote >= 0) {
        tail = line.mid(caret.offset, quote - caret.offset);
    } else {
        int e = caret.offset;
        while (e < line.size() && isIdent(line[e]))
            ++e;
        tail = line.mid(caret.offset, e - caret.offset);
    }
    // Keeps the rest of the word from being doubled: with the caret between "fo" and "bar" and
    // "foobar" selected, the tail "bar" is cut off, "foo" replaces "fo", and the line reads
    // "foobar".
    if (!tail.isEmpty() && selected.size() > tail.size() && selected.endsWith(tail))
        selected.chop(tail.size());
    STextPos start = m_wordStart;
    // For these four entries the replacement also covers the identifier before the prefix, so the
    // start moves back over the blanks and that word.
    if (m_namedIteratorSnippets && row >= 0 && row < 4) {
        const QString s = lineText(start.line);
        int b = start.offset;
        while (b > 0 && isSpaceOrTab(s[b - 1]))
            --b;
        while (b > 0 && isIdent(s[b - 1]))
            --b;
        start.offset = b;
    }
    m_view->replaceRange(start, caret, selected);
    m_view->closePopup();
    // Passes on just what goes beyond the replaced length: with "fo" replaced by "foo" this is
    // "o".
    if (start.line == caret.line && caret.offset - start.offset < selected.size())
        m_view->appendInsertedText(selected.mid(caret.offset - start.offset));
    if (ch != 0)
        m_view->processKey(ch);
}
