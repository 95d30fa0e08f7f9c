/*
 * Builds a soft shadow picture for a window and shows it in a separate window that takes no input.
 * create() makes that window only if a compositor was found, update() decides whether it shows,
 * and render() has the picture made and placed. makeShadow() works on one span per row: it reads
 * the owner's shape, shrinks it if needed, stamps a round kernel along its edge, fills the inside
 * and clears the owner's own area.
 */
#include "frame/ui/wndshadow.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

#if QT_CONFIG(xcb) && defined(ZN_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace {

bool g_registered = false;
bool g_layered = false;

// Whether a compositing manager runs on the display of this application.
bool compositorRunning()
{
#if QT_CONFIG(xcb) && defined(ZN_HAVE_XCB)
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    static const char name[] = "_NET_WM_CM_S0";
    // The 1 asks only for an existing atom: if nobody has made the name, no compositor holds it.
    // xcb replies are the caller's to free.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof(name) - 1, name), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t a = atom->atom;
    free(atom);
    if (a == XCB_ATOM_NONE)
        return false;
    // The atom may outlive the compositor that made it, so what counts is whether the selection
    // has an owner now.
    xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return owned;
#else
    return false;
#endif
}

// The translucent window that shows the picture.
class CShadowWindow : public QWidget {
public:
    explicit CShadowWindow(QWidget *owner)
        : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                             | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
    {
        setObjectName(QStringLiteral("ZWndShadow"));
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
    }
    QImage picture;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Source mode replaces the old pixels, transparent ones included; blending would leave the
        // previous picture showing through.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, picture);
    }
};

struct SSpan {
    int start;
    int end;
    bool empty() const { return start >= end; }
};

}  // namespace

bool CWndShadow::registerClass()
{
    // The display is asked once. Later calls return false whatever the first one found;
    // layeredAvailable() keeps the answer.
    if (g_registered)
        return false;
    g_registered = true;
    g_layered = compositorRunning();
    return g_layered;
}

bool CWndShadow::layeredAvailable()
{
    return g_layered;
}

void CWndShadow::setLayeredAvailable(bool available)
{
    // Marks the question as answered, so that a later create() does not overwrite the value set
    // here.
    g_registered = true;
    g_layered = available;
}

CWndShadow::~CWndShadow()
{
    delete m_window.data();
}

void CWndShadow::create(QWidget *owner)
{
    registerClass();
    if (!g_layered || !owner)
        return;
    m_owner = owner;
    if (!m_window)
        m_window = new CShadowWindow(owner);
    m_status = kEnabled;
    update(owner);
}

void CWndShadow::update(QWidget *owner)
{
    // Only these two bits last between calls; the visibility bits are worked out afresh from the
    // owner's state.
    m_status &= kEnabled | kDisabledByCompositor;
    if (!owner || !m_window)
        return;
    if ((m_status & kEnabled) && !(m_status & kDisabledByCompositor) && owner->isVisible()) {
        m_status |= kOwnerVisible;
        if (!(owner->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
            m_status |= kVisible;
    }
    if (m_status & kVisible) {
        render(owner);
        m_window->show();
        // Behind the owner: a newly shown window goes on top.
        owner->raise();
    } else {
        m_window->hide();
    }
}

void CWndShadow::hide()
{
    if (m_window)
        m_window->hide();
}

void CWndShadow::render(QWidget *owner)
{
    auto *w = static_cast<CShadowWindow *>(m_window.data());
    const QRect r = owner->frameGeometry();
    w->picture = makeShadow(m_params, r.size(), owner->mask());
    // The picture has a margin of size on each side: with size 8 and xOffset 5 it starts 3 pixels
    // left of the owner.
    w->setGeometry(QRect(r.topLeft() + QPoint(m_params.xOffset - m_params.size, m_params.yOffset - m_params.size),
                         w->picture.size()));
    // Setting an unchanged geometry causes no paint, so the new picture asks for one.
    w->QWidget::update();
}

// The result has an empty alpha byte, which callers fill in. A channel of 200 at alpha 128 becomes
// 200 * 128 / 255 = 100.
quint32 CWndShadow::preMultiply(QRgb colour, int alpha)
{
    const quint32 a = quint32(std::clamp(alpha, 0, 255));
    return (quint32(qRed(colour)) * a / 255) << 16 | (quint32(qGreen(colour)) * a / 255) << 8
           | (quint32(qBlue(colour)) * a / 255);
}

QImage CWndShadow::makeShadow(const SShadowParams &p, QSize ownerSize, const QRegion &ownerRegion)
{
    const int w = std::max(0, ownerSize.width());
    const int h = std::max(0, ownerSize.height());
    const int size = p.size;
    const int W = w + 2 * size;
    const int H = h + 2 * size;
    if (W <= 0 || H <= 0)
        return QImage();
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    auto pixel = [&img](int x, int y) -> quint32 & { return reinterpret_cast<quint32 *>(img.scanLine(y))[x]; };

    // The owner's rows: from the first to just past the last pixel inside.
    const QRegion shape = ownerRegion.isEmpty() ? QRegion(0, 0, w, h) : ownerRegion;
    // Starts at w and ends at 0, so it is empty and also wins the max and min of the shrinking
    // below.
    const SSpan none{w, 0};
    std::vector<SSpan> owner(size_t(h), none);
    // Each row keeps one span, so gaps are filled: pieces 0 to 9 and 20 to 29 give {0, 30}.
    for (int y = 0; y < h; ++y) {
        int first = -1, last = -1;
        for (const QRect &rc : shape) {
            if (y < rc.top() || y > rc.bottom())
                continue;
            const int l = std::max(0, rc.left()), r = std::min(w - 1, rc.right());
            if (l > r)
                continue;
            first = first < 0 ? l : std::min(first, l);
            last = std::max(last, r);
        }
        if (first >= 0)
            owner[size_t(y)] = {first, last + 1};
    }

    // Shadow rows (index y + 1 for row y), with an empty row above and below.
    const int rows = std::max(h, H);
    // The two extra rows let the loops below read the row above and the row below without a bounds
    // check.
    std::vector<SSpan> span(size_t(rows + 2), none);
    for (int y = 0; y < rows; ++y) {
        const int r = y - size;
        if (r >= 0 && r < h && !owner[size_t(r)].empty())
            span[size_t(y + 1)] = {owner[size_t(r)].start + size, owner[size_t(r)].end + size};
    }

    // Shrink the shape by the part the soft edge takes.
    for (int n = p.sharpness - size; n > 0; --n) {
        // Written to a copy, since each row needs its neighbours as they were before this round.
        std::vector<SSpan> next = span;
        for (size_t i = 1; i + 1 < span.size(); ++i) {
            next[i].start = std::max({span[i - 1].start, span[i].start, span[i + 1].start}) + 1;
            next[i].end = std::min({span[i - 1].end, span[i].end, span[i + 1].end}) - 1;
        }
        span.swap(next);
    }

    // The kernel: solid within c, fading out to k.
    const int k = std::max(size, p.sharpness);
    const int c = size > p.sharpness ? size - p.sharpness : 0;
    const int side = 2 * k + 1;
    std::vector<quint32> kernel(size_t(side * side), 0);
    for (int dy = -k; dy <= k; ++dy) {
        for (int dx = -k; dx <= k; ++dx) {
            const double d = std::sqrt(double(dx * dx + dy * dy));
            int alpha = 0;
            if (d < c)
                alpha = p.darkness;
            else if (d <= k)
                alpha = int((1.0 - (d - c) / (p.sharpness + 1)) * p.darkness);
            if (alpha > 0)
                kernel[size_t((dy + k) * side + dx + k)] = preMultiply(p.colour, alpha) | quint32(alpha) << 24;
        }
    }
    auto stamp = [&](int cx, int cy) {
        for (int dy = -k; dy <= k; ++dy) {
            const int y = cy + dy;
            if (y < 0 || y >= H)
                continue;
            for (int dx = -k; dx <= k; ++dx) {
                const int x = cx + dx;
                if (x < 0 || x >= W)
                    continue;
                quint32 &px = pixel(x, y);
                // Alpha is the top byte and the colour is the same everywhere, so the larger value
                // is the darker one. Taking it, not a sum, keeps overlapping stamps from building
                // up.
                px = std::max(px, kernel[size_t((dy + k) * side + dx + k)]);
            }
        }
    };

    // Soft border along the left and right ends of every row; a row whose
    // neighbour is shorter gets the border along the part it sticks out.
    for (int y = k; y <= H - k - 1; ++y) {
        const SSpan s = span[size_t(y + 1)];
        if (s.empty())
            continue;
        const SSpan &up = span[size_t(y)], &down = span[size_t(y + 2)];
        // With equal neighbours one stamp at s.start is enough. If this row starts at 10 and the
        // one below at 14, columns 10 to 14 are stamped, which closes the step.
        const int leftEnd = std::min(std::max(up.start, down.start) + 1, s.end);
        for (int x = s.start; x < leftEnd; ++x)
            stamp(x, y);
        // Beside a row still set to none, which ends at 0, this falls back to s.start and the
        // whole row is stamped; that gives the top and bottom edges their border.
        const int rightStart = std::max(std::min(up.end, down.end) - 1, s.start);
        for (int x = rightStart; x < s.end; ++x)
            stamp(x, y);
    }

    // Solid inside, and nothing where the owner lies on top.
    const quint32 solid = preMultiply(p.colour, p.darkness) | quint32(std::clamp(p.darkness, 0, 255)) << 24;
    // The range covers the rows to fill and the owner's rows to clear. With size 8, k 8 and
    // yOffset 5 it starts at 3, where the owner's first row lies in the picture.
    const int from = std::max(0, std::min(k, std::max(size - p.yOffset, 0)));
    const int to = std::min(H, std::max(H - k, std::min(h + size - p.yOffset, h + 2 * size)));
    for (int y = from; y < to; ++y) {
        const SSpan s = span[size_t(y + 1)];
        for (int x = std::max(0, s.start); x < std::min(W, s.end); ++x)
            pixel(x, y) = solid;
        // Undoes the shift that render() gives the picture, to find the owner's row at this
        // height. Clearing comes after the fill, which would otherwise cover it again.
        const int r = y - size + p.yOffset;
        if (r < 0 || r >= h || owner[size_t(r)].empty())
            continue;
        const int shift = size - p.xOffset;
        for (int x = std::max(0, owner[size_t(r)].start + shift); x < std::min(W, owner[size_t(r)].end + shift); ++x)
            pixel(x, y) = 0;
    }
    return img;
}
