#pragma once
// A soft drop shadow behind a popup window (the completion and argument-list
// popups). The shadow is a translucent, input-transparent window of its own,
// so it needs a compositing window manager: on X11 that is an owner of the
// _NET_WM_CM_S0 selection. Where nothing composites, every operation does
// nothing and popups simply have no shadow.

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

struct SShadowParams {
    int darkness = 150;  // alpha of the solid part, 0-255
    int sharpness = 5;   // width of the soft edge in pixels
    int size = 0;        // how much larger (negative: smaller) than the owner on each side
    int xOffset = 5;     // displacement from the owner
    int yOffset = 5;
    QRgb colour = 0;  // 0xRRGGBB
};

class CWndShadow {
public:
    enum Status : quint8 {
        kEnabled = 1,
        kVisible = 2,
        kOwnerVisible = 4,
        kDisabledByCompositor = 8,
    };

    // Finds out once whether shadows can be shown; false when that was done
    // already or when nothing composites. create() asks it itself.
    static bool registerClass();
    static bool layeredAvailable();
    // Overrides what registerClass() found (a window system it cannot ask).
    static void setLayeredAvailable(bool available);

    CWndShadow() = default;
    ~CWndShadow();
    CWndShadow(const CWndShadow &) = delete;
    CWndShadow &operator=(const CWndShadow &) = delete;

    // Makes the shadow window for owner and shows it when the owner shows.
    void create(QWidget *owner);
    // Shows or hides the shadow by the owner's state: none for a hidden,
    // minimised or maximised owner.
    void update(QWidget *owner);
    void hide();

    quint8 status() const { return m_status; }
    const SShadowParams &params() const { return m_params; }
    QWidget *shadowWindow() const { return m_window; }

    // The colour scaled by alpha / 255 per channel, without the alpha byte.
    static quint32 preMultiply(QRgb colour, int alpha);
    // The shadow picture of an owner of ownerSize whose shape is ownerRegion
    // (empty: the full rectangle), in owner-relative pixels; premultiplied
    // ARGB of (w + 2 size) x (h + 2 size), drawn at the owner's position
    // moved by the offsets less size, and transparent wherever the owner
    // covers it.
    static QImage makeShadow(const SShadowParams &p, QSize ownerSize, const QRegion &ownerRegion = QRegion());

private:
    void render(QWidget *owner);

    SShadowParams m_params;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_owner;
    quint8 m_status = 0;
};
