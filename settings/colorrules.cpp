// Colouring rules: parsing of rule texts and matching at a position.

#include "settings/colorrules.h"

#include "settings/colornames.h"
#include "settings/globalsettings_store.h"
#include "settings/stgfile.h"
#include "settings/commands_env.h"
#include "search/replacetemplate.h"
#include "search/searchpattern.h"
#include "settings/unitset.h"

#include <QDir>
#include <QFileInfo>

#include <climits>

// Turns the texts of colouring rules into matchers and tests them at one position of a line. A
// rule's parse splits its text into colour, flags and target, and prepares a regex, a keyword tree
// or literal texts; until then it has nothing to match. The match methods then report the length
// found at a position, and addStartUnits collects the UTF-16 units at which a match can begin. The
// search pattern is mutable because the const matchAt records its last match in it, and expand
// reads that record afterwards.
struct CRulePattern::Impl {
    mutable CSearchPattern pattern;
};

CRulePattern::~CRulePattern() = default;

// Returns null for an empty pattern and for one that setPattern rejects. The rules keep that null
// as their regex and then simply match nothing.
std::unique_ptr<CRulePattern> CRulePattern::compile(const QString &pattern, bool ignoreCase, bool captures)
{
    if (pattern.isEmpty())
        return nullptr;
    uint32_t flags = zn_search::FlagRegex;
    if (ignoreCase)
        flags |= zn_search::FlagIgnoreCase;
    if (captures)
        flags |= zn_search::FlagKeepGroups;
    std::unique_ptr<CRulePattern> p(new CRulePattern);
    p->d = std::make_unique<Impl>();
    if (!p->d->pattern.setPattern(pattern, flags))
        return nullptr;
    p->m_bol = p->d->pattern.anchoredAtLineStart();
    p->m_eol = p->d->pattern.anchoredAtLineEnd();
    return p;
}

// Returns the match length, or -1 when no match begins exactly at pos. A pattern that matches
// empty text gives 0, which the rules below treat as no match. lineStart is passed along with pos
// so that the engine knows where the line begins.
int CRulePattern::matchAt(const char16_t *lineStart, const char16_t *pos, const char16_t *end,
                          QStringList *groups) const
{
    if (!lineStart || pos < lineStart || pos > end)
        return -1;
    CSearchPattern &sp = d->pattern;
    if (!sp.matchesAt(lineStart, end, pos) || sp.matchBegin != pos)
        return -1;
    // The list is rebuilt as ten entries: the whole match, then nine group texts.
    if (groups) {
        groups->clear();
        groups->append(QString(reinterpret_cast<const QChar *>(sp.matchBegin), sp.matchLength()));
        for (int i = 0; i < 9; ++i)
            groups->append(sp.groupText(i));
    }
    return sp.matchLength();
}

bool CRulePattern::addFirstUnits(CUnitSet &set) const
{
    // The units the search engine itself passes over when it looks for a
    // match: a match of the rule begins exactly where matchAt is asked.
    const CRegexProgram &program = d->pattern.compiledProgram();
    // The bitmap holds one bit per UTF-16 unit, so 65536 units need 1024 words of 64 bits. False
    // means that the possible first units are unknown, and the caller has to admit every unit.
    if (!program.canSkip || program.firstSet.size() != 65536 / 64)
        return false;
    set.addBitmap(program.firstSet.data());
    return true;
}

// Works on the match left by the last matchAt of this object, so call it before matching again.
// matchBegin points into the caller's line, whose text must still be alive here.
QString CRulePattern::expand(const QString &tmpl) const
{
    const CSearchPattern &sp = d->pattern;
    const QString matched =
        sp.matchBegin ? QString(reinterpret_cast<const QChar *>(sp.matchBegin), sp.matchLength()) : QString();
    QString out;
    expandReplaceTemplate(sp, out, tmpl, matched, nullptr, QStringLiteral("\n"));
    return out;
}

// An unknown letter gives 0, so it can be or-ed into a context mask without effect.
uint8_t contextBitOf(char16_t c)
{
    switch (c) {
    case u'n':
        return CTX_NORMAL;
    case u'q':
        return CTX_QUOTE;
    case u't':
        return CTX_TAG;
    case u's':
        return CTX_SCRIPT;
    case u'?':
        return CTX_PHP;
    case u'%':
        return CTX_ASP;
    case u'l':
        return CTX_LINECMT;
    case u'c':
        return CTX_BLOCKCMT;
    default:
        return 0;
    }
}

// Reads one field and leaves pos behind its separator, or at the end of the text, where further
// calls return empty strings. Leading spaces are dropped and trailing ones kept.
QString readEscapedField(const QString &text, int &pos, QChar sep)
{
    QString out;
    const int n = int(text.size());
    while (pos < n && text[pos] == u' ')
        ++pos;
    while (pos < n) {
        const QChar c = text[pos];
        if (c == sep) {
            ++pos;
            break;
        }
        // A backslash takes the next character literally: with ',' as separator, "a\,b,c" yields
        // "a,b" and leaves pos at 5, on the "c". A backslash that ends the text is kept as it is.
        if (c == u'\\' && pos + 1 < n) {
            out += text[pos + 1];
            pos += 2;
            continue;
        }
        out += c;
        ++pos;
    }
    return out;
}

// Unlike readEscapedField, this knows no escapes. Empty text gives an empty list.
QStringList splitFieldList(const QString &text, QChar sep)
{
    QStringList out;
    if (text.isEmpty())
        return out;
    int pos = 0;
    const int n = int(text.size());
    // With <=, a trailing separator still produces a last empty field: "a," split at ',' gives "a"
    // and "".
    while (pos <= n) {
        while (pos < n && text[pos] == u' ')
            ++pos;
        int e = pos;
        while (e < n && text[e] != sep)
            ++e;
        out.append(text.mid(pos, e - pos));
        if (e >= n)
            break;
        pos = e + 1;
    }
    return out;
}

QString keywordFilePath(const QString &name)
{
    if (name.isEmpty())
        return QString();
    // Inside the program's keyword folder or the settings folders only: a
    // rule imported from elsewhere cannot make the program read any file.
    const QString resolved = QFileInfo(programRelativePath(name)).canonicalFilePath();
    if (resolved.isEmpty())
        return QString();
    CSettingsStore &store = CSettingsStore::instance();
    QStringList roots{store.programDir() + QStringLiteral("keyword"),
                      store.typeSettingsDir(),
                      QFileInfo(store.profile().fileName()).absolutePath()};
    if (store.iniMode())
        roots << store.programDir();
    for (const QString &root : std::as_const(roots)) {
        const QString canonical = QFileInfo(root).canonicalFilePath();
        // The added slash keeps a sibling folder out: with the root "/p/keyword", the file
        // "/p/keyword2/x" does not pass.
        if (!canonical.isEmpty() && resolved.startsWith(canonical + QLatin1Char('/')))
            return resolved;
    }
    return QString();
}

QString programRelativePath(const QString &name)
{
    if (name.isEmpty() || QFileInfo(name).isAbsolute())
        return name;
    // The name is joined without a separator, so programDir() has to end with one.
    return CSettingsStore::instance().programDir() + name;
}

namespace {

// Context 0 means that the caller sets no restriction, and then every rule applies.
inline bool allowed(uint8_t contexts, int context)
{
    return context == 0 || (contexts & uint8_t(context)) != 0;
}

// Folds only A to Z ('A' 65 becomes 'a' 97); other letters must match exactly.
inline char16_t fold(char16_t c)
{
    return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
}

bool textAt(const char16_t *pos, const char16_t *end, const QString &what, bool ignoreCase)
{
    const qsizetype n = what.size();
    // An empty text never matches, so a rule with an empty start text cannot match everywhere with
    // length 0.
    if (n == 0 || end - pos < n)
        return false;
    const char16_t *w = reinterpret_cast<const char16_t *>(what.utf16());
    for (qsizetype i = 0; i < n; ++i) {
        if (ignoreCase ? fold(pos[i]) != fold(w[i]) : pos[i] != w[i])
            return false;
    }
    return true;
}

// The first unit of a literal text, in both cases where case is ignored.
void addFirstUnit(CUnitSet &set, const QString &text, bool ignoreCase)
{
    if (text.isEmpty())
        return;
    const char16_t c = text[0].unicode();
    if (ignoreCase)
        set.addEitherCase(c);
    else
        set.add(c);
}

// The last field is taken raw, so separators and backslashes, as in a regex, need no escaping
// there.
QString restOf(const QString &text, int pos)
{
    return pos < text.size() ? text.mid(pos) : QString();
}

}  // namespace

// ---- highlight ----

void CStgHighlight::parse(const QString &text)
{
    ruleText = text;
    int pos = 0;
    color = parseColor(readEscapedField(text, pos));
    const QString flags = readEscapedField(text, pos);
    target = restOf(text, pos);
    isKeywordFile = bold = ignoreCase = contexts = 0;
    for (QChar f : flags) {
        if (f == u'f')
            isKeywordFile = 1;
        else if (f == u'b')
            bold = 1;
        else if (f == u'i')
            ignoreCase = 1;
        else
            contexts |= contextBitOf(f.unicode());
    }
    // A rule that names no context applies to normal text only.
    if (!contexts)
        contexts = CTX_NORMAL;
    keywords.reset();
    regex.reset();
    if (isKeywordFile) {
        // Only one of keywords and regex is filled. The targets "^" and "$" get neither, so
        // matchAt never reports them.
        loadKeywordFile();
    } else if (target != QStringLiteral("^") && target != QStringLiteral("$")) {
        regex = CRulePattern::compile(target, ignoreCase);
    }
}

// keywords stays null when the path is refused, the file cannot be read or it holds no words; the
// rule then matches nothing.
void CStgHighlight::loadKeywordFile()
{
    keywords.reset();
    QString text;
    const QString path = keywordFilePath(target);
    if (path.isEmpty())
        return;
    QString error;
    if (!readTextFileAutoCode(path, text, nullptr, &error)) {
        if (!error.isEmpty())
            showSettingsMessage(error);
        return;
    }
    auto tree = std::make_unique<CKeywordTree>(ignoreCase != 0);
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        // Trailing white space includes the '\r' that splitting at '\n' leaves on CRLF lines.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (line.isEmpty() || line[0] == u'/')
            continue;
        tree->insert(line);
    }
    if (!tree->empty())
        keywords = std::move(tree);
}

bool CStgHighlight::matchAt(const char16_t *pos, const char16_t *end, const char16_t *lineStart, int column,
                            int &length, bool &boldOut, int context) const
{
    length = 0;
    if (!allowed(contexts, context) || !pos || pos >= end)
        return false;
    if (keywords) {
        length = keywords->match(pos, end);
    } else if (regex) {
        // Columns count from 1, so an anchored pattern is rejected elsewhere without running the
        // regex.
        if (regex->anchoredAtLineStart() && column != 1)
            return false;
        const int n = regex->matchAt(lineStart ? lineStart : pos, pos, end);
        if (n < 0)
            return false;
        length = n;
    } else {
        return false;
    }
    boldOut = bold != 0;
    return length > 0;
}

// The set must cover every unit at which matchAt can succeed. A regex that cannot name its first
// units therefore adds all of them, while a rule without a matcher adds none.
void CStgHighlight::addStartUnits(CUnitSet &set) const
{
    if (keywords)
        keywords->addFirstUnits(set);
    else if (regex && !regex->addFirstUnits(set))
        set.addAll();
}

// ---- line comment ----

void CStgLineComment::parse(const QString &text)
{
    ruleText = text;
    int pos = 0;
    color = parseColor(readEscapedField(text, pos));
    const QString options = readEscapedField(text, pos);
    startText = restOf(text, pos);
    startColumn = 0;
    contexts = bold = ignoreCase = isRegex = 0;
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QChar f = options[i];
        if (f.unicode() >= u'0' && f.unicode() <= u'9') {
            int v = 0;
            while (i < options.size() && options[i].unicode() >= u'0' && options[i].unicode() <= u'9') {
                const int digit = options[i].unicode() - u'0';
                // For "2147483648", v is 214748364 before the last digit, above (INT_MAX - 8) / 10
                // = 214748363, so the result stays at INT_MAX instead of overflowing.
                v = v > (INT_MAX - digit) / 10 ? INT_MAX : v * 10 + digit;  // clamped
                ++i;
            }
            // Steps back onto the last digit because the for loop advances again; in "12b" the 'b'
            // would otherwise be skipped.
            --i;
            startColumn = v;
        } else if (f == u'b') {
            bold = 1;
        } else if (f == u'i') {
            ignoreCase = 1;
        } else if (f == u'r') {
            isRegex = 1;
        } else if (f == u'n' || f == u's' || f == u'?' || f == u'%') {
            contexts |= contextBitOf(f.unicode());
        }
    }
    if (!contexts)
        contexts = CTX_NORMAL;
    regex.reset();
    if (isRegex && !options.isEmpty())
        regex = CRulePattern::compile(startText, ignoreCase);
}

bool CStgLineComment::matchAt(const char16_t *lineStart, const char16_t *pos, const char16_t *end, int column,
                              int &length, int context) const
{
    length = 0;
    if (!allowed(contexts, context) || !pos || pos >= end)
        return false;
    // A start column of 0 allows the comment to begin in any column.
    if (startColumn != 0 && column != startColumn)
        return false;
    if (!isRegex) {
        if (!textAt(pos, end, startText, ignoreCase))
            return false;
        length = int(startText.size());
        return true;
    }
    if (!regex)
        return false;
    if (regex->anchoredAtLineStart() && pos != lineStart)
        return false;
    const int n = regex->matchAt(lineStart ? lineStart : pos, pos, end);
    if (n <= 0)
        return false;
    // A pattern anchored at the line end counts only if the match reaches end.
    if (regex->anchoredAtLineEnd() && pos + n != end)
        return false;
    length = n;
    return true;
}

void CStgLineComment::addStartUnits(CUnitSet &set) const
{
    if (!isRegex)
        addFirstUnit(set, startText, ignoreCase != 0);
    else if (regex && !regex->addFirstUnits(set))
        set.addAll();
}

// ---- block comment ----

void CStgBlockComment::parse(const QString &text)
{
    ruleText = text;
    int pos = 0;
    color = parseColor(readEscapedField(text, pos));
    const QString a = readEscapedField(text, pos);
    const QString b = readEscapedField(text, pos);
    const QString rest = restOf(text, pos);
    contexts = bold = ignoreCase = 0;
    QString flags;
    if (!rest.isEmpty()) {
        flags = a;
        beginText = b;
        endText = rest;
    } else {
        beginText = a;
        endText = b;
    }
    for (QChar f : std::as_const(flags)) {
        if (f == u'b')
            bold = 1;
        else if (f == u'i')
            ignoreCase = 1;
        else if (f == u'n' || f == u's' || f == u'?' || f == u'%')
            contexts |= contextBitOf(f.unicode());
    }
    if (!contexts)
        contexts = CTX_NORMAL;
}

bool CStgBlockComment::matchBegin(const char16_t *pos, const char16_t *end, int &length, int context) const
{
    length = 0;
    if (!allowed(contexts, context) || !textAt(pos, end, beginText, ignoreCase))
        return false;
    length = int(beginText.size());
    return true;
}

// Takes no context, unlike matchBegin: the rule's contexts limit only where a comment may open.
bool CStgBlockComment::matchEnd(const char16_t *pos, const char16_t *end, int &length) const
{
    length = 0;
    if (!textAt(pos, end, endText, ignoreCase))
        return false;
    length = int(endText.size());
    return true;
}

// The end text is included too, so that a scan using this set also stops where a comment can
// close.
void CStgBlockComment::addStartUnits(CUnitSet &set) const
{
    addFirstUnit(set, beginText, ignoreCase != 0);
    addFirstUnit(set, endText, ignoreCase != 0);
}

std::unique_ptr<CStgText> createStgItem(int kind)
{
    switch (kind) {
    case 0:
        return std::make_unique<CStgHighlight>();
    case 1:
        return std::make_unique<CStgLineComment>();
    case 2:
        return std::make_unique<CStgBlockComment>();
    default:
        return nullptr;
    }
}

// An unknown kind gives null here as well, so callers must check the result.
std::unique_ptr<CStgText> makeStgItem(int kind, const QString &text)
{
    auto item = createStgItem(kind);
    if (item)
        item->parse(text);
    return item;
}
