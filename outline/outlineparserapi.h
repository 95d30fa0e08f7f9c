#ifndef ZN_OUTLINEPARSERAPI_H
#define ZN_OUTLINEPARSERAPI_H
/*
 * The calling contract of an outline parser library: a shared library in
 * the program's "plugins" folder, named by a file type's "outlineDLL"
 * setting, that exports
 *
 *     void doParse(void *items, void *reader, const ZnOutlineCalls *calls);
 *
 * The editor hands it the item list of the document and a source reader
 * opened on the document in C mode, both as opaque handles, and a table of
 * plain C functions to read tokens and add items. Nothing of C++ crosses:
 * texts are UTF-16 arrays with a length, numbers are ints. Texts that a
 * call returns stay valid until the next call on the same reader; texts
 * given to addItem are copied. The reader is closed and the items are used
 * when doParse returns. This header is C as well as C++.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Token kinds of nextToken and tokenKind. */
enum { ZN_TOKEN_END = 0, ZN_TOKEN_WORD = 1, ZN_TOKEN_NUMBER = 2, ZN_TOKEN_STRING = 3, ZN_TOKEN_SYMBOL = 4 };

/* Item kinds of addItem. */
enum { ZN_ITEM_HEADING = 1, ZN_ITEM_SCOPE = 2, ZN_ITEM_FUNCTION = 3 };

/* Grows only at its end; a library checks structSize before using a
 * member that a later version added. */
#define ZN_OUTLINE_CALLS_VERSION 1

typedef struct ZnOutlineCalls {
    uint32_t structSize;
    uint32_t version;
    /* Next token (its kind, ZN_TOKEN_END at the end of the text). */
    int (*nextToken)(void *reader);
    /* The next nextToken returns the current token again. */
    void (*pushBack)(void *reader);
    /* Low 8 bits of the next unit that is not a blank, across lines; 0 at the end. */
    int (*peekChar)(void *reader);
    int (*tokenKind)(void *reader);
    const uint16_t *(*tokenText)(void *reader, int *length);
    const uint16_t *(*previousTokenText)(void *reader, int *length);
    /* Line (from 1) and column (UTF-16 units from 0) of the current token. */
    int (*tokenLine)(void *reader);
    int (*tokenColumn)(void *reader);
    int (*currentLine)(void *reader);
    /* First line of the comment in front of the current token, 0 when none. */
    int (*commentLine)(void *reader);
    void (*setCommentLine)(void *reader, int line);
    /* Reading starts again at the line. */
    void (*seekLine)(void *reader, int line);
    /* Appends an item (kind ZN_ITEM_…, level, icon, title, lines). */
    void (*addItem)(void *items, int kind, int level, int icon, const uint16_t *text, int length, int line,
                    int commentLine, int endLine);
} ZnOutlineCalls;

typedef void (*ZnOutlineParseProc)(void *items, void *reader, const ZnOutlineCalls *calls);

#ifdef __cplusplus
}
#endif

#endif
