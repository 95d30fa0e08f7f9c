#pragma once
// What the document properties dialog shows of a document and what its
// "更新" changes: counts, file time, character code, byte-order mark,
// write protection, newline code and file type. Filled and applied without
// windows; the dialog only edits the record.

#include <QString>
#include <QtGlobal>

class CZnDoc;

struct SDocProperties {
    QString fileName;  // the document's title
    QString fullPath;
    QString typeName;
    QString lines;                 // logical lines
    QString characters;            // characters other than blanks
    QString charactersWithBlanks;  // all characters (newlines left out)
    QString bytes;                 // the text's size in UTF-16 bytes
    QString modifiedTime;          // "yyyy/MM/dd HH:mm:ss"; empty without a file
    int codeIndex = -1;            // character code − 1 (0 SJIS … 5 UTF-8); −1 none
    bool bom = false;
    bool writeProtected = false;
    bool fileReadOnly = false;  // the file itself cannot be written
    int newlineIndex = 0;       // 0 CR LF, 1 LF, 2 CR
    bool changeNewline = false;
};

// The number with "," between groups of three digits.
QString groupDigits(qint64 n);
SDocProperties collectDocProperties(const CZnDoc &doc);
// The changes between what was shown and what was chosen: byte-order mark,
// write protection, character code, the newline code of every line (one
// undo step, only with changeNewline), then the file type. False with the
// message when the chosen type does not exist (the other changes stand).
bool applyDocProperties(CZnDoc &doc, const SDocProperties &shown, const SDocProperties &chosen, QString &message);
