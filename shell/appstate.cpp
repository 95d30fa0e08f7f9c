// The state the application keeps for the other parts: the alternate file
// and the command history.
#include "shell/appstate.h"

void CAppState::updateAlternateFile(const QString &title, const QString &path, QObject *frame)
{
    // While suppressed, neither the current nor the previous reference moves, and the history gets
    // no entry.
    if (suppressAlternateFile)
        return;
    if (!path.isEmpty()) {
        // A document with a path is recognised by the path alone, one without by its title.
        // Activating the same document again must stop here, or it would become its own alternate.
        if (path == currentDocument.path)
            return;
        if (activeHistoryOn)
            activeDocumentHistory.add(path);
    } else if (title == currentDocument.title) {
        return;
    }
    // The old reference is saved before it is overwritten: going from A to B leaves A as the
    // previous document.
    previousDocument = currentDocument;
    currentDocument = {title, path, frame};
}

void CAppState::recordHistory(quint32 entry)
{
    cmdHistory.record(entry);
    // Calling an empty std::function throws, so the hook is tested first.
    if (recordCommandHistory)
        recordCommandHistory(entry);
}

const QStringList &clipboardFormatNames()
{
    static const QStringList names{QStringLiteral("CF_LINE_TEXT"),
                                   QStringLiteral("CF_BOX_TEXT"),
                                   QStringLiteral("CF_TYPE_SETTINGS"),
                                   QStringLiteral("CF_TYPE_MDITAB"),
                                   QStringLiteral("CF_BIN_DATA")};
    return names;
}
