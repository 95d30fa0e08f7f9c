#pragma once
// What carries the open documents across runs: the profile section
// "openedDocuments" (the documents open at the last exit, each "path" or
// "path|line,offset" with the logical caret position of a text document)
// and session files (one document a line: "\"path\" line" for a text
// document, the bare path for others).

#include <QByteArray>
#include <QString>
#include <QList>
#include <QStringList>

#include <vector>

// ---- "openedDocuments" ----

struct SOpenedDocument {
    QString path;
    int line = -1;  // logical line from 1 and offset; -1 when not stored
    int offset = -1;
};
// "path" or "path|line,offset" (a position is written when line > 0).
QString openedDocumentEntry(const SOpenedDocument &d);
// The path before the last '|' when the rest reads as "line,offset" (both
// -1 when it does not), else the whole value.
SOpenedDocument parseOpenedDocumentEntry(const QString &value);
// Writes "count" and "file1" … for the entries, then deletes the entries
// after them as long as such a value exists; nothing for an empty list. An
// entry open in the binary editor (its index from 0 in binaryEntries) gets
// "binary<n>" = 1 beside "file<n>": a build without the mark opens the file
// as it always did, and a list without marks opens its files as before.
void writeOpenedDocuments(const QStringList &entries, const QList<int> &binaryEntries = {});
// Whether entry n (from 1) was open in the binary editor.
bool openedDocumentInBinary(int n);
// "file1" … "file<count>" up to the first empty value.
QStringList readOpenedDocuments();

// ---- session files ----

struct SSessionEntry {
    QString path;
    int line = 0;  // logical line from 1 of a text document, 0 for others
};
// The bytes of a session file: UTF-8 with a byte-order mark, CR LF line
// ends. A path holding a line break cannot be written as a line; it is
// left out and named in skipped.
QByteArray sessionFileBytes(const std::vector<SSessionEntry> &entries, QStringList *skipped = nullptr);
// The text of session file bytes in their detected code (a byte-order mark,
// else UTF-8 when the bytes are valid UTF-8, else CP932).
QString sessionFileText(const QByteArray &bytes);
