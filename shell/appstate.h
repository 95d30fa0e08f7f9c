#pragma once
// What the application keeps for the other parts: the edit modes, the flags
// of start-up, closing and the print preview, the histories, the alternate
// file, the program-wide search text, the program's own path and the
// names of its clipboard formats. The application derives from it;
// appState() hands it to the parts that need nothing else of the
// application.

#include "edit/cmdhistory.h"
#include "engine/historylist.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QWidget;
class StartPageView;

class CAppState {
public:
    QString programPath() const { return m_programPath; }
    QString programDir() const { return m_programDir; }
    bool iniMode() const { return m_iniMode; }

    bool boxSelectMode = false;
    bool ruledLineMode = false;
    int ruledLineWeight = 1;  // 1 thin, 2 thick
    bool macroRecording = false;
    // The most recent keys and commands.
    CCmdHistory cmdHistory;
    bool trayWanted = true;
    bool trayClose = false;  // the tray menu's exit asks for a real close
    bool closingFlag = false;
    // Every document is being closed.
    bool closingAllDocuments = false;
    bool suppressStatusText = false;
    bool addToRecentFiles = true;
    bool onceAYear = false;
    bool clipboardHistoryOn = true;
    bool defaultPosForced = false;
    bool printPreviewShown = false;
    bool suppressAlternateFile = false;
    bool activeHistoryOn = true;
    // The last activation of a frame came from the outline bar (the view
    // that takes the focus adds its file to the recent files).
    bool activatedFromOutlineBar = false;
    int executedCommands = 0;
    int pendingLine = 0;
    QString pendingCommand;  // "-cmd=": run by the first paint of a text view
    QString homeDir;
    QString emphasisString;
    QDateTime creationTime;
    // The five registered clipboard format numbers, in registration order.
    std::array<unsigned int, 5> clipboardFormats{};

    // Current and previous document for the alternate file ('#').
    struct SDocumentRef {
        QString title, path;
        QPointer<QObject> frame;
    };
    SDocumentRef currentDocument, previousDocument;
    void updateAlternateFile(const QString &title, const QString &path, QObject *frame);
    CHistoryList activeDocumentHistory{20};
    CHistoryList scriptFileHist{20};
    CHistoryList empMenuStrHist{20};
    CHistoryList imeReadingHist{20};
    CHistoryList findHistory{20};  // the program-wide search history

    // The program-wide search text and its regex flag (the application's
    // setSearchPattern keeps them).
    bool lastSearchIsRegex = false;
    QString lastSearchText;
    bool searchHighlight = false;
    // Every match of the program-wide pattern highlighted, whatever the
    // setting "highlightMatch" says (the find dialog's "ﾏｯﾁ強調").
    bool highlightAllMatches = false;
    // While a find or replace dialog runs: its target view.
    bool findDialogOpen = false;
    QPointer<QWidget> findDialogTarget;
    // The open start page (null: none).
    QPointer<StartPageView> startPageView;
    // Opens the grep dialog with a pattern.
    std::function<void(const QString &pattern)> openGrepDialog;

    // The command history of the key interpreter: keys, commands (0x20000000 + id),
    // mouse buttons (0x30000000 + button message) and the end mark 0xF0000000.
    // The hook sees every entry after the history ring (tests).
    std::function<void(quint32 entry)> recordCommandHistory;
    void recordHistory(quint32 entry);

protected:
    QString m_programPath, m_programDir;
    bool m_iniMode = false;
};

// Clipboard formats the application uses, in registration order (carried
// as the custom MIME types of engine/ui/clipboard.h).
const QStringList &clipboardFormatNames();

// The application's state (null before the application is made).
CAppState *appState();
