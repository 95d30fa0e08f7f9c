/*
 * The base class handles the gained focus first, then the parent gets it for the same reason.
 */
#include "frame/ui/nofocusedit.h"

NoFocusEdit::NoFocusEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
}

void NoFocusEdit::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    if (QWidget *parent = parentWidget())
        parent->setFocus(event->reason());
}
