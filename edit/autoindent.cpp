// The indentation of new lines: C-style (braces, parentheses, ';', labels,
// preprocessor and continued lines) and after an opening markup tag, and
// the search for the switch line that a case label belongs under.
//
// All of it works on document lines of the view's engine; layout positions
// are converted on the way in and out.

#include "edit/editops.h"

#include "engine/asciichar.h"
#include "engine/enginelines.h"
#include "settings/typelayout.h"
#include "view/layoutpos.h"
#include "view/viewlinemgr.h"
#include "view/viewmatch.h"

#include <algorithm>
#include <climits>

namespace {

bool isIdentStart(QChar c)
{
    return c.unicode() < 128 && (c.isLetter() || c == QChar(u'_'));
}
bool isIdentChar(QChar c)
{
    return c.unicode() < 128 && (c.isLetterOrNumber() || c == QChar(u'_'));
}

// One token of a line: its text and where it starts.
struct SToken {
    QString text;
    int start = -1;
    bool valid() const { return start >= 0; }
};

// The code tokens of a line up to end: identifiers and numbers as words,
// every other non-blank character by itself; strings, character literals
// and comments are passed over (an unclosed block comment ends the line).
std::vector<SToken> codeTokens(const QString &t, int end)
{
    std::vector<SToken> out;
    end = std::min<int>(end, int(t.size()));
    int i = 0;
    while (i < end) {
        const QChar c = t[i];
        if (isSpaceOrTab(c)) {
            ++i;
            continue;
        }
        if (c == QChar(u'/') && i + 1 < end && t[i + 1] == QChar(u'/'))
            break;
        if (c == QChar(u'/') && i + 1 < end && t[i + 1] == QChar(u'*')) {
            const qsizetype close = t.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0 || close + 2 > end)
                break;
            i = int(close) + 2;
            continue;
        }
        if (c == QChar(u'"') || c == QChar(u'\'')) {
            const int start = i++;
            while (i < end && t[i] != c) {
                if (t[i] == QChar(u'\\'))
                    ++i;
                ++i;
            }
            ++i;
            out.push_back({t.mid(start, std::min(i, end) - start), start});
            continue;
        }
        if (isIdentChar(c)) {
            const int start = i;
            while (i < end && isIdentChar(t[i]))
                ++i;
            out.push_back({t.mid(start, i - start), start});
            continue;
        }
        out.push_back({QString(c), i});
        ++i;
    }
    return out;
}

SToken lastToken(const QString &t, int end = INT_MAX)
{
    const std::vector<SToken> toks = codeTokens(t, end);
    return toks.empty() ? SToken{} : toks.back();
}

// Reads the document lines of a line manager's engine without their line
// ends; the engine itself goes to the bracket search.
//
// The rules read no line longer than kLongLine units (a line of minified
// code or data of many megabytes): such a line is a statement of its own,
// and a new line after it takes its indentation, so that Enter next to it
// answers at once.
class CLines {
public:
    static constexpr int kLongLine = 1 << 16;

    explicit CLines(const CViewLineMgr &m) : m_engine(m.getEngine()), m_e(m.engineLines()) {}
    CEditEngine *engine() const { return m_engine; }
    const CEngineLines *lines() const { return m_e; }
    int count() const { return m_e ? m_e->lineCount() : 0; }
    QStringView view(int line) const
    {
        if (!m_e || line < 1 || line > count())
            return QStringView();
        return m_e->lineContent(line);
    }
    QString text(int line) const { return view(line).toString(); }
    bool tooLong(int line) const { return view(line).size() > kLongLine; }
    // The blanks the line starts with.
    QString indent(int line) const { return CEditOps::leadingBlanks(view(line)); }

private:
    CEditEngine *m_engine;
    const CEngineLines *m_e;
};

// The line of the opening bracket that the closing bracket at (line,
// offset) closes, or that one typed there would close; 0 when there is none.
// It is the view's pair search, which sees strings, comments and inactive
// branches as the colouring does.
int partnerOf(const CLines &lines, int line, int offset, QChar open, QChar close, int *partnerOffset = nullptr)
{
    const CEngineLines *e = lines.lines();
    if (!e || line < 1 || line > e->lineCount() + 1)
        return 0;
    STextPos p(line, offset);
    int len = 0;
    const QChar *t = line <= e->lineCount() ? e->getLineText(line, len) : nullptr;
    const bool there = t && offset >= 0 && offset < len && t[offset] == close;
    CEditEngine &engine = *lines.engine();
    if (there ? !findMatchingBracket(engine, p, open.unicode(), close.unicode(), true, 0)
              : !findOpeningBracketBefore(engine, p, open.unicode(), close.unicode(), 0))
        return 0;
    if (partnerOffset)
        *partnerOffset = p.offset;
    return p.line;
}

QString indentOf(const QString &t)
{
    return CEditOps::leadingBlanks(t);
}

int firstNonBlank(const QString &t)
{
    int i = 0;
    while (i < t.size() && isSpaceOrTab(t[i]))
        ++i;
    return i;
}

bool isEmptyLine(const QString &t)
{
    return firstNonBlank(t) >= t.size();
}

// An identifier followed by a single ':' as the line's first two tokens.
bool isLabelLine(const QString &t)
{
    const std::vector<SToken> k = codeTokens(t, int(t.size()));
    if (k.size() < 2 || !isIdentStart(k[0].text[0]) || k[1].text != QLatin1String(":"))
        return false;
    return k.size() < 3 || k[2].text != QLatin1String(":");
}

// A case label ("case" and its value) or the default label, ending in a colon.
bool isCaseLabel(const QString &t)
{
    const std::vector<SToken> k = codeTokens(t, int(t.size()));
    if (k.empty() || k.back().text != QLatin1String(":"))
        return false;
    if (k.front().text == QLatin1String("default"))
        return k.size() == 2;
    return k.front().text == QLatin1String("case") && k.size() >= 3;
}

// The indent-word rule: the line's first ';' (if any) does not end the
// line's code, and its text after an optional leading '}' begins with one
// of the type's indent words.
bool isIndentWordLine(const QString &t, const STypeLayout *ts)
{
    if (!ts)
        return false;
    const qsizetype semi = t.indexOf(QChar(u';'));
    if (semi >= 0) {
        int i = int(semi) + 1;
        while (i < t.size() && isSpaceOrTab(t[i]))
            ++i;
        const QStringView rest = QStringView(t).mid(i);
        if (rest.isEmpty() || rest.startsWith(QLatin1String("//")) || rest.startsWith(QLatin1String("/*")))
            return false;
    }
    int i = firstNonBlank(t);
    if (i < t.size() && t[i] == QChar(u'}')) {
        ++i;
        while (i < t.size() && isSpaceOrTab(t[i]))
            ++i;
    }
    const int start = i;
    while (i < t.size() && t[i].unicode() < 128 && t[i].isLetter())
        ++i;
    return i > start && ts->isIndentWord(t.mid(start, i - start));
}

int tabWidthOf(const STypeLayout *ts)
{
    return std::max(1, ts ? ts->ints[TI::tabWidth] : 8);
}

int displayWidth(QStringView blanks, int tab)
{
    int w = 0;
    for (QChar c : blanks)
        w = c == QChar(u'\t') ? (w / tab + 1) * tab : w + 1;
    return w;
}

// One indent step after an indentation: a tab, or with soft tabs the spaces
// up to the next tab stop.
QString indentStep(const QString &indent, const STypeLayout *ts)
{
    if (!ts || !ts->bools[TB::softTab])
        return QStringLiteral("\t");
    const int col = displayWidth(indent, tabWidthOf(ts)) + 1;
    const int next = ts->nextTabStop(col);
    return QString(std::max(1, next - col), QChar(u' '));
}

class CIndenter {
public:
    CIndenter(const CViewLineMgr &m, const STypeLayout *ts) : lines(m), ts(ts) {}

    bool flag(int index) const { return ts && ts->bools[index]; }

    // Walks up from a line to the start of its statement: over empty lines,
    // continued lines, preprocessor lines and labels.
    int statementStart(int line, bool *moved = nullptr) const
    {
        const int from = line;
        while (line > 1 && !lines.tooLong(line)) {
            const QString t = lines.text(line);
            const int fnb = firstNonBlank(t);
            if (isEmptyLine(t) || (!lines.tooLong(line - 1) && lines.view(line - 1).endsWith(QChar(u'\\')))
                || (flag(TB::autoIndentSharp) && fnb < t.size() && t[fnb] == QChar(u'#'))
                || (flag(TB::autoIndentLabel) && isLabelLine(t)) || isCaseLabel(t))
                --line;
            else
                break;
        }
        if (moved)
            *moved = line != from;
        return line;
    }

    // The line of the '(' before a '{' at (line, offset) when the last
    // non-blank character before the '{' is ')'; 0 otherwise.
    int controlLineBeforeBrace(int line, int offset) const
    {
        for (int l = line; l >= 1 && line - l < 1000; --l) {
            if (lines.tooLong(l))
                return 0;
            const QString t = lines.text(l);
            int i = (l == line ? offset : int(t.size())) - 1;
            const std::vector<SToken> toks = codeTokens(t, i + 1);
            if (toks.empty())
                continue;
            const SToken &k = toks.back();
            if (k.text == QLatin1String(")"))
                return partnerOf(lines, l, k.start, QChar(u'('), QChar(u')'));
            return 0;
        }
        return 0;
    }

    QString below(int line, int offset) const
    {
        if (lines.tooLong(line))
            return lines.indent(line);
        const QString own = lines.text(line);
        if (flag(TB::autoIndentSharp) && firstNonBlank(own) < own.size() && own[firstNonBlank(own)] == QChar(u'#')
            && own.endsWith(QChar(u'\\')))
            return indentOf(own);
        bool moved = false;
        const int start = statementStart(line, &moved);
        if (lines.tooLong(start))
            return lines.indent(start);
        const QString t = lines.text(start);
        const int end = moved || offset < 0 ? int(t.size()) : std::min<int>(offset, int(t.size()));
        std::vector<SToken> toks = codeTokens(t, end);
        SToken tok = toks.empty() ? SToken{} : toks.back();
        if (toks.size() >= 2 && toks[toks.size() - 2].text == QLatin1String("}")
            && toks[toks.size() - 2].start == firstNonBlank(t))
            tok = toks[toks.size() - 2];
        else if (toks.size() >= 2 && tok.text == QLatin1String(";") && toks[toks.size() - 2].text == QLatin1String(")"))
            tok = toks[toks.size() - 2];
        int cur = start;
        if (tok.text == QLatin1String(")")) {
            if (const int l = partnerOf(lines, start, tok.start, QChar(u'('), QChar(u')')))
                cur = l;
        } else if (tok.text == QLatin1String("}")) {
            int off = 0;
            if (const int l = partnerOf(lines, start, tok.start, QChar(u'{'), QChar(u'}'), &off)) {
                cur = l;
                if (const int c = controlLineBeforeBrace(l, off))
                    cur = c;
            }
        } else if (tok.text == QLatin1String("{")) {
            if (const int c = controlLineBeforeBrace(start, tok.start))
                cur = c;
        }
        QString result = lines.indent(cur);
        if (tok.text == QLatin1String("{"))
            return result + indentStep(result, ts);
        if (lines.tooLong(cur))
            return result;
        const QString curText = lines.text(cur);
        if (tok.text != QLatin1String("}")) {
            if (isIndentWordLine(curText, ts))
                return result + indentStep(result, ts);
            const SToken last = lastToken(curText);
            if (last.text != QLatin1String(";") && last.text != QLatin1String("}"))
                return result;
        }
        // A finished statement or a closed block: pending control lines
        // above without braces give their indentation back.
        int l = cur - 1;
        for (int guard = 0; l >= 1 && guard < 10000; ++guard) {
            l = statementStart(l);
            if (lines.tooLong(l))
                break;
            QString lt = lines.text(l);
            SToken k = lastToken(lt);
            if (flag(TB::autoIndentBrace) && k.text == QLatin1String("{"))
                break;
            if (k.text == QLatin1String(")")) {
                if (const int p = partnerOf(lines, l, k.start, QChar(u'('), QChar(u')'))) {
                    if (lines.tooLong(p))
                        break;
                    l = p;
                    lt = lines.text(l);
                    k = lastToken(lt);
                }
            }
            if (!isIndentWordLine(lt, ts) || k.text == QLatin1String(";") || k.text == QLatin1String("}"))
                break;
            result = indentOf(lt);
            const int fnb = firstNonBlank(lt);
            if (fnb < lt.size() && lt[fnb] == QChar(u'}')) {
                const int p = partnerOf(lines, l, fnb, QChar(u'{'), QChar(u'}'));
                if (p <= 0)
                    break;
                l = p;
            }
            --l;
        }
        return result;
    }

    QString above(int line) const
    {
        const int start = statementStart(line);
        if (lines.tooLong(start))
            return lines.indent(start);
        const QString t = lines.text(start);
        const int fnb = firstNonBlank(t);
        if (start == line && fnb < t.size() && t[fnb] == QChar(u'}') && line > 1)
            return below(line - 1, -1);
        return indentOf(t);
    }

    CLines lines;
    const STypeLayout *ts;
};

}  // namespace

bool CEditOps::computeAutoIndent(int layoutLine, int offset, QString &indent, bool below) const
{
    indent.clear();
    CViewLineMgr *m = lineMgr();
    if (!m || layoutLine < 1)
        return false;
    const CEngineLines *e = m->engineLines();
    if (!e)
        return false;
    STextPos p = m->toLogical(SLayoutPos(layoutLine, std::max(offset, 0)));
    if (p.line > e->lineCount())
        p.line = e->lineCount();
    if (p.line < 1)
        return false;
    CIndenter ind(*m, typeLayoutOf(m->getTypeSettings()));
    const QString blanks = ind.lines.indent(p.line);
    if (offset == 0 || (offset > 0 && p.offset <= blanks.size())) {
        indent = blanks.left(offset == 0 ? blanks.size() : p.offset);
        return true;
    }
    indent = below ? ind.below(p.line, offset < 0 ? -1 : p.offset) : ind.above(p.line);
    return true;
}

bool CEditOps::computeTagIndent(int layoutLine, int length, QString &indent) const
{
    indent.clear();
    CViewLineMgr *m = lineMgr();
    if (!m || layoutLine < 1)
        return false;
    const STextPos p = m->toLogical(SLayoutPos(layoutLine, 0));
    CLines lines(*m);
    QStringView t = lines.view(p.line);
    if (length >= 0)
        t = t.left(std::min<qsizetype>(length, t.size()));
    if (t.size() < 2 || !t.endsWith(QChar(u'>')) || t[t.size() - 2] == QChar(u'/'))
        return false;
    int line = p.line;
    int i = int(t.size()) - 2;
    for (int guard = 0; line >= 1 && guard < 1000; ++guard) {
        for (; i >= 0; --i) {
            if (t[i] == QChar(u'>'))
                return false;
            if (t[i] == QChar(u'<')) {
                if (i + 1 < t.size() && (t[i + 1] == QChar(u'/') || t[i + 1] == QChar(u'!') || t[i + 1] == QChar(u'?')))
                    return false;
                const STypeLayout *ts = typeLayoutOf(m->getTypeSettings());
                const int tab = tabWidthOf(ts);
                const int width = displayWidth(t.left(i), tab) + tab;
                if (ts && ts->bools[TB::softTab])
                    indent = QString(width, QChar(u' '));
                else
                    indent = QString(width / tab, QChar(u'\t')) + QString(width % tab, QChar(u' '));
                return true;
            }
        }
        if (--line < 1)
            break;
        t = lines.view(line);
        i = int(t.size()) - 1;
    }
    return false;
}

bool CEditOps::findEnclosingSwitchLine(int &layoutLine, QString &text) const
{
    CViewLineMgr *m = lineMgr();
    if (!m)
        return false;
    const STextPos p = m->toLogical(SLayoutPos(layoutLine, 0));
    CLines lines(*m);
    for (int l = p.line - 1; l >= 1;) {
        if (lines.tooLong(l))
            return false;
        const QString t = lines.text(l);
        const int fnb = firstNonBlank(t);
        if (fnb < t.size() && t[fnb] == QChar(u'}')) {
            const int open = partnerOf(lines, l, fnb, QChar(u'{'), QChar(u'}'));
            if (open <= 0)
                return false;
            l = open - 1;
            continue;
        }
        const std::vector<SToken> k = codeTokens(t, int(t.size()));
        if (!k.empty() && (k.front().text == QLatin1String("switch") || k.front().text == QLatin1String("case"))) {
            layoutLine = m->toLayout(STextPos(l, 0)).line;
            text = t;
            return true;
        }
        // Only indented lines are passed over.
        if (t.isEmpty() || (t[0] != QChar(u' ') && t[0] != QChar(u'\t')))
            return false;
        --l;
    }
    return false;
}

int CEditOps::matchingOpenBraceLine(int layoutLine, int offset) const
{
    CViewLineMgr *m = lineMgr();
    if (!m)
        return 0;
    const STextPos p = m->toLogical(SLayoutPos(layoutLine, offset));
    return partnerOf(CLines(*m), p.line, p.offset, QChar(u'{'), QChar(u'}'));
}
