#pragma once
// Grep as the editor runs it: starting a run from the dialog or the ex
// command, the worker thread, the host that turns the worker's requests into
// calls on the user-interface thread, and the completion (the summary, the
// program-wide pattern, the progress dialog gone). The search itself is
// search/grep.h; what a run needs of the application is IGrepRunHost.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CGrepJob;
class CTermGrepDlg;
class CZnDoc;
class CZnView;
class QWidget;
struct SGrepDocument;

// What a grep run needs of the application; it outlives the runner.
class IGrepRunHost {
public:
    virtual ~IGrepRunHost() = default;
    // The main window: the dialogs' parent.
    virtual QWidget *grepWindow() const = 0;
    // The program-wide search text becomes the pattern as typed, and the vi
    // searches go forward.
    virtual void searchForward(const QString &text, bool regex) = 0;
    // The search text last set and its regex flag; the search history.
    virtual QString lastSearchText() const = 0;
    virtual bool lastSearchIsRegex() const = 0;
    virtual void setLastSearchIsRegex(bool regex) = 0;
    virtual QStringList searchHistory() const = 0;
    // The output: whether it goes to the bar; the grep view (null when
    // there is none or it is no text view); the view brought forward or a
    // new one made; emptied; written to (without flush the text waits for
    // its line end; toGrep: the grep view's side).
    virtual bool outputToBar() const = 0;
    virtual bool hasGrepView() const = 0;
    virtual CZnView *grepTextView() const = 0;
    virtual void openOutputView(bool create, bool forGrep) = 0;
    virtual void clearOutput(bool forGrep) = 0;
    virtual void appendOutput(const QString &text, bool flush, bool toGrep) = 0;
    // Opens (or activates) a file with a result.
    virtual void openResultFile(const QString &path) = 0;
    // The open documents and the active one (null when none).
    virtual std::vector<CZnDoc *> openDocuments() const = 0;
    virtual CZnDoc *activeDocument() const = 0;
    // The active view repainted (the program-wide pattern changed).
    virtual void repaintActiveView() = 0;
    virtual void setStatusText(const QString &text) = 0;
};

class CGrepRunner : public QObject {
    Q_OBJECT
public:
    explicit CGrepRunner(IGrepRunHost &host);
    // A worker still running is left to itself (stop it first).
    ~CGrepRunner() override;

    // Starts a run (returns at once); nothing while one runs or for an
    // empty pattern.
    void start(const QString &pattern, const QString &folder, const QString &fileTypes, const QString &excludedTypes,
               bool openDocumentsOnly);
    // The grep dialog with its presets; "検索" starts the run. During a run
    // the progress dialog only gets the focus.
    void runDialog(const QString &pattern, bool patternIsRegex, const QString &folder, const QString &fileTypes);
    bool busy() const;
    // While a run goes on: its progress dialog gets the focus and true.
    bool focusProgress();
    // Stops a run and waits for its worker with the event loop running.
    void stopAndWait();
    CGrepJob &job();
    CTermGrepDlg *progressDialog() const;
    // From the start of a run to its completion (text views skip bracket
    // highlighting meanwhile).
    bool running() const { return m_running; }

private:
    class CWorkerHost;
    // The worker ended: summary, program-wide pattern, progress dialog gone.
    void finished();
    // Copies of the open text documents' lines for the open-documents mode.
    std::vector<SGrepDocument> openDocumentCopies() const;

    IGrepRunHost &m_host;
    struct SState;
    std::unique_ptr<SState> m_state;
    bool m_running = false;
    QString m_lastTypes;
};
