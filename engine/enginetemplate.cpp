// The template expansion of a text: new files from a template, inserted
// files and short texts.

#include "engine/enginetemplate.h"

#include "engine/editengine.h"
#include "engine/timeformat.h"

#include <QFileInfo>
#include <utility>

// Replaces the %...% variables in the engine's whole text with the file's name forms, the user's
// data and the date. One pass over a copy of the text builds the result, so inserted values are
// not scanned again. The engine is refilled, and true returned, when the result differs.
bool expandTemplate(CEditEngine &engine, const QString &path, const QString &userName, const QString &userMail,
                    const QString &dateFormat)
{
    const QString name = QFileInfo(path).fileName();
    const QString noExt = QFileInfo(path).completeBaseName();
    // The rest of the name is lowered too: "myFILE.txt" gives "Myfile".
    QString capital = noExt.toLower();
    if (!capital.isEmpty())
        capital[0] = capital[0].toUpper();
    const QString date = formatCTime(dateFormat.isEmpty() ? QStringLiteral("%d-%b-%Y") : dateFormat);
    const std::pair<QString, QString> vars[] = {
        {QStringLiteral("%UserName%"), userName},
        {QStringLiteral("%UserMail%"), userMail},
        {QStringLiteral("%FileName%"), name},
        {QStringLiteral("%FileNameNoExt%"), noExt},
        {QStringLiteral("%FileNameNoExtUpper%"), noExt.toUpper()},
        {QStringLiteral("%FileNameNoExtCapital%"), capital},
        {QStringLiteral("%Date%"), date},
    };
    const QString original = engine.text();
    QString out;
    for (qsizetype i = 0; i < original.size();) {
        if (original[i] == u'%') {
            // Tested before the variables so that a doubled sign escapes one: "%%Date%%" comes out
            // as "%Date%".
            if (QStringView(original).mid(i, 2) == QLatin1String("%%")) {
                out += u'%';
                i += 2;
                continue;
            }
            bool matched = false;
            for (const auto &[key, value] : vars)
                if (QStringView(original).mid(i).startsWith(key)) {
                    out += value;
                    i += key.size();
                    matched = true;
                    break;
                }
            if (matched)
                continue;
        }
        // A percent sign that starts no known variable is copied as it stands.
        out += original[i++];
    }
    if (out == original)
        return false;
    // Taken before the text is cleared and set again after the refill, so the expansion keeps the
    // document's code, newline and byte-order mark.
    const quint8 code = engine.charCode(), nl = engine.newlineCode();
    const bool bom = engine.hasBom();
    engine.clearText();
    engine.appendMultiline(out, true);
    engine.setCharCode(code);
    engine.setNewlineCode(nl);
    engine.setHasBom(bom);
    return true;
}
