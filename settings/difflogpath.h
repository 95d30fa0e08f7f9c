#pragma once
// Where the generation-backup log of a document lives, by the diff log
// settings of a set of global values (the folder is created when missing).

#include <QString>

class CGlobalValues;

QString diffLogDirOf(const CGlobalValues &values, const QString &docPath);
QString diffLogPathOf(const CGlobalValues &values, const QString &docPath);
// The same by the process-wide settings; empty before they exist or for an
// empty path.
QString globalDiffLogPathOf(const QString &docPath);
