// Markup helpers of completion.

#include "outline/htmlcompletion.h"

#include "engine/enginelines.h"
#include "outline/completion.h"
#include "settings/typelayout.h"

namespace {

// Only ASCII letters, digits and the underscore count, so an accented letter ends a tag name just
// as a blank does.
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

// The tag at offset when it is one of the names ("<tr", "</td"…), compared
// without case and followed by a non-identifier character.
int tagAt(const QString &line, int offset, std::initializer_list<const char *> names)
{
    // The result is a position in names, so htmlCellTags depends on the order in which it lists
    // them; a new name in the middle shifts its numbers.
    int index = 0;
    for (const char *n : names) {
        const QLatin1StringView name(n);
        if (QStringView(line).mid(offset).startsWith(name, Qt::CaseInsensitive)) {
            const int after = offset + int(name.size());
            // The end of the line closes a name too. The test keeps "<tr" from matching "<track"
            // and "<th" from matching "<thead"; after such a miss the remaining names are still
            // tried.
            if (after >= line.size() || !isIdent(line[after]))
                return index;
        }
        ++index;
    }
    return -1;
}

}  // namespace

bool htmlNextItemTags(const CEngineLines &engine, int line, QString &startTag, QString &endTag)
{
    for (int l = line - 1; l >= 1; --l) {
        QString s = engine.lineContent(l).toString();
        const QStringList tokens = codeTokens(s, true);
        // A line without tokens ends the search, so a list or table is not continued across it.
        if (tokens.isEmpty())
            return false;
        // Lines of plain text between the caret and the tag are passed over.
        if (tokens[0] != u"<")
            continue;
        if (tokens.size() < 2)
            return false;
        const QString t = tokens[1].toLower();
        // An opening list tag and an earlier item both ask for another item. It gets no end tag,
        // hence the cleared endTag, which htmlContinuation tests.
        if (t == u"li" || t == u"ol" || t == u"ul") {
            startTag = QStringLiteral("<li>");
            endTag.clear();
            return true;
        }
        if (t == u"table" || t == u"tr") {
            startTag = QStringLiteral("<tr>");
            endTag = QStringLiteral("</tr>");
            return true;
        }
        // End tags and these text tags say nothing about the surrounding structure, so the search
        // goes on above them; another tag ends it without a result.
        if (t == u"/" || t == u"p" || t == u"br" || t == u"pre")
            continue;
        return false;
    }
    return false;
}

bool htmlCellTags(const QString &line, int offset, QString &startTag, QString &endTag)
{
    // The caret must stand exactly between a ">" and a "<". The range checks come first because
    // both neighbours are read.
    if (offset < 1 || offset >= line.size() || line[offset - 1] != u'>' || line[offset] != u'<')
        return false;
    // Finds where the tag that ends at the caret begins. Starting at offset - 1 leaves out the "<"
    // at the caret itself.
    const qsizetype open = line.lastIndexOf(u'<', offset - 1);
    if (open < 0)
        return false;
    const int before = tagAt(line, int(open), {"<tr", "</td", "</th"});
    const int at = tagAt(line, offset, {"</tr", "<td", "<th"});
    if (before < 0 || at < 0)
        return false;
    // before: 0 <tr, 1 </td, 2 </th; at: 0 </tr, 1 <td, 2 <th.
    if ((before == 1 && at == 2) || (before == 2 && at == 1))
        return false;
    // A header cell is made beside another header cell or between "</th" and "</tr"; an empty row
    // "<tr></tr>" gets a td.
    const bool th = (before == 2 && (at == 2 || at == 0)) || (before == 0 && at == 2);
    // The case of the tag before the caret: its last letter.
    int last = int(open) + 1;
    // Stops at the first character that is neither a letter nor a slash, so attributes have no
    // say: in "<TR class=x>" the scan ends behind the R, which makes the new tags upper case.
    while (last < offset && (isAsciiLetter(line[last]) || line[last] == u'/'))
        ++last;
    bool upper = false;
    for (int i = last - 1; i > open; --i)
        if (isAsciiLetter(line[i])) {
            upper = line[i].isUpper();
            break;
        }
    QString name = th ? QStringLiteral("th") : QStringLiteral("td");
    if (upper)
        name = name.toUpper();
    startTag = u'<' + name + u'>';
    endTag = QStringLiteral("</") + name + u'>';
    return true;
}

bool htmlEndStartTag(const QString &line, int offset, QString &text)
{
    // The length test goes first, as the two characters after offset are read next.
    if (offset + 2 >= line.size() || line[offset] != u'<' || line[offset + 1] != u'/'
        || !isAsciiLetter(line[offset + 2]))
        return false;
    // Digits belong to the name, so "</h1>" yields "</h1><h1>".
    int e = offset + 2;
    while (e < line.size() && (isAsciiLetter(line[e]) || line[e].isDigit()))
        ++e;
    const QString name = line.mid(offset + 2, e - offset - 2);
    text = QStringLiteral("</") + name + QStringLiteral("><") + name + u'>';
    return true;
}

bool isInlineTag(const QString &name)
{
    static const QStringList kInline = {QStringLiteral("a"),
                                        QStringLiteral("b"),
                                        QStringLiteral("i"),
                                        QStringLiteral("u"),
                                        QStringLiteral("font"),
                                        QStringLiteral("span")};
    return kInline.contains(name, Qt::CaseInsensitive);
}

int takeRepeatCount(QString &element)
{
    // Scans back over trailing ASCII digits. For "li*3" i stops at 3, right behind the star; the
    // count becomes 3 and the element "li".
    int i = int(element.size());
    while (i > 0 && element[i - 1].isDigit() && element[i - 1].unicode() < 0x80)
        --i;
    // A number without a star stays part of the name, as in "h1", and at least one character must
    // stand in front of the star, so "*3" is left as it is.
    if (i == int(element.size()) || i < 2 || element[i - 1] != u'*')
        return 1;
    // A number too large for an int converts to 0. The suffix is removed all the same, and
    // zenCodingExpand raises the count to 1.
    const int count = element.mid(i).toInt();
    element.truncate(i - 1);
    return count;
}

QString zenParseElement(QString &element, int &adjust)
{
    adjust = 0;
    qsizetype cut = 0;
    // The name reaches up to the first "#" or "."; each later segment runs from its mark to the
    // next one. "div#main.a.b" becomes div id="main" class="a b".
    while (cut < element.size() && element[cut] != u'#' && element[cut] != u'.')
        ++cut;
    const QString name = element.left(cut);
    QString tag = name;
    bool classSeen = false;
    qsizetype i = cut;
    while (i < element.size()) {
        const QChar kind = element[i];
        qsizetype e = i + 1;
        while (e < element.size() && element[e] != u'#' && element[e] != u'.')
            ++e;
        const QString segment = element.mid(i + 1, e - i - 1);
        if (kind == u'.' && classSeen) {
            // A further class joins the existing attribute: the closing quote is taken off, the
            // name added after a blank, and the quote put back.
            tag.chop(1);
            tag += u' ' + segment + u'"';
        } else {
            tag += kind == u'#' ? QStringLiteral(" id=\"") : QStringLiteral(" class=\"");
            tag += segment + u'"';
            if (kind == u'.')
                classSeen = true;
        }
        i = e;
    }
    // With adjust at -2 the caret column in zenCodingExpand moves back over the ">" and the second
    // quote, from 11 to 9 in <a href=""></a>.
    if (name == u"a") {
        tag += QStringLiteral(" href=\"\"");
        adjust = -2;
    }
    // The caller needs the bare name for the end tag and for the inline test, so the attributes
    // live only in the returned text.
    element = name;
    return tag;
}

QString zenCodingExpand(const QString &abbreviation, const QString &firstIndent, const QString &step, SZenCaret &caret)
{
    caret = SZenCaret();
    const QString &R = firstIndent;
    const QStringList levels = abbreviation.split(u'>');
    QString text;
    for (qsizetype li = levels.size() - 1; li >= 0; --li) {
        const QString &level = levels[li];
        if (level == u"ul+" || level == u"ol+") {
            const QString n = level.left(2);
            text += u'<' + n + QStringLiteral(">\n") + R + QStringLiteral("<li></li>\n</") + n + u'>';
            // The caret goes behind the first inner start tag, one line down; the 4 is the length
            // of "<li>".
            caret.lines += 1;
            caret.column += int(R.size()) + 4;
            continue;
        }
        if (level == u"dl+") {
            text +=
                QStringLiteral("<dl>\n") + R + QStringLiteral("<dt></dt>\n") + R + QStringLiteral("<dd></dd>\n</dl>");
            caret.lines += 1;
            caret.column += int(R.size()) + 4;
            continue;
        }
        if (level == u"table+") {
            text += QStringLiteral("<table>\n") + R + QStringLiteral("<tr>\n") + R + step
                    + QStringLiteral("<td></td>\n") + R + QStringLiteral("</tr>\n</table>");
            // The cell is two lines down and indented by both R and step, so both widths count.
            caret.lines += 2;
            caret.column += int(R.size() + step.size()) + 4;
            continue;
        }
        const QStringList siblings = level.split(u'+');
        QStringList results(siblings.size());
        // Runs from right to left, but results is filled by index and keeps the written order.
        // Only the last sibling receives the inner levels.
        for (qsizetype si = siblings.size() - 1; si >= 0; --si) {
            QString element = siblings[si];
            const QString inner = si == siblings.size() - 1 ? text : QString();
            const int count = takeRepeatCount(element);
            int adjust = 0;
            const QString start = zenParseElement(element, adjust);
            QString one;
            if (inner.isEmpty() || isInlineTag(element)) {
                one = u'<' + start + u'>' + inner + QStringLiteral("</") + element + u'>';
                if (si == 0) {
                    // The 2 stands for the angle brackets around the start tag. An anchor drops
                    // the column gathered so far, because the caret belongs in its href rather
                    // than in the inner element.
                    const int add = int(start.size()) + adjust + 2;
                    caret.column = adjust < 0 ? add : caret.column + add;
                }
            } else {
                QString body = inner;
                // Indents every further line of the body by one level; outer passes repeat this,
                // so deeper lines gather one R per block level.
                body.replace(u'\n', u'\n' + R);
                one = u'<' + start + QStringLiteral(">\n") + R + body + QStringLiteral("\n</") + element + u'>';
                caret.lines += 1;
                if (si == 0)
                    caret.column += int(R.size());
            }
            QStringList copies;
            for (int n = 1; n <= std::max(1, count); ++n) {
                QString c = one;
                // Works on a copy so that "$" is still there for the next number: "li.i$*2" gives
                // the classes i1 and i2. Inner levels were numbered in their own pass already.
                copies.append(c.replace(u'$', QString::number(n)));
            }
            results[si] = copies.join(u'\n');
        }
        text = results.join(u'\n');
    }
    return text;
}

// ---------------------------------------------------------------------------
// The view's markup steps

bool CCompletion::prepareClosingTag(const STextPos &caret)
{
    QString name;
    // When the view names no open tag, the line left of the caret is searched backwards for the
    // nearest "<" followed by a letter, which passes over end tags.
    if (!m_view->findUnclosedTag(caret, name) || name.isEmpty()) {
        const QString line = lineText(caret.line).left(caret.offset);
        for (qsizetype i = line.size() - 2; i >= 0; --i)
            if (line[i] == u'<' && isAsciiLetter(line[i + 1])) {
                qsizetype e = i + 1;
                // A colon is allowed for prefixed names such as "svg:rect", while an underscore
                // ends the name.
                while (e < line.size() && (isIdent(line[e]) || line[e] == u':') && line[e] != u'_')
                    ++e;
                name = line.mid(i + 1, e - i - 1);
                break;
            }
    }
    if (name.isEmpty())
        return false;
    m_closingTag = QStringLiteral("</") + name + u'>';
    m_closingTagMode = true;
    m_prefix.clear();
    m_wordStart = caret;
    m_caretAtCollection = caret;
    m_caretAtCollection.line = 0;
    return true;
}

bool CCompletion::htmlContinuation()
{
    if (!isHtml())
        return false;
    const STextPos caret = m_view->caret();
    const QString line = lineText(caret.line);
    QString start, end;
    int fnb = 0;
    while (fnb < line.size() && (line[fnb] == u' ' || line[fnb] == u'\t'))
        ++fnb;
    // Items and rows are continued only with the caret at the first non-blank character or at the
    // end of a blank line; otherwise only the cell case remains.
    const bool next = caret.offset == fnb && htmlNextItemTags(*m_view->engineLines(), caret.line, start, end);
    if (!next && !htmlCellTags(line, caret.offset, start, end))
        return false;
    // The end tag goes in before the start tag, so the pair reads correctly only while this first
    // call leaves the caret in front of the inserted text.
    if (!end.isEmpty())
        m_view->insertString(end, false);
    m_view->insertString(start, true);
    return true;
}

bool CCompletion::canInsertEndStartTag()
{
    const STextPos caret = m_view->caret();
    QString text;
    // Makes the same test as insertEndStartTag and drops the text, so both agree for the same
    // caret and line.
    return htmlEndStartTag(lineText(caret.line), caret.offset, text);
}

bool CCompletion::insertEndStartTag()
{
    const STextPos caret = m_view->caret();
    QString text;
    if (!htmlEndStartTag(lineText(caret.line), caret.offset, text))
        return false;
    m_view->insertString(text, true);
    return true;
}

bool CCompletion::zenCoding()
{
    const STypeLayout *ts = typeLayoutOf(type());
    if (!ts || !ts->bools[TB::HTMZenCoding])
        return false;
    const STextPos caret = m_view->caret();
    const QString line = lineText(caret.line);
    // The caret may stand beyond the end of the line, so it is cut back before characters are
    // read.
    const int end = std::min<int>(caret.offset, int(line.size()));
    int start = end;
    // Steps back over blanks before the caret, then over the abbreviation. The blanks stay in the
    // replaced range and are trimmed only from the abbreviation.
    while (start > 0 && (line[start - 1] == u' ' || line[start - 1] == u'\t'))
        --start;
    while (start > 0 && line[start - 1] != u' ' && line[start - 1] != u'\t')
        --start;
    if (start >= end)
        return false;
    const QString abbreviation = line.mid(start, end - start).trimmed();
    if (abbreviation.isEmpty())
        return false;
    const QString lead = line.left(start);
    // Only a purely blank lead is repeated on the following lines; behind other text they get no
    // extra indentation.
    const bool allBlank = std::all_of(lead.begin(), lead.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
    const QString indent = allBlank ? lead : QString();
    const int column = ts->columnAfter(reinterpret_cast<const char16_t *>(line.utf16()), start, 0);
    QString first, step;
    if (ts->bools[TB::softTab]) {
        // The first level reaches to the next tab stop and deeper ones take a full tab width. From
        // column 2 with the next stop at 4, first is two blanks.
        first = QString(std::max(1, ts->nextTabStop(column) - column), u' ');
        step = QString(std::max(1, int(ts->ints[TI::tabWidth])), u' ');
    } else {
        first = step = QStringLiteral("\t");
    }
    SZenCaret at;
    QString text = zenCodingExpand(abbreviation, first, step, at);
    if (!indent.isEmpty() && text.contains(u'\n')) {
        at.column += int(indent.size());
        text.replace(u'\n', u'\n' + indent);
    }
    m_view->beginUndoGroup();
    m_view->replaceRange(STextPos(caret.line, start), STextPos(caret.line, end), text);
    m_view->endUndoGroup();
    // On a later line the column counts from the start of that line, indentation included: "ul>li"
    // behind two blanks with a hard tab lands one line down at column 7.
    if (at.lines != 0)
        m_view->setCaret(STextPos(caret.line + at.lines, at.column));
    else
        m_view->setCaret(STextPos(caret.line, start + at.column));
    return true;
}
