/*
 * An event filter makes a shadow at a popup's first Show and keeps it in a map keyed by the
 * object's address, where later moves, resizes and hides find it. It returns false throughout, so
 * the popups still get their events.
 */
#include "frame/ui/popupshadow.h"

#include "frame/ui/wndshadow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

CPopupShadows::CPopupShadows(const QMetaObject &popupClass, QObject *parent) : QObject(parent), m_popupClass(popupClass)
{
}

CPopupShadows::~CPopupShadows() = default;

CWndShadow *CPopupShadows::shadowOf(QObject *popup) const
{
    auto it = m_shadows.find(popup);
    return it == m_shadows.end() ? nullptr : it->second.get();
}

bool CPopupShadows::eventFilter(QObject *watched, QEvent *e)
{
    const QEvent::Type t = e->type();
    if (t != QEvent::Show && t != QEvent::Hide && t != QEvent::Move && t != QEvent::Resize && t != QEvent::Destroy)
        return false;
    // Comes before the class check: QWidget's destructor sends Destroy when the derived part is
    // already gone, so metaObject() no longer names the popup class.
    if (t == QEvent::Destroy) {
        m_shadows.erase(watched);
        return false;
    }
    auto *popup = qobject_cast<QWidget *>(watched);
    if (!popup || !popup->metaObject()->inherits(&m_popupClass))
        return false;
    auto it = m_shadows.find(popup);
    if (it == m_shadows.end()) {
        if (t != QEvent::Show)
            return false;
        it = m_shadows.emplace(popup, std::make_unique<CWndShadow>()).first;
        it->second->create(popup);
        return false;
    }
    if (t == QEvent::Hide)
        it->second->hide();
    else
        it->second->update(popup);
    return false;
}

void installPopupShadows(const QMetaObject &popupClass)
{
    static QPointer<CPopupShadows> installed;
    // The watcher is the application's child, so the pointer turns null with it and a later
    // application can install anew.
    if (installed || !QCoreApplication::instance())
        return;
    installed = new CPopupShadows(popupClass, QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}
