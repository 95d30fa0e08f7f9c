#pragma once
// The check of a file type's name before it becomes part of a file or key name.

#include <QString>

// Whether a type name may become a file or key name: no separators, no "..",
// no control characters, at most 64 characters. msg receives the refusal.
bool isSafeTypeName(const QString &name, QString *msg = nullptr);
