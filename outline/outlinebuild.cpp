// The engine's outline pass: the parser's items, then the heading lines.

#include "outline/outlinebuild.h"

#include "engine/enginelines.h"
#include "engine/engineside.h"
#include "outline/outlineparserapi.h"
#include "outline/outlineparsers.h"
#include "outline/sourcereader.h"
#include "settings/typesettings.h"

#include <algorithm>

namespace {

// The pointer must be the CSourceReader that runOutlineParserLibrary passed on; the cast checks
// nothing.
CSourceReader *readerOf(void *reader)
{
    return static_cast<CSourceReader *>(reader);
}

// Hands out the string's own buffer without a copy, so the pointer is good only while that string
// lives unchanged. A caller may pass null for length.
const uint16_t *textOut(const QString &text, int *length)
{
    if (length)
        *length = int(text.size());
    return reinterpret_cast<const uint16_t *>(text.utf16());
}

int callNextToken(void *r)
{
    // A null reader reports the end of the text, so a parser loop that waits for the end token
    // still stops.
    return r ? readerOf(r)->nextToken() : ZN_TOKEN_END;
}

void callPushBack(void *r)
{
    if (r)
        readerOf(r)->pushBack();
}

int callPeekChar(void *r)
{
    return r ? readerOf(r)->peekChar() : 0;
}

int callTokenKind(void *r)
{
    return r ? readerOf(r)->tokenKind() : ZN_TOKEN_END;
}

const uint16_t *callTokenText(void *r, int *length)
{
    // Static, so the empty text handed out for a null reader outlives the call.
    static const QString none;
    return textOut(r ? readerOf(r)->tokenText() : none, length);
}

const uint16_t *callPreviousTokenText(void *r, int *length)
{
    static const QString none;
    return textOut(r ? readerOf(r)->previousTokenText() : none, length);
}

int callTokenLine(void *r)
{
    return r ? readerOf(r)->tokenLine() : 0;
}

int callTokenColumn(void *r)
{
    return r ? readerOf(r)->tokenColumn() : 0;
}

int callCurrentLine(void *r)
{
    return r ? readerOf(r)->currentLine() : 0;
}

int callCommentLine(void *r)
{
    return r ? readerOf(r)->commentLine() : 0;
}

void callSetCommentLine(void *r, int line)
{
    if (r)
        readerOf(r)->setCommentLine(std::max(line, 0));
}

void callSeekLine(void *r, int line)
{
    if (r)
        readerOf(r)->seekLine(line);
}

void callAddItem(void *items, int kind, int level, int icon, const uint16_t *text, int length, int line,
                 int commentLine, int endLine)
{
    // A library's mistakes must not corrupt the list: unknown kinds are
    // dropped, the rest is brought into range.
    if (!items || kind < ZN_ITEM_HEADING || kind > ZN_ITEM_FUNCTION)
        return;
    // The characters are copied, so the library may reuse its buffer afterwards. A null text or a
    // length of 0 or less gives an empty title.
    const QString title = text && length > 0 ? QString(reinterpret_cast<const QChar *>(text), length) : QString();
    // Clamps before narrowing, since a bare cast would wrap: 300 becomes 255 instead of 44, and -1
    // becomes 0 instead of 255.
    auto byte = [](int v) { return quint8(std::clamp(v, 0, 255)); };
    static_cast<SOutlineItemList *>(items)->emplace_back(
        byte(kind), byte(level), title, std::max(line, 0), std::max(commentLine, 0), std::max(endLine, 0), byte(icon));
}

}  // namespace

const ZnOutlineCalls &outlineParserCalls()
{
    // The entries are matched to the fields of ZnOutlineCalls by position, so their order must
    // follow the struct. Being static, the table stays valid after a parser returns.
    static const ZnOutlineCalls calls = {sizeof(ZnOutlineCalls),
                                         ZN_OUTLINE_CALLS_VERSION,
                                         callNextToken,
                                         callPushBack,
                                         callPeekChar,
                                         callTokenKind,
                                         callTokenText,
                                         callPreviousTokenText,
                                         callTokenLine,
                                         callTokenColumn,
                                         callCurrentLine,
                                         callCommentLine,
                                         callSetCommentLine,
                                         callSeekLine,
                                         callAddItem};
    return calls;
}

void runOutlineParserLibrary(void *doParse, SOutlineItemList &items, CEditEngine &engine)
{
    CSourceReader *reader = nullptr;
    CSourceReader::openOnEngine(reader, &engine, true);
    // The list and the reader travel through the library as plain pointers and come back as the
    // first argument of the call functions. doParse must really have this signature, as the cast
    // cannot check it.
    reinterpret_cast<ZnOutlineParseProc>(doParse)(&items, reader, &outlineParserCalls());
    // The reader ends with this call, so a library must not keep the pointer for later use.
    CSourceReader::close(reader);
}

void appendHeadingItems(SOutlineItemList &items, const CEngineLines &engine, const CTypeSettings &ts)
{
    if (ts.outlineHeadings.empty())
        return;
    QString marker;
    QString title;
    // Lines count from 1, and the last one is included.
    for (int line = 1; line <= engine.lineCount(); ++line) {
        int length = 0;
        const QChar *text = engine.getLineText(line, length);
        if (!text)
            continue;
        const char16_t *first = reinterpret_cast<const char16_t *>(text);
        SOutlineMatch match;
        const SOutlineHeading *rule = ts.matchOutlineHeading(first, first + length, match, 0);
        if (!rule)
            continue;
        // Only the title is used; level and icon come from the matching rule.
        ts.parseOutlineHeading(first, first + length, marker, title);
        // The two zeros are the comment line and the end line, so a heading carries no range of
        // its own.
        items.emplace_back(SOutlineItem::KindHeading, rule->level, title, line, 0, 0, rule->icon);
    }
}

int SEngineOutline::findItemIndex(int line) const
{
    // The first item past the line; the one before it is the answer.
    const auto after = std::upper_bound(
        items.begin(), items.end(), line, [](int l, const SOutlineItem &item) { return l < item.line; });
    return int(after - items.begin()) - 1;
}

SEngineOutline &engineOutline(CEditEngine &engine)
{
    return attachment<SEngineOutline>(engine);
}

const SEngineOutline &engineOutline(const CEditEngine &engine)
{
    // One shared empty outline serves every engine without its own, so reading never attaches
    // anything.
    static const SEngineOutline none;
    const SEngineOutline *outline = findAttachment<SEngineOutline>(engine);
    return outline ? *outline : none;
}

// Adds to items without clearing them, so a caller that wants a fresh outline passes an empty
// list. The engine's stored items are not touched here, only its built flag.
void buildOutline(CEditEngine &engine, SOutlineItemList &items, CTypeSettings *ts)
{
    if (ts) {
        if (void *doParse = ts->bindOutlineParser()) {
            runOutlineParserLibrary(doParse, items, engine);
        } else {
            CSourceReader *reader = nullptr;
            CSourceReader::openOnEngine(reader, &engine, true);
            runBuiltinOutlineParser(ts->typeName(), items, *reader);
            CSourceReader::close(reader);
        }
        // Headings come after all the parser's items, whatever their lines, so the combined list
        // need not be in the line order that findItemIndex relies on.
        appendHeadingItems(items, *engineSide<CEngineLines>(&engine), *ts);
    }
    // Set without type settings too, when nothing was added, so built does not mean that there are
    // items.
    engineOutline(engine).built = true;
}
