#pragma once
// The drop shadow behind the completion popup: an application-wide watcher
// gives every popup a CWndShadow that follows it as it shows, moves,
// resizes and hides. Where nothing composites the shadows do nothing.

#include <QObject>

#include <map>
#include <memory>

class CWndShadow;

class CPopupShadows : public QObject {
public:
    explicit CPopupShadows(QObject *parent = nullptr);
    ~CPopupShadows() override;
    // The shadow of a popup (null before it first showed).
    CWndShadow *shadowOf(QObject *popup) const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    std::map<QObject *, std::unique_ptr<CWndShadow>> m_shadows;
};

// Installs the watcher on the application (once).
void installPopupShadows();
