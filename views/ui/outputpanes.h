#pragma once
// The application's output: the one sink every output passes through, and
// where it ends: the output bar, or the console documents "Output%d" and
// "Grep%d" made for it. Also the recently active text views, which the
// output follows (the last output view) and hand-over tokens name ("v=").
// The application owns one COutputPanes; what it needs of the documents and
// the main frame is IOutputPanesHost.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class COutputBar;
class QApplication;
class COutputSink;
class CZnDoc;
class CZnView;
class IOutputDestination;

class IOutputPanesHost {
public:
    virtual ~IOutputPanesHost() = default;
    // The main frame's output bar (null before the main frame made it).
    virtual COutputBar *outputBar() const = 0;
    // A new untitled text document; null without a document manager.
    virtual CZnDoc *newDocument() = 0;
    // Untitled documents keep their numbers: the last one is given back.
    virtual void giveBackUntitledNumber() = 0;
    virtual void activateDocument(CZnDoc *doc) = 0;
    // Closes the document without the save question.
    virtual void closeDocument(CZnDoc *doc) = 0;
    // The active pane of the document's first frame (null without one).
    virtual CZnView *firstTextView(const CZnDoc *doc) const = 0;
    // The open text documents.
    virtual std::vector<CZnDoc *> documents() const = 0;
    // The text view a view of a document stands for (a pane's view), or null.
    virtual CZnView *textViewOf(QObject *docView) const = 0;
    // Brings a text view's frame to the front.
    virtual void activateView(CZnView *view, CZnDoc *doc) = 0;
    // The text child frame that holds a view (null: none).
    virtual QObject *textFrameOf(QWidget *view) const = 0;
    // The current and previous documents (the previous-file command).
    virtual void updateAlternateFile(const QString &title, const QString &path, QObject *frame) = 0;
};

class COutputPanes {
public:
    explicit COutputPanes(IOutputPanesHost &host);
    ~COutputPanes();

    // The sink: text waits for its line end, LF becomes CR LF, and the lines
    // go to the output bar, the grep view or the output view.
    void appendOutput(const QString &text, bool flush, bool grep);
    // Replaces the sink for tests (null: the real sink).
    std::function<void(const QString &text, bool flush, bool grep)> outputSink;
    // Bar mode shows the bar. Otherwise activates the existing view (unless
    // create) or makes a new console document "Output%d" / "Grep%d".
    void openOutputView(bool create, bool forGrep);
    void showOutput();
    void hideOutput();
    void clearOutput(bool forGrep);
    // One undo group per listing in the output view.
    void beginOutputBlock();
    void endOutputBlock();
    // Writes the tool and script queues with a flush.
    void flushPendingOutput();
    int getOutputLineCount() const;
    QString getOutputLine(int n) const;
    // The whole text of the output (the bar's pane or the output view), line
    // ends included; empty without either.
    QString getOutputText() const;
    void setOutputCursor(int column, int line);
    QString lastGrepTitle() const { return QStringLiteral("Grep%1").arg(grepCounter); }
    // Opens a new output (or grep) document for a text block handed over by
    // another process and sends the text through the sink line by line.
    bool loadOutputText(int kind, const QString &text);
    // The output bar (null before the main frame made it).
    COutputBar *outputBar() const { return m_host.outputBar(); }
    // Bar mode: "outputViewOrBar" on, or forceOutputBar raised.
    bool outputToBar() const;

    QPointer<QWidget> outputView, grepView, lastOutputView;
    int outputCounter = 0;
    int grepCounter = 0;
    struct {
        bool creating = false;
        bool forGrep = false;
    } creatingOutputView;
    bool outputPaneFocused = false;
    bool forceOutputBar = false;

    // ---- recently active views (newest first) ----
    // Text views that take the focus go to the head of the list; an output
    // document's view becomes lastOutputView.
    void trackActiveViews(QApplication *app);
    void moveViewToFront(QWidget *view);
    void removeViewFromList(QWidget *view);
    std::vector<QWidget *> recentViews() const;
    // Hand-over token "v=": "%08x %d %d" (view id, line, offset).
    bool activateViewFromToken(const QString &text);
    // The registry id of a text view (0 for none).
    static quint32 viewId(const QWidget *view);

private:
    IOutputPanesHost &m_host;
    std::unique_ptr<COutputSink> m_sink;
    std::unique_ptr<IOutputDestination> m_outputDest;
    std::deque<QPointer<QWidget>> m_recentViews;
    QMetaObject::Connection m_focusTracking;
};
