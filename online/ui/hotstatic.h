#pragma once
// A static text that behaves like a hyperlink: underlined, blue until it is
// opened once (then purple), red while the pointer is over it. A click opens
// the URL (the text itself when none was set) with the desktop's handler;
// only web and mail addresses are handed on, anything else just beeps.

#include <QColor>
#include <QLabel>

class CHotStatic : public QLabel {
    Q_OBJECT
public:
    explicit CHotStatic(QWidget *parent = nullptr);
    CHotStatic(const QString &text, QWidget *parent = nullptr);

    void setUrl(const QString &url) { m_url = url; }
    QString url() const { return m_url; }
    bool isVisited() const { return m_visited; }
    bool isHovering() const { return m_hovering; }
    // The colour the text is drawn in now.
    QColor textColor() const;

    // What a click does; true when the address was handed on.
    bool onClicked();
    // Web and mail addresses only: a click never starts a program or
    // opens a local file.
    static bool isOpenableUrl(const QString &url);

    static constexpr QRgb kLinkColor = 0x0000ff;
    static constexpr QRgb kVisitedColor = 0x800080;
    static constexpr QRgb kHoverColor = 0xff0000;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_url;
    bool m_hovering = false;
    bool m_visited = false;
    bool m_pressed = false;
};
