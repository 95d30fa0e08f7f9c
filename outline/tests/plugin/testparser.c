/*
 * An outline parser library written in C, for the tests: every "class"
 * followed by a name and "{" becomes a scope item, every name followed by
 * "(" … ")" and "{" inside such a class a function item "Class::name()".
 * It reaches the editor only through the call table.
 */

#include "outline/outlineparserapi.h"

#include <string.h>

/* Compares the current token with an ASCII string unit by unit; the lengths are compared first, so
   a mere prefix does not match. */
static int isText(const ZnOutlineCalls *calls, void *reader, const char *ascii)
{
    int length = 0;
    const uint16_t *text = calls->tokenText(reader, &length);
    if (length != (int)strlen(ascii))
        return 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] != (uint16_t)(unsigned char)ascii[i])
            return 0;
    }
    return 1;
}

/* Reads up to the "}" that closes an already read "{". */
static void skipBlock(const ZnOutlineCalls *calls, void *reader)
{
    /* Starts at 1 for the brace the caller has read, so in "{ { } }" the inner pair goes to 2 and
       back and the last brace ends the loop. An unclosed block ends with the input. */
    int depth = 1;
    int kind;
    while (depth > 0 && (kind = calls->nextToken(reader)) != ZN_TOKEN_END) {
        if (kind == ZN_TOKEN_SYMBOL && isText(calls, reader, "{"))
            ++depth;
        else if (kind == ZN_TOKEN_SYMBOL && isText(calls, reader, "}"))
            --depth;
    }
}

/* Entered with "class" as the current token. It reads through the class's closing brace, adding
   the scope item first and its functions after it. */
static void parseClass(void *items, void *reader, const ZnOutlineCalls *calls)
{
    uint16_t name[128];
    int nameLength = 0;
    int length = 0;
    const uint16_t *text;
    int comment = calls->commentLine(reader);
    int line;
    if (calls->nextToken(reader) != ZN_TOKEN_WORD) {
        /* Hands the token back so that the loop in doParse sees it. */
        calls->pushBack(reader);
        return;
    }
    text = calls->tokenText(reader, &length);
    /* The cap keeps the name inside its buffer and bounds the titles below: 100 + 2 + 100 + 2 =
       204 units, which fits 256. */
    nameLength = length < 100 ? length : 100;
    memcpy(name, text, (size_t)nameLength * sizeof(uint16_t));
    line = calls->tokenLine(reader);
    /* A forward declaration or a class with a base list has something else here and yields no
       item. */
    if (calls->peekChar(reader) != '{')
        return;
    calls->nextToken(reader);
    calls->addItem(items, ZN_ITEM_SCOPE, 20, 1, name, nameLength, line, comment, 0);
    for (;;) {
        int kind = calls->nextToken(reader);
        if (kind == ZN_TOKEN_END)
            return;
        if (kind == ZN_TOKEN_SYMBOL && isText(calls, reader, "}"))
            return;
        /* A brace that does not directly follow a parameter list, as of an enum or a nested class,
           is skipped whole, so its closing brace is not taken for the class's own. */
        if (kind == ZN_TOKEN_SYMBOL && isText(calls, reader, "{")) {
            skipBlock(calls, reader);
            continue;
        }
        if (kind == ZN_TOKEN_WORD && calls->peekChar(reader) == '(') {
            uint16_t title[256];
            int titleLength = nameLength;
            /* Taken now, since reading the parameters and the body moves the reader on. */
            int fnLine = calls->tokenLine(reader);
            memcpy(title, name, (size_t)nameLength * sizeof(uint16_t));
            title[titleLength++] = ':';
            title[titleLength++] = ':';
            text = calls->tokenText(reader, &length);
            if (length > 100)
                length = 100;
            memcpy(title + titleLength, text, (size_t)length * sizeof(uint16_t));
            titleLength += length;
            title[titleLength++] = '(';
            title[titleLength++] = ')';
            while ((kind = calls->nextToken(reader)) != ZN_TOKEN_END && !isText(calls, reader, ")")) {
            }
            if (calls->nextToken(reader) == ZN_TOKEN_SYMBOL && isText(calls, reader, "{")) {
                skipBlock(calls, reader);
                /* Added after the body is skipped, so that the current line is where the body
                   ended. */
                calls->addItem(items, ZN_ITEM_FUNCTION, 20, 1, title, titleLength, fnLine, 0,
                               calls->currentLine(reader));
            } else {
                /* The token after the parameter list may be the class's closing brace, which the
                   loop must still see. For "f() const {" the word goes back and the body is then
                   skipped as a plain block, without an item. */
                calls->pushBack(reader);
            }
        }
    }
}

#if defined(__GNUC__)
__attribute__((visibility("default")))
#endif
void doParse(void *items, void *reader, const ZnOutlineCalls *calls)
{
    static const uint16_t bad[] = {'b', 'a', 'd'};
    /* A table smaller than the one compiled against may lack entries used below, so nothing is
       called through it. */
    if (!calls || calls->structSize < sizeof(ZnOutlineCalls))
        return;
    while (calls->nextToken(reader) != ZN_TOKEN_END) {
        if (calls->tokenKind(reader) == ZN_TOKEN_WORD && isText(calls, reader, "class"))
            parseClass(items, reader, calls);
    }
    /* An item of no known kind: the editor drops it. */
    calls->addItem(items, 9, 20, 1, bad, 3, 1, 0, 0);
}
