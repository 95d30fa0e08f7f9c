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

// The reason a symbolic link at path cannot be followed (ELOOP for a loop,
// EACCES, ...); 0 when path is no link, when the link leads to an existing
// file, or when it leads to a missing one (then the file may be created).
int unresolvedLinkError(const QString &path);

// "ファイル保存できませんでした。" followed by why (the engine's last save
// error, which names the system's reason), after separator when there is one.
QString saveFailedMessage(const QString &reason, const QString &separator = QStringLiteral(" "));

// A message for a box that wraps its lines: a run of more than `run`
// characters without a blank (a long path or file name) gets zero-width
// spaces after its '/' and every `run` characters, where the box may break
// it, so that it is shown whole instead of cut off at the box's edge.
QString wrappableMessage(const QString &text, int run = 40);

// The text of a message box: a run of more than `longest` characters
// without a blank (a deep or hostile path) keeps its start and its end (the
// file's name) with "…" between; a text of more than 20 rows of about 60
// columns (a wide character takes two, a line end starts a row: a long path
// with blanks or line ends in it) keeps its first and last rows with "…"
// between. So the box stays smaller than the screen and its buttons within
// reach; the text is then wrappable as wrappableMessage makes it. The
// breaks wrappableMessage put in do not count as characters; a text with
// neither comes back as it is.
QString boxMessage(const QString &text, int longest = 240);
