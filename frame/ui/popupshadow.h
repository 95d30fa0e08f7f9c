#pragma once
// The drop shadow behind popups: an application-wide watcher gives every
// widget of the popup class it is made for (the completion popup) a
// CWndShadow that follows it as it shows, moves, resizes and hides. Where
// nothing composites the shadows do nothing.

#include <QObject>

#include <map>
#include <memory>

class CWndShadow;

class CPopupShadows : public QObject {
public:
    // Watches the widgets of popupClass and of the classes derived from it.
    explicit CPopupShadows(const QMetaObject &popupClass, QObject *parent = nullptr);
    ~CPopupShadows() override;
    // The shadow of a popup (null before it first showed).
    CWndShadow *shadowOf(QObject *popup) const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    const QMetaObject &m_popupClass;
    std::map<QObject *, std::unique_ptr<CWndShadow>> m_shadows;
};

// Installs the watcher for popupClass on the application (once).
void installPopupShadows(const QMetaObject &popupClass);
