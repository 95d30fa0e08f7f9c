#pragma once
// The remembered caret positions of recent files ("MRUFileLines"): entries
// "path|line,offset", oldest first, at most nFilePos of them.

#include <QString>
#include <QStringList>

#include <vector>

struct SMruFileLine {
    QString path;
    int line = 0;
    int offset = 0;
};

QString mruFileLineEntry(const SMruFileLine &e);
// False for an entry without '|' or without a position.
bool parseMruFileLine(const QString &entry, SMruFileLine &out);

// One document's position: entries without '|' and the first entry of the
// same path go, the entry is appended, only the newest `max` stay.
QStringList updateMruFileLines(QStringList entries, const SMruFileLine &e, int max);
// The flush at exit: the entries of the open documents' paths and entries
// without '|' go, one entry per document is appended in order, the newest
// `max` stay. False (entries unchanged) when there is no such document.
bool flushMruFileLines(QStringList &entries, const std::vector<SMruFileLine> &docs, int max);
// The newest remembered position of a path; false when none.
bool lookupMruFileLine(const QStringList &entries, const QString &path, SMruFileLine &out);

// The profile section "MRUFileLines" ("count", "fileLine1" …).
QStringList readMruFileLines();
// Nothing is written when max is 0.
void writeMruFileLines(const QStringList &entries, int max);
