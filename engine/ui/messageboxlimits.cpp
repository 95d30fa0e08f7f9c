/*
 * An application-wide event filter waits for the Show event of a message box and replaces its
 * texts with what boxMessage makes of them. The box gets the event afterwards, so it appears with
 * the new texts already set.
 */
#include "engine/ui/messageboxlimits.h"

#include "engine/syserror.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTextDocument>

namespace {

class CMessageBoxLimits final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                // AutoText counts as plain only when Qt would not take it for rich text;
                // shortening markup could cut a tag in two.
                const auto plain = [box](const QString &t) {
                    return box->textFormat() == Qt::PlainText
                           || (box->textFormat() == Qt::AutoText && !Qt::mightBeRichText(t));
                };
                if (const QString t = box->text(); plain(t))
                    if (const QString shown = boxMessage(t); shown != t)
                        box->setText(shown);
                if (const QString t = box->informativeText(); !t.isEmpty() && plain(t))
                    if (const QString shown = boxMessage(t); shown != t)
                        box->setInformativeText(shown);
            }
        return QObject::eventFilter(watched, e);
    }
};

}  // namespace

void installMessageBoxLimits()
{
    static CMessageBoxLimits *installed = nullptr;
    // Without an application object nothing is recorded, so a later call can still install the
    // filter; after that, further calls do nothing.
    if (installed || !QCoreApplication::instance())
        return;
    installed = new CMessageBoxLimits(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}
