// Type settings: help and completion data, source tokens and the outline
// parser binding.

#include "settings/typesettings.h"

#include "settings/colorrules.h"
#include "settings/globalsettings_store.h"
#include "settings/stgfile.h"
#include "search/tags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace {

inline bool isAsciiLetter(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Letters, digits and '_' only, ASCII alone, so an accented letter ends a word. firstWord,
// nextCodeToken and the qualifier search in appendTagsSignatures share this test and therefore cut
// words alike.
inline bool isWordUnit(char16_t c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

// Returns no lines when the file can't be read, so a missing help file adds nothing and the
// loaders go on to the next one. No line in the result is empty, which lets the callers look at
// line[0] without a check.
QStringList helpFileLines(const QString &name)
{
    QString text;
    if (!readTextFileAutoCode(programRelativePath(name), text))
        return {};
    QStringList lines = text.split(u'\n');
    QStringList out;
    for (QString &l : lines) {
        // Splitting at '\n' leaves the '\r' of a CRLF file on the line; this removes it along with
        // trailing blanks.
        while (!l.isEmpty() && l.back().isSpace())
            l.chop(1);
        if (!l.isEmpty())
            out.append(l);
    }
    return out;
}

// A repeated key collects its values, one per line, in file order. lookupCssHelp relies on this
// '\n' separator to take the lines apart again.
void appendJoined(std::map<QString, QString> &map, const QString &key, const QString &value)
{
    auto it = map.find(key);
    if (it == map.end())
        map.emplace(key, value);
    else
        it->second += u'\n' + value;
}

// First token of a line: a run of letters, digits and '_' (after blanks).
QString firstWord(const QString &line, qsizetype &after)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    while (i < line.size() && isWordUnit(line[i].unicode()))
        ++i;
    // Index just behind the word. The word is empty when something else than a word character
    // follows the blanks.
    after = i;
    return line.mid(start, i - start);
}

}  // namespace

// Rebuilds the four maps from nothing, so it can be called again after a file list changes. The
// function help is cut up by nextCodeToken with the type's own comment and string rules, which
// must be set before. Keys are folded by funcNameIGC here and again in lookupFuncArgs, so a change
// of that flag needs a reload.
void CTypeSettings::loadHelpFiles()
{
    funcArgsMap.clear();
    tagHelpMap.clear();
    cssHelpMap.clear();
    abbrevMap.clear();

    for (const QString &file : splitFieldList(strings[TS::funcArgsFile])) {
        if (file.isEmpty())
            continue;
        for (const QString &line : helpFileLines(file)) {
            const char16_t *base = reinterpret_cast<const char16_t *>(line.utf16());
            const char16_t *pos = base;
            const char16_t *end = base + line.size();
            QString tok, nameTok;
            if (!nextCodeToken(tok, pos, base, end))
                continue;
            nameTok = tok;
            // "::"-joined qualifiers.
            while (true) {
                // nextCodeToken skips blanks and moves pos past whatever it reads, so the position
                // is restored when no "::" and name follow. For "Foo::bar(int n)" the name becomes
                // "bar", the "(" read next is given back, and pos stands on it for the test below.
                const char16_t *save = pos;
                QString sep;
                if (nextCodeToken(sep, pos, base, end) && sep == QStringLiteral("::")
                    && nextCodeToken(tok, pos, base, end)) {
                    nameTok = tok;
                    continue;
                }
                pos = save;
                break;
            }
            // Drops lines that start with a number, a quoted string or punctuation.
            if (nameTok.isEmpty() || !(isAsciiLetter(nameTok[0].unicode()) || nameTok[0] == u'_'))
                continue;
            // The parenthesis must touch the name: "foo(int a)" is taken, "foo (int a)" and "int
            // foo(int a)" are not.
            if (pos >= end || *pos != u'(')
                continue;
            appendJoined(funcArgsMap, bools[TB::funcNameIGC] ? nameTok.toLower() : nameTok, line);
        }
    }
    for (const QString &file : splitFieldList(strings[TS::tagHelpFile])) {
        if (file.isEmpty())
            continue;
        for (const QString &line : helpFileLines(file)) {
            if (!isAsciiLetter(line[0].unicode()))
                continue;
            qsizetype after = 0;
            const QString key = firstWord(line, after).toLower();
            // Only the text behind the tag name is stored, with its leading blank: "BR clear"
            // gives key "br" and value " clear".
            appendJoined(tagHelpMap, key, line.mid(after));
        }
    }
    for (const QString &file : splitFieldList(strings[TS::cssHelpFile])) {
        if (file.isEmpty())
            continue;
        for (const QString &line : helpFileLines(file)) {
            if (!isAsciiLetter(line[0].unicode()))
                continue;
            qsizetype after = 0;
            // The word stops at '-', so "border-top:" and "border-width:" both go under "border".
            // The whole line is stored because lookupCssHelp still has to tell them apart.
            QString key = firstWord(line, after).toLower();
            appendJoined(cssHelpMap, key, line);
        }
    }
    for (const QString &file : splitFieldList(strings[TS::abFile])) {
        if (file.isEmpty())
            continue;
        for (const QString &line : helpFileLines(file)) {
            QString key, expansion;
            // Unlike the other maps, a later line with the same key replaces the earlier one.
            if (parseAbbreviationLine(line, key, expansion))
                abbrevMap[key] = expansion;
        }
    }
}

// Splits "key expansion"; on false, key and expansion are left untouched. "fn  return x" gives key
// "fn" and expansion "return x", so blanks inside the expansion survive while those in front of it
// are dropped.
bool STypeHelp::parseAbbreviationLine(const QString &line, QString &key, QString &expansion)
{
    QString l = line;
    while (!l.isEmpty() && l.back().isSpace())
        l.chop(1);
    if (l.isEmpty() || l[0] == u' ' || l[0] == u'\t' || l[0] == u'\r' || l[0] == u'\n')
        return false;
    // The key runs to the first space (a tab belongs to it).
    const qsizetype sp = l.indexOf(u' ');
    if (sp < 0)
        return false;
    qsizetype i = sp;
    while (i < l.size() && (l[i] == u' ' || l[i] == u'\t'))
        ++i;
    if (i >= l.size())
        return false;
    key = l.left(sp);
    expansion = l.mid(i);
    return true;
}

bool STypeHelp::lookupAbbreviation(const QString &word, QString &out) const
{
    const auto it = abbrevMap.find(word);
    if (it == abbrevMap.end())
        return false;
    out = it->second;
    return true;
}

bool STypeHelp::lookupTagHelp(const QString &tag, QString &out) const
{
    const auto it = tagHelpMap.find(tag.toLower());
    if (it == tagHelpMap.end())
        return false;
    out = it->second;
    return true;
}

// Finds the group by the part before the first '-', then picks its lines that start with the
// property followed by ch. With "border-top" and ':', the line "border-top: ..." fits and
// "border-top-width: ..." does not. True means that the group exists; out is empty when none of
// its lines fits.
bool STypeHelp::lookupCssHelp(const QString &property, char16_t ch, QString &out) const
{
    QString key = property.toLower();
    const qsizetype dash = key.indexOf(u'-');
    if (dash > 0)
        key = key.left(dash);
    const auto it = cssHelpMap.find(key);
    if (it == cssHelpMap.end())
        return false;
    out.clear();
    const QString want = property + QChar(ch);
    for (const QString &line : it->second.split(u'\n')) {
        if (line.startsWith(want)) {
            if (!out.isEmpty())
                out += u'\n';
            out += line;
        }
    }
    return true;
}

namespace {

// Signatures of a name from a tags file (through the tags database):
// "signature : prefix" lines.
void appendTagsSignatures(const QString &tagsPath, const QString &name, const QString &typeName, QString &out)
{
    for (const QString &line : tagsRowsOfName(tagsPath, name)) {
        const qsizetype start = line.indexOf(QStringLiteral("/^"));
        if (start < 0)
            continue;
        const qsizetype from = start + 2;
        const QString kindMark = QStringLiteral("$/;\"\t");
        qsizetype stop = line.indexOf(kindMark, from);
        if (stop >= 0) {
            // A row that carries a kind field is used only when the kind is 'f', a function.
            if (stop + kindMark.size() >= line.size() || line[stop + kindMark.size()] != u'f')
                continue;
        } else {
            // Rows without a kind field end their pattern at "$/", or at the end of the row when
            // it was cut short.
            stop = line.indexOf(QStringLiteral("$/"), from);
            if (stop < 0)
                stop = line.size();
        }
        QString pattern = line.mid(from, stop - from);
        if (typeName.compare(QStringLiteral("CPP"), Qt::CaseInsensitive) == 0
            || typeName.compare(QStringLiteral("JAVA"), Qt::CaseInsensitive) == 0) {
            // Slashes are escaped inside a tags pattern, so a trailing "//" comment shows up as
            // "\/\/".
            const qsizetype cmt = pattern.indexOf(QStringLiteral("\\/\\/"));
            if (cmt >= 0)
                pattern.truncate(cmt);
        }
        qsizetype at = pattern.indexOf(name);
        if (at < 0)
            continue;
        // Include "::"-joined qualifiers in front of the name.
        while (at >= 2 && pattern.mid(at - 2, 2) == QStringLiteral("::")) {
            qsizetype q = at - 2;
            while (q > 0 && isWordUnit(pattern[q - 1].unicode()))
                --q;
            // A leading "::" with no name in front of it is not taken into the signature.
            if (q == at - 2)
                break;
            at = q;
        }
        // For the pattern "int Foo::bar(int n) {" and the name "bar", at moves from 9 back to 4,
        // and the line written is "Foo::bar(int n) : int ".
        const qsizetype brace = pattern.indexOf(u'{', at);
        const QString signature = pattern.mid(at, brace < 0 ? -1 : brace - at).trimmed();
        out += signature + QStringLiteral(" : ") + pattern.left(at) + u'\n';
    }
}

}  // namespace

// Puts the help file entry first, then the signatures from each tags file in the global list. True
// when either source gave text.
bool CTypeSettings::lookupFuncArgs(const QString &fname, QString &out) const
{
    out.clear();
    const auto it = funcArgsMap.find(bools[TB::funcNameIGC] ? fname.toLower() : fname);
    if (it != funcArgsMap.end())
        out = it->second;
    if (global) {
        const QString &tags = global->strings[GS::tags];
        int pos = 0;
        while (pos < tags.size()) {
            const int before = pos;
            const QString file = readEscapedField(tags, pos);
            if (!file.isEmpty()) {
                // Help text has no final line break while tags signatures do, so one is added only
                // where it is needed.
                if (!out.isEmpty() && !out.endsWith(u'\n'))
                    out += u'\n';
                appendTagsSignatures(file, fname, name, out);
            }
            // Ends the loop if reading a field did not advance, which would otherwise repeat
            // forever.
            if (pos == before)
                break;
        }
    }
    return !out.isEmpty();
}

// Skips blanks and closed block comments and returns the next token, leaving pos behind it. False
// means that no code is left: the end was reached, a line comment starts, or a block comment is
// not closed before end. lineStart must be the start of the line that holds pos, since the column
// is counted from it.
bool CTypeSettings::nextCodeToken(QString &out, const char16_t *&pos, const char16_t *lineStart,
                                  const char16_t *end) const
{
    out.clear();
    while (pos < end) {
        while (pos < end && (*pos == u' ' || *pos == u'\t' || *pos == u'\r' || *pos == u'\n'))
            ++pos;
        if (pos >= end)
            return false;
        uint32_t color = 0;
        int len = 0;
        const int column = columnAfter(lineStart, int(pos - lineStart), 0);
        // pos stays on the start of the comment, so a repeated call gives false again.
        if (matchLineComment(lineStart, pos, end, column, color, len, 0))
            return false;
        // 15 is the result when no block comment begins here; other values name the rule whose end
        // mark has to be found.
        const int rule = matchBlockCommentBegin(pos, end, len, color, 0);
        if (rule != 15) {
            const char16_t *p = pos + len;
            int endLen = 0;
            const char16_t *e = findBlockCommentEnd(p, end, rule);
            if (e >= end || !matchBlockCommentEndOf(e, end, endLen, rule)) {
                pos = end;
                return false;
            }
            pos = e + endLen;
            continue;
        }
        break;
    }
    if (pos >= end)
        return false;
    const char16_t *start = pos;
    const char16_t c = *pos;
    // A minus directly before a digit belongs to the number: "a-1" gives "a" and "-1".
    if (c == u'-' && pos + 1 < end && pos[1] >= u'0' && pos[1] <= u'9') {
        ++pos;
        while (pos < end && pos[0] >= u'0' && pos[0] <= u'9')
            ++pos;
    } else if (isWordUnit(c)) {
        while (pos < end && isWordUnit(*pos))
            ++pos;
    } else if (c == u'"' || c == u'\'') {
        ++pos;
        while (pos < end && *pos != c) {
            // Steps over the escaped character, so that an escaped quote does not end the string.
            if (*pos == u'\\' && bools[TB::stringEscBackslash] && pos + 1 < end)
                ++pos;
            ++pos;
        }
        // The closing quote is part of the token; an unclosed string runs up to end.
        if (pos < end)
            ++pos;
    } else if (c == u':' && pos + 1 < end && pos[1] == u':') {
        // Kept as one token because loadHelpFiles looks for it between qualifiers.
        pos += 2;
    } else {
        ++pos;
    }
    out = QString(reinterpret_cast<const QChar *>(start), pos - start);
    return true;
}

bool CTypeSettings::nextCodeToken(const QString &line, int &index, QString &out) const
{
    const char16_t *base = reinterpret_cast<const char16_t *>(line.utf16());
    const char16_t *pos = base + std::clamp(index, 0, int(line.size()));
    const bool found = nextCodeToken(out, pos, base, base + line.size());
    // Written back on failure too, so the caller sees where the scan stopped.
    index = int(pos - base);
    return found;
}

QString outlinePluginDir()
{
    return CSettingsStore::instance().programDir() + QStringLiteral("plugins/");
}

OutlineParseProc CTypeSettings::bindOutlineParser()
{
    // Once bound, the same entry is returned without touching the library again.
    if (m_doParse || strings[TS::outlineDLL].isEmpty())
        return m_doParse;
    // Only a plain file name is accepted, and only from the program's own
    // plugin folder: a setting cannot make the editor load a library from
    // anywhere else.
    QString file = strings[TS::outlineDLL];
    if (file.contains(u'/') || file.contains(u'\\') || file.contains(QStringLiteral("..")))
        return nullptr;
    // QLibrary adds the platform's own suffix to a bare name, so one setting works on each system.
    if (file.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive))
        file.chop(4);
    const QString path = outlinePluginDir() + file;
    if (!m_parserLib)
        m_parserLib = new QLibrary(path);
    if (!m_parserLib->isLoaded() && !m_parserLib->load())
        return nullptr;  // retried on the next call
    // Stays null when the library has no such entry; the next call then looks it up again in the
    // library already loaded.
    m_doParse = reinterpret_cast<OutlineParseProc>(m_parserLib->resolve("doParse"));
    return m_doParse;
}

QString CTypeSettings::globalDiffLogExt() const
{
    return global ? global->strings[GS::diffLogExt] : QString();
}
