// The casts between a text view and its widget.

#include "view/ui/textviewwidget.h"

#include "view/ui/znview.h"

CZnView *asTextView(QObject *object)
{
    return qobject_cast<CZnView *>(object);
}

QWidget *textViewWidget(CZnView *view)
{
    return view;
}
