#pragma once
// A file type's name: the check before it becomes part of a file or key
// name, and the name a type's settings carry.

#include <QString>

class CTypeSettings;

// Whether a type name may become a file or key name: no separators, no "..",
// no control characters, at most 64 characters. msg receives the refusal.
bool isSafeTypeName(const QString &name, QString *msg = nullptr);

// The name of a type's settings; empty for null.
QString typeNameOf(const CTypeSettings *ts);
