#pragma once
// Rules of text documents and their frames that need no windows: titles,
// frame captions with their code and newline tags, the names proposed by
// the save dialogs, new-file template lookup, the reload commands and the
// escaping of regular-expression characters.

#include <QString>
#include <QStringList>

#include <vector>

// ---- document titles ----

// The title a document shows for a path: when the path has an extension
// the title ends with "." and it (a trailing " *" is kept at the very end);
// a path without extension leaves the title alone.
QString titleWithExtension(const QString &title, const QString &path);
// The title with a trailing " *" removed (only when it is at least 3 long).
QString titleWithoutModifiedMark(const QString &title);

// ---- frame captions ----

struct SFrameTitleInput {
    bool captionFullPath = false;
    bool captionCharCode = false;
    bool captionNewlineCode = false;
    QString path;   // empty for an untitled document
    QString title;  // the document's title
    bool modified = false;
    int charCode = 255;
    int newlineCode = 255;
    int windowNumber = 0;  // 0 while the document has one frame
};
// " (SJIS CRLF)", " (UTF-8)", "(LF)" or empty, by the two flags.
QString codeNewlineTag(int charCode, int newlineCode, bool withCode, bool withNewline);
// The window text of a text frame: path or title, " *" when modified, tag, ":n".
QString frameWindowText(const SFrameTitleInput &in);
// The title for the window list and the tab: title (":n" when numbered)
// with " *" when modified.
QString frameListTitle(const SFrameTitleInput &in, bool numbered);

// ---- untitled documents ----

// Whether the text has the form of an untitled document's title ("Zuno"
// followed by a decimal digit).
bool hasUntitledTitleForm(const QString &text);
// The title of the n-th untitled document (from 1).
QString untitledTitle(int n);

// ---- save dialog ----

// The default extension of the save dialog from the setting saveDefaultExt:
// "*.*" and empty give none, a leading "*." is dropped.
QString saveDefaultExtension(const QString &setting);
// "名前を付けて保存", with "（デフォルト拡張子：ext）" when there is one.
QString saveDialogTitle(const QString &defaultExt);
// Save As: the path, or the title without its modified mark; a temporary
// document's revision stamp (20 characters: a digit first and '/' fifth)
// is dropped.
QString proposedSaveAsName(const QString &path, const QString &title, bool isTemporary);
// Save of an untitled document: the title cut at the first of " #%;/\"
// with the default extension appended.
QString proposedNameFromTitle(const QString &title, const QString &defaultExt);

// ---- reload ----

// The character code a reload command asks for: 0 detect, 1-6, 254 binary;
// -1 for the plain reload (the type's openCharCode) and -2 for other ids.
int reloadCodeOfCommand(int id);

// ---- new-file templates ----

// The candidates in search order: (folder ".template." ext, folder
// ".template." type) when searching the target folder, then the same in the
// program folder's "template/" folder. Both folders end with '/'.
QStringList newFileTemplateCandidates(const QString &ext, const QString &typeName, const QString &targetDir,
                                      const QString &programDir, bool searchTargetDir);

// ---- regular expressions ----

// Puts a backslash before every unit of ".[]*+?{}|/^$\" (and "()" unless
// viParen), turns a NUL into "\0" when escapeNul; a surrogate pair is
// copied whole. An empty text stays empty.
void escapeRegexChars(QString &text, bool escapeNul, bool viParen);
// The same with viParen from the global setting regexpViParen.
void escapeRegexChars(QString &text, bool escapeNul);

// ---- tags addresses ----

// An address of a tags file entry: a line number or a search pattern.
struct STagsAddress {
    bool valid = false;
    int line = 0;           // an address of digits
    QString pattern;        // unescaped, without '/', '^' and the closing "$/"
    bool anchored = false;  // the pattern began with '^'
    QString scopeKind;      // "struct" or "class" when the entry names one
    QString scopeName;
};
// Parses "/^pattern$/;\"\tm\tstruct:name" or "123"; an address of any other
// form is not valid. A backslash before any unit is dropped (a surrogate
// pair after it stays whole).
STagsAddress parseTagsAddress(const QString &address);
// The patterns tried in turn when the pattern itself is not found: the
// pattern with C comments removed, then the pattern cut after its first '('.
QStringList tagPatternFallbacks(const QString &pattern);

// ---- session files ----

// One line of a session file: a path in double quotes (up to the line's last
// quote) followed by blanks and a decimal line, or a bare path. False for an
// empty line.
bool parseSessionLine(const QString &text, QString &path, int &line);
// What opening a session file's lines one by one comes to, each document
// once however often the lines name it: the paths in the order of their
// first lines, each with the last line above 0 given for it (0: none), and
// in last the index of the one the last line names (its document is the
// active one at the end; -1 without lines).
struct SSessionDocument {
    QString path;
    int line = 0;
};
std::vector<SSessionDocument> sessionDocuments(const QString &text, int *last = nullptr);
