/*
 * Gives secondary views their default answers, makes their links to the engine and turns key
 * events into command line characters. A view's key goes through commandLineKey(), which asks the
 * link whether the line is open before it translates anything.
 */
#include "frame/ui/viewbridge.h"

#include <QDir>
#include <QKeyEvent>

namespace {
ViewViLinkMaker &linkMaker()
{
    static ViewViLinkMaker maker;
    return maker;
}
}  // namespace

QString ISecondaryView::viewDirectory() const
{
    return QDir::currentPath();
}

bool ISecondaryView::viewKey(char16_t ch, int count)
{
    (void)ch;
    (void)count;
    return false;
}

bool ISecondaryView::viewSearch(const QString &text, bool forward)
{
    (void)text;
    (void)forward;
    return false;
}

void ISecondaryView::viewMessage(const QString &text)
{
    (void)text;
}

void setViewViLinkMaker(ViewViLinkMaker maker)
{
    linkMaker() = std::move(maker);
}

std::unique_ptr<IViewViLink> makeViewViLink(ISecondaryView *view)
{
    std::unique_ptr<IViewViLink> link;
    if (linkMaker())
        link = linkMaker()(view);
    // Covers both no maker and a maker that returned null, so callers get a link in either case.
    if (!link)
        link = std::make_unique<IViewViLink>();
    return link;
}

char16_t viCommandLineChar(const QKeyEvent *e, bool controlLetters)
{
    const int key = e->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return u'\n';
    if (key == Qt::Key_Escape)
        return 27;
    if (key == Qt::Key_Backspace)
        return 8;
    if (key == Qt::Key_Tab)
        return 9;
    // Ctrl with a letter often has a control code as its text; the 0x20 limit leaves that to the
    // test below, where controlLetters decides. Ctrl+C gives 3.
    if (!e->text().isEmpty() && e->text()[0].unicode() >= 0x20)
        return e->text()[0].unicode();
    if (controlLetters && (e->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return char16_t(key - Qt::Key_A + 1);
    return 0;
}

bool commandLineKey(IViewViLink &link, QKeyEvent *e, ELineOtherKeys others)
{
    if (!link.commandLineOpen())
        return false;
    if (const char16_t ch = viCommandLineChar(e))
        link.type(ch);
    else if (others == ELineOtherKeys::KeyTable)
        link.runKeyTable(e);
    // True even when the key had no character or the key table ran nothing.
    return true;
}
