#pragma once
// The outline bar inside the application: the vi engine's command line the
// tree opens and feeds, the puts, yanks and deletes of a heading's lines in
// the frame's text window, the search pattern chosen there; the rest of what
// the bar asks of the application comes through IOutlineApp.

#include "outline/ui/outlinebarhost.h"

#include <QPoint>
#include <QString>
#include <QStringList>

class CEditEngine;
class CViEngine;
class ITextViewHost;
class QWidget;

class IOutlineApp {
public:
    // Null while there is none.
    virtual CViEngine *viEngine() = 0;
    // The host of a frame's active text pane; null for other frames.
    virtual ITextViewHost *textHostOfFrame(QWidget *frame) = 0;
    // The text engine of the document a frame shows; null: none.
    virtual CEditEngine *engineOfFrame(const QWidget *frame) = 0;
    // A key recorded in the command history.
    virtual void recordKey(quint32 code) = 0;
    // The main frame's command, its user menu's popup (false: no items)
    // and its status bar.
    virtual void runCommand(int id) = 0;
    virtual bool trackUserPopup(int popupIndex, const QPoint &globalPos) = 0;
    virtual void setStatusText(const QString &text) = 0;
    virtual void writeOutput(const QString &text) = 0;
    // The active-document history, newest first.
    virtual QStringList documentHistory() = 0;
    // The application's search pattern becomes a regular expression.
    virtual void setSearchPattern(const QString &pattern) = 0;

protected:
    ~IOutlineApp() = default;
};

// The bar's host in the application.
class COutlineAppHost final : public IOutlineBarHost {
public:
    explicit COutlineAppHost(IOutlineApp &app) : m_app(app) {}

    CEditEngine *engineOfFrame(const QWidget *frame) override { return m_app.engineOfFrame(frame); }
    void openCommandLine(char16_t key) override;
    bool commandLineBusy() override;
    void passToCommandLine(char16_t ch) override;
    void recordKey(quint32 code) override { m_app.recordKey(code); }
    // P, p, y, x on a heading's lines [startLine, endLine) of the frame's text.
    void headingRangeOp(QWidget *frame, int op, int startLine, int endLine) override;
    void runCommand(int id) override { m_app.runCommand(id); }
    bool trackUserPopup(int popupIndex, const QPoint &globalPos) override
    {
        return m_app.trackUserPopup(popupIndex, globalPos);
    }
    void writeOutput(const QString &text) override { m_app.writeOutput(text); }
    // Oldest first.
    QStringList documentHistory() override;
    void searchPatternChosen(const QString &pattern, bool forward) override;

private:
    IOutlineApp &m_app;
};
