// The vi engine over a text window.
#include "shell/ui/viewvihost.h"

#include "edit/viengine.h"
#include "shell/ui/mainframe.h"
#include "view/ui/znview.h"
#include "view/viewcursor.h"

#include <QFileInfo>

// Ties a text window to the vi engine, and the command line to the same kind of engine. A window's
// host registers as an input sink of its view; each key or committed text first makes that host
// the engine's target, then runs through the engine, then brings the view and the main frame in
// line with the resulting mode. The command-line host has no window of its own: it drives the
// engine directly and refreshes whichever host is the target.
CViewViHost::CViewViHost(CZnView *view, CViEngine *vi) : m_view(view), m_vi(vi)
{
    if (view)
        view->addInputSink(this);
}

CViewViHost::~CViewViHost()
{
    // Another window's host may have become the target since; only this host's own registration is
    // cleared, so the engine keeps no pointer to a destroyed host.
    if (m_vi && m_vi->targetView() == this)
        m_vi->setActiveView(nullptr);
    if (m_view)
        m_view->removeInputSink(this);
}

void CViewViHost::activate()
{
    if (m_vi)
        m_vi->setActiveView(this);
}

// Reads the engine's state as it is now, so it has to run after the keys are processed. Without an
// engine the frame is left alone too.
void CViewViHost::syncMode()
{
    if (!m_vi)
        return;
    if (m_view)
        m_view->setViMode(m_vi->mode, m_vi->awaitsCharArgument());
    if (CMainFrame *f = getMainFrame()) {
        f->selectAccelTableForMode();
        f->updateModePanes();
    }
}

CViewCore *CViewViHost::viewCore() { return m_view ? &m_view->viewCore() : nullptr; }

CViewCursor *CViewViHost::viCursor()
{
    CViewLineMgr *mgr = m_view ? m_view->lineMgr() : nullptr;
    if (!mgr)
        return nullptr;
    // Built on first use and again when the view has a different line manager. The rebuild
    // destroys the old cursor, so a pointer returned earlier must not be kept across it.
    if (!m_cursor || m_cursorMgr != mgr) {
        m_cursor = std::make_unique<CViewCursor>(mgr);
        m_cursorMgr = mgr;
    }
    return m_cursor.get();
}

bool CViewViHost::isEditable() const { return m_view && m_view->isEditable() && IViHost::isEditable(); }

QString CViewViHost::documentTitle() const
{
    return m_view && m_view->document() ? QFileInfo(m_view->document()->filePath()).fileName() : QString();
}

void CViewViHost::redraw()
{
    if (m_view)
        m_view->redraw();
}

void CViewViHost::ensureCursorVisible()
{
    if (m_view)
        m_view->ensureCursorVisible();
}

void CViewViHost::showStatus(const QString &text)
{
    if (CMainFrame *f = getMainFrame())
        f->setStatusText(text);
}

void CViewViHost::modeChanged(int) { syncMode(); }

void CViewViHost::runCommand(int id)
{
    if (CMainFrame *f = getMainFrame())
        f->runCommand(id);
    else if (m_view)
        m_view->runCommand(id);
}

bool CViewViHost::viewChar(char16_t ch, int count)
{
    if (!m_vi || !m_view)
        return false;
    activate();
    // The result is held back because the mode display and the window are refreshed even for a key
    // the engine did not take.
    const bool taken = m_vi->processKey(ch, count);
    syncMode();
    m_view->redraw();
    return taken;
}

bool CViewViHost::viewCommitText(const QString &text)
{
    if (!m_vi || !m_view)
        return false;
    activate();
    // Text typed in insert or overwrite mode goes in as one edit by the
    // window; elsewhere every character is a key of the engine.
    if (m_vi->mode == CViEngine::ModeInsert || m_vi->mode == CViEngine::ModeOverwrite)
        return false;
    // Keys are UTF-16 units: U+20BB7 arrives as 0xD842, then 0xDFB7.
    for (QChar c : text)
        m_vi->processKey(c.unicode(), 1);
    syncMode();
    m_view->redraw();
    return true;
}

// ---------------------------------------------------------------- command-line host

void CViCommandLineHost::afterKeys()
{
    // With no target the cast gives null, and only the frame's part of the refresh is done.
    if (auto *h = dynamic_cast<CViewViHost *>(m_vi->targetView()))
        h->syncMode();
    else if (CMainFrame *f = getMainFrame()) {
        f->selectAccelTableForMode();
        f->updateModePanes();
    }
}

void CViCommandLineHost::processKey(char16_t ch, int count)
{
    m_vi->processKey(ch, count);
    afterKeys();
}

void CViCommandLineHost::commandLineInputString(const QString &text)
{
    for (QChar c : text)
        m_vi->processKey(c.unicode(), 1);
    afterKeys();
}

void CViCommandLineHost::setCommandLineCursor(int index) { m_vi->setCommandLineCursor(index); }

void CViCommandLineHost::commandLineTextChanged(const QString &text, int caret)
{
    // The edited text replaces the engine's copy without running as keys, so no mode refresh
    // follows.
    m_vi->commandLine = text;
    m_vi->setCommandLineCursor(caret);
}

int CViCommandLineHost::mode() const { return m_vi->mode; }

QString CViCommandLineHost::commandLineText() const { return m_vi->commandLine; }

void CViCommandLineHost::sendKeys(const QString &keys)
{
    m_vi->sendKeys(keys, false);
    afterKeys();
}

void CViCommandLineHost::sendKeysAsViCommand(const QString &keys)
{
    m_vi->sendKeysAsViCommand(keys);
    afterKeys();
}

void CViCommandLineHost::reset()
{
    m_vi->reset();
    afterKeys();
}

void CViCommandLineHost::setMode(int mode)
{
    m_vi->setMode(mode);
    afterKeys();
}
