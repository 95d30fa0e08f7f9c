/*
 * Builds settings, a view and a vi engine, and makes this object the engine's active host. Type
 * settings join the document only on first request. Clipboard calls work on two plain fields, so
 * the system clipboard stays untouched.
 */
#include "edit/viharness.h"

#include "settings/globalsettings.h"
#include "settings/typesettings.h"

CViHarness::CViHarness(const QString &textWithCaret)
    : m_settings(std::make_unique<CGlobalSettings>()), m_view(std::make_unique<CViewHarness>())
{
    m_settings->bools[GB::vi] = 1;
    m_settings->bools[GB::cmdModeAtStart] = 1;
    m_view->engine().setNewlineCode(NewlineLf);
    m_viCursor = std::make_unique<CViewCursor>(m_view->core().lineMgr.get());
    m_vi = std::make_unique<CViEngine>(m_settings.get());
    m_vi->setActiveView(this);
    m_vi->reset();
    m_view->onCaretMovedByUser = [this] { m_vi->stopRecordingInsert(); };
    m_view->resize(800, 400);
    setText(textWithCaret);
}

CViHarness::~CViHarness()
{
    // A test's ex history never reaches the user's profile.
    m_vi->exHistory.setSection(QString());
    // The engine goes first, as it was given raw pointers to the settings and this host; the type
    // settings outlast the document that was handed their address.
    m_vi.reset();
    m_viCursor.reset();
    m_view.reset();
    m_type.reset();
}

CTypeSettings &CViHarness::typeSettings()
{
    if (!m_type) {
        m_type = std::make_unique<CTypeSettings>(QStringLiteral("Default"), m_settings.get());
        engine().setTypeSettings(m_type.get(), false);
    }
    return *m_type;
}

void CViHarness::setText(const QString &textWithCaret)
{
    m_view->setText(textWithCaret);
    m_view->engine().setNewlineCode(NewlineLf);
    // A fresh document: nothing to undo.
    while (m_view->engine().canUndo()) {
        STextPos c, f, t;
        if (!m_view->engine().undo(c, f, t))
            break;
    }
    // Undoing can take the text itself back, so it is set again.
    m_view->setText(textWithCaret);
}

int CViHarness::undoAll()
{
    // The cap ends the loop even if undo keeps succeeding, so 10000 can mean that steps remain.
    int n = 0;
    while (n < 10000 && core().undo())
        ++n;
    return n;
}

int CViHarness::redoAll()
{
    int n = 0;
    while (n < 10000 && core().redo())
        ++n;
    return n;
}

// Empty text gives false, though both outputs are still written.
bool CViHarness::getClipboardText(QString &text, int &format)
{
    text = clipboard;
    format = clipboardFormat;
    return !clipboard.isEmpty();
}

bool CViHarness::setClipboardText(const QString &text, int format)
{
    clipboard = text;
    clipboardFormat = format;
    return true;
}
