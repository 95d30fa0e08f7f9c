// The binary pane's environment over the program's vi engine.

#include "views/ui/binviewenv.h"

#include "edit/viengine.h"
#include "settings/globalindex.h"
#include "views/binsettings.h"
#include "views/ui/binview.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

namespace {

// True on Qt's offscreen platform, where a modal box would wait for a click that can't come.
// askWrap and message check it before opening one.
bool headless()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

}  // namespace

CBinViewViEnv::CBinViewViEnv(CBinView *view, CViEngine *vi) : m_view(view), m_vi(vi) {}

IViewViLink *CBinViewViEnv::link() const
{
    // The QPointer turns null once the view is destroyed, so callers have to test the result
    // before using it.
    return m_view ? m_view->viLink() : nullptr;
}

EViMode CBinViewViEnv::viMode() const
{
    return m_vi ? m_vi->mode : IBinViewEnv::viMode();
}

void CBinViewViEnv::setViMode(EViMode mode)
{
    if (m_vi)
        m_vi->mode = mode;
    else
        IBinViewEnv::setViMode(mode);
}

bool CBinViewViEnv::viCommandsOn() const
{
    return m_vi ? m_vi->gbool(GB::vi) : IBinViewEnv::viCommandsOn();
}

char16_t CBinViewViEnv::visualChar() const
{
    return m_vi ? char16_t(m_vi->visualMode) : IBinViewEnv::visualChar();
}

void CBinViewViEnv::setVisualChar(char16_t c)
{
    if (m_vi)
        m_vi->visualMode = qint16(c);
    else
        IBinViewEnv::setVisualChar(c);
}

QString CBinViewViEnv::registerText()
{
    return m_vi ? m_vi->currentRegister().text() : IBinViewEnv::registerText();
}

void CBinViewViEnv::setRegisterText(const QString &text)
{
    // Without an engine the text goes into the base class's own store, and there is no register
    // kind or name to keep.
    if (!m_vi) {
        IBinViewEnv::setRegisterText(text);
        return;
    }
    m_vi->currentRegister() = text;
    m_vi->setCurrentRegisterKind(0);
    // The name is reset last, so both calls above still run with the register name that was set on
    // entry.
    m_vi->registerName = 0;
}

void CBinViewViEnv::passToViEngine(char16_t ch, int count)
{
    // Without an engine the key is dropped.
    if (!m_vi)
        return;
    // The pane becomes the engine's active view before the key is typed, so that the key acts on
    // this pane and not on the one used before.
    activated();
    if (IViewViLink *l = link())
        l->type(ch, count);
}

bool CBinViewViEnv::viSearchForward() const
{
    // Without an engine the direction is always forward, and setViSearchForward ignores its value.
    return m_vi ? m_vi->searchForward : true;
}

void CBinViewViEnv::setViSearchForward(bool f)
{
    if (m_vi)
        m_vi->searchForward = f;
}

QString CBinViewViEnv::lastSearchText() const
{
    return m_vi ? m_vi->lastSearchText : IBinViewEnv::lastSearchText();
}

void CBinViewViEnv::setLastSearchText(const QString &t)
{
    if (m_vi)
        m_vi->lastSearchText = t;
    else
        IBinViewEnv::setLastSearchText(t);
}

void CBinViewViEnv::setSearchPattern(const QString &t)
{
    setLastSearchText(t);
    // The history call is virtual, so a derived environment decides where the entry is stored.
    addSearchHistory(t);
}

int CBinViewViEnv::wrapScan() const
{
    return binWrapScan();
}

bool CBinViewViEnv::askWrap()
{
    if (headless())
        return true;
    // Only Yes continues the search; No, Cancel and closing the box all return false.
    return QMessageBox::question(m_view ? m_view->window() : nullptr,
                                 QStringLiteral("Zuno"),
                                 QStringLiteral("先頭または末尾から検索しますか？"),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
           == QMessageBox::Yes;
}

void CBinViewViEnv::message(const QString &t)
{
    if (headless()) {
        setStatusText(t);
        return;
    }
    QMessageBox::information(m_view ? m_view->window() : nullptr, QStringLiteral("Zuno"), t);
}

void CBinViewViEnv::modeChanged()
{
    if (IViewViLink *l = link())
        l->showMode();
}

int CBinViewViEnv::wheelScrollLines() const
{
    return QApplication::wheelScrollLines();
}

void CBinViewViEnv::activated()
{
    if (!m_vi)
        return;
    if (IViewViLink *l = link())
        l->activate();
    // The mode is shown after activation, once the link has made this pane the active one.
    modeChanged();
}

bool CBinViewViEnv::isActiveView() const
{
    IViewViLink *l = link();
    // A pane that has no link yet counts as inactive.
    return l && l->isActive();
}
