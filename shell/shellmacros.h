#pragma once
// The placeholders of a shell command typed after '!' (and of the tool
// commands): "%" the current file, "#" the previous one, "&f" and its
// relatives parts of the current file's name, "%%" and "##" the characters
// themselves. Each value goes into the command as one single-quoted word of
// /bin/sh, so that a file name can never change what the command does.

#include <QString>

struct SCommandMacroContext {
    QString currentPath;    // the view's document path (empty: none)
    QString alternatePath;  // the previous document's path (empty: none)
    QString homeDir;
};

// A text as one single-quoted word of /bin/sh.
QString shellQuoted(const QString &text);
// Expands the placeholders of a command template; false with the reason in
// message when a placeholder has no value.
bool expandCommandMacros(QString &out, const QString &templ, const SCommandMacroContext &context, QString *message);
