#pragma once
// The template expansion of an engine's whole text: new files from a
// template, inserted files and short texts.

#include <QString>

class CEditEngine;

// %UserName%, %UserMail%, %FileName%, %FileNameNoExt%, %FileNameNoExtUpper%,
// %FileNameNoExtCapital% (from path) and %Date% (today by dateFormat,
// "%d-%b-%Y" when empty) become their values and "%%" a percent sign. The
// character code, newline code and byte-order mark stay. True when the text
// changed.
bool expandTemplate(CEditEngine &engine, const QString &path, const QString &userName, const QString &userMail,
                    const QString &dateFormat);
