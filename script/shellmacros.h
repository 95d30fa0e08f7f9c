#pragma once
// The placeholders of command lines: "%" the current file, "#" the previous
// one, "&f" and its relatives parts of the current file's name, "~" the
// home folder, "~zns" the script folder and "~name" a folder alias, "%%" and
// "##" the characters themselves.
//
// Two forms. A plain expansion (file arguments, new names) inserts the
// values as they are and drops the quotes around a whole result. A shell
// expansion (command lines run by /bin/sh) inserts each value so that the
// shell reads it back as exactly that text, whatever quoting the template
// has around the placeholder: one single-quoted word outside quotes, the
// single-quote escape inside a single-quoted stretch, backslash escapes
// inside a double-quoted one. A file name can never change what the command
// does.

#include <QString>
#include <functional>

enum class EMacroQuoting { Plain, Shell };

struct SCommandMacroContext {
    QString currentPath;    // the view's document path (empty: none)
    QString alternatePath;  // the previous document's path (empty: none)
    QString homeDir;        // empty: the user's home folder
    QString scriptDir;      // "~zns"
    QString tempDir;        // where the project's file list goes ("&L")
    // A folder alias by name; false when there is none.
    std::function<bool(const QString &name, QString &value)> alias;
};

// A text as one single-quoted word of /bin/sh.
QString shellQuoted(const QString &text);

// Expands the placeholders of a command template; false with the reason in
// message when a placeholder has no value or the aliases refer to each other
// in a cycle. fileListUsed (when given) is set when "&L" occurred.
bool expandCommandMacros(QString &out, const QString &templ, const SCommandMacroContext &context, QString *message,
                         bool *fileListUsed = nullptr, EMacroQuoting quoting = EMacroQuoting::Shell);
