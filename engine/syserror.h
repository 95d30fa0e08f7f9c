#pragma once
// The reasons system calls give for a failure, as the user reads them. The
// C library words them in English under the C locale (and Qt's file errors
// carry its words); the common ones a user meets while loading and saving
// are given in Japanese, any other stays as the library words it.

#include <QString>

// The reason for errno value error.
QString systemErrorText(int error);
// A text that may hold the C library's English wording of a reason (as
// QFileDevice::errorString does): each common reason in it becomes its
// Japanese text; everything else is left as it is.
QString localizeSystemReasons(const QString &text);
