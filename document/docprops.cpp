/*
 * Moves a document's properties into a plain record and carries edits of that record back.
 * collectDocProperties fills it from the document, the engine text and the file on disk;
 * applyDocProperties gets the record as shown and as chosen and acts on the differences, so
 * untouched fields leave the document alone. Both use the same index for the character code, the
 * code minus one, and must change together.
 */
#include "document/docprops.h"

#include "engine/charcode.h"
#include "engine/engineedit.h"
#include "engine/linerange.h"
#include "document/zndoc.h"

#include <QFileInfo>

QString groupDigits(qint64 n)
{
    QString digits = QString::number(n < 0 ? -n : n);
    // Working from the right keeps the positions still to come valid: 1234567 gets a comma at 4,
    // then at 1, giving 1,234,567. Stopping at 0 keeps 123 from becoming ,123.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

SDocProperties collectDocProperties(const CZnDoc &doc)
{
    SDocProperties p;
    const CEngineText *e = doc.engineText();
    p.fileName = doc.title();
    p.fullPath = doc.pathName();
    p.typeName = doc.typeName();
    if (!e)
        return p;
    int nonBlank = 0, all = 0;
    const int bytes = e->countCharacters(nonBlank, all);
    p.lines = groupDigits(e->lineCount());
    p.characters = groupDigits(nonBlank);
    p.charactersWithBlanks = groupDigits(all);
    p.bytes = groupDigits(bytes);
    if (!p.fullPath.isEmpty()) {
        const QFileInfo fi(p.fullPath);
        if (fi.exists()) {
            p.modifiedTime = fi.lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
            p.fileReadOnly = !fi.isWritable();
        }
    }
    const int code = e->charCode();
    // A code outside the range becomes -1, which applyDocProperties refuses to write back.
    p.codeIndex = code >= CharCodeSjis && code <= CharCodeUtf8 ? code - 1 : -1;
    p.bom = code >= CharCodeUtf16Le && code <= CharCodeUtf8 && e->hasBom();
    p.writeProtected = e->readOnly();
    const int newline = effectiveNewlineCode(e->newlineCode());
    p.newlineIndex = newline <= NewlineCr ? newline : 0;
    return p;
}

bool applyDocProperties(CZnDoc &doc, const SDocProperties &shown, const SDocProperties &chosen, QString &message)
{
    message.clear();
    CEngineEdit *e = doc.engineEdit();
    if (!e)
        return false;
    if (chosen.bom != shown.bom) {
        e->setHasBom(chosen.bom);
        doc.setModifiedFlag(true);
    }
    if (chosen.writeProtected != shown.writeProtected)
        doc.setEditProtected(chosen.writeProtected);
    if (chosen.codeIndex != shown.codeIndex && chosen.codeIndex >= 0 && chosen.codeIndex <= CharCodeUtf8 - 1) {
        e->setCharCode(quint8(chosen.codeIndex + 1));
        doc.setModifiedFlag(true);
    }
    if (chosen.changeNewline && chosen.newlineIndex >= NewlineCrLf && chosen.newlineIndex <= NewlineCr) {
        // unifyNewlines receives only the engine, so the chosen code has to be stored there first.
        e->setNewlineCode(quint8(chosen.newlineIndex));
        unifyNewlines(*doc.engine());
        doc.setModifiedFlag(true);
    }
    Q_EMIT doc.titleChanged();
    bool ok = true;
    if (chosen.typeName != shown.typeName && !doc.setDocumentType(chosen.typeName)) {
        message = QStringLiteral("指定タイプは存在しませんでした。");
        ok = false;
    }
    doc.redrawViews();
    return ok;
}
