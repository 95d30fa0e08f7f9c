#pragma once
// The application's one output sink: every text shown as output (tool and
// shell-command output, grep results, script console text, listings of ex
// commands) passes through COutputSink::append on the user-interface thread.
// Text waits in one buffer shared by every source until a line end arrives
// (or a flush is asked for); then every lone LF becomes CR LF and the whole
// buffer goes to one destination: the output bar, the grep view or the
// output view. The destinations are reached through IOutputDestination, so
// the sink runs without windows in tests.
//
// Also here: the output stream helpers (appOutputInt, appOutputReal,
// appOutputString), the shell-output reader and the cutting of a loaded
// block into lines.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdio>
#include <functional>

class CLockedString;

class IOutputDestination {
public:
    virtual ~IOutputDestination() = default;
    // Everything goes to the bar ("outputViewOrBar" on, or the caller raised
    // forceOutputBar around this write).
    virtual bool outputToBar() const = 0;
    // Shows the bar at once and appends the text to its pane.
    virtual void appendToBar(const QString &text) = 0;
    // Whether the grep (output) view exists now.
    virtual bool hasOutputView(bool forGrep) const = 0;
    // Activates the existing view's frame or, with create or without a view,
    // makes a new output (grep) document.
    virtual void openOutputView(bool create, bool forGrep) = 0;
    // Writes the text at the end of the view and leaves its document unmodified.
    virtual void writeToView(bool forGrep, const QString &text) = 0;
};

class COutputSink {
public:
    // The sink's algorithm: an empty text does nothing (also with flush);
    // without flush the buffer goes out only when it ends with LF; text
    // stays buffered while no view can be made.
    void append(const QString &text, bool flush, bool toGrep, IOutputDestination &dest);
    const QString &pending() const { return m_pending; }

    // Inserts CR before every LF that is not already preceded by one (an LF
    // at the start gets one too); CR LF pairs and lone CRs stay.
    static void convertLineEnds(QString &text);

private:
    QString m_pending;
};

// The text of a loaded output block cut into lines, each with its LF; a
// last piece without LF is given as it is.
void forEachOutputLine(const QString &text, const std::function<void(const QString &line)> &emit);

// Reads a shell command's output until its end, in pieces of at most 4095
// bytes (a line at a time), decodes them with one decoder that keeps its
// state between pieces (UTF-8 under a UTF-8 locale, else CP932) and appends
// the text to the queue; at the end appends CR LF, so an unterminated last
// line still comes out, and clears busy. The stream is closed. Returns 0.
int readShellOutput(FILE *stream, CLockedString &queue, std::atomic<bool> &busy);
// The same over a function that reads up to max bytes (0 at the end), for
// pipes that are not C streams.
int readShellOutput(const std::function<qint64(char *buf, qint64 max)> &read, CLockedString &queue,
                    std::atomic<bool> &busy, bool utf8);
// Whether the locale's character code is UTF-8.
bool localeIsUtf8();

// The output stream helpers of the ex commands that print values: each
// passes its text to the sink (no flush, not grep) and returns its stream
// so that calls chain.
class COutputStream {
public:
    explicit COutputStream(std::function<void(const QString &)> write) : m_write(std::move(write)) {}
    COutputStream &put(const QString &text)
    {
        if (m_write)
            m_write(text);
        return *this;
    }

private:
    std::function<void(const QString &)> m_write;
};
COutputStream &appOutputInt(COutputStream &s, int value);
COutputStream &appOutputReal(COutputStream &s, double value);
COutputStream &appOutputString(COutputStream &s, const QString &text);
