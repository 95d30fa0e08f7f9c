/*
 * A 10 ms timer advances the strip by the time m_clock gives, and a repaint draws the strip's
 * cells as large characters. Typed keys and text reach the strip through the sink interface and
 * ask for no repaint themselves; they show when a later tick does.
 */
#include "frame/ui/telopwnd.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kCellWidth = 10;
constexpr int kClientHeight = 50;

QFont tickerFont()
{
    // A fixed-pitch face: narrow characters 20 pixels wide, wide ones 40.
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(34);
    f.setWeight(QFont::Normal);
    return f;
}

}  // namespace

CTelopWnd::CTelopWnd(QWidget *owner) : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("入力キー:"));
    setFont(tickerFont());
    setFixedSize(500, kClientHeight);
    if (owner)
        move(owner->geometry().topLeft());
    m_elapsed.start();
    // Reads m_elapsed, which is therefore started first; restart() below then takes its first time
    // from this clock.
    m_clock = [this] { return m_elapsed.elapsed(); };
    m_strip.restart(m_clock());
    connect(&m_timer, &QTimer::timeout, this, &CTelopWnd::tickNow);
    m_timer.start(10);
    setTypedTextSink(this);
}

CTelopWnd::~CTelopWnd()
{
    // Another window may have installed itself since; its place as the sink is left alone.
    if (typedTextSink() == this)
        setTypedTextSink(nullptr);
}

void CTelopWnd::setClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
    // The new clock may count from another origin, so the strip starts over from its present time.
    m_strip.restart(m_clock());
}

void CTelopWnd::tickNow()
{
    if (m_strip.tick(m_clock()))
        update();
}

void CTelopWnd::paintEvent(QPaintEvent *)
{
    // Drawn off screen first: the window repaints every 10 ms.
    QPixmap buffer(size() * devicePixelRatioF());
    buffer.setDevicePixelRatio(devicePixelRatioF());
    buffer.fill(Qt::white);
    {
        // The enclosing block ends this painter before the buffer is drawn on the window.
        QPainter p(&buffer);
        p.setFont(font());
        const int top = 0;
        const auto &cells = m_strip.cells();
        for (int i = 0; i < CTelopStrip::kCells; ++i) {
            const int v = cells[size_t(i)];
            if (v < 0)
                continue;
            // Cell 3 begins at the left edge (10 * 3 - 30 = 0). The cells before it start outside
            // the window, so a wide character in cell 0 still shows its last 10 pixels.
            const int x = kCellWidth * i - 30;
            const bool wide = v >= 256;
            const QRect box(x, top + 2, wide ? 40 : 20, 40);
            if (v < 32) {
                // A control character: its letter, white on black.
                p.fillRect(box, Qt::black);
                p.setPen(Qt::white);
                // Code 27 (Esc) gives 64 + 27 = 91, shown as "[".
                p.drawText(box, Qt::AlignCenter, QString(QChar(char16_t(64 + v))));
            } else {
                p.setPen(Qt::black);
                p.drawText(box, Qt::AlignCenter, QString(QChar(char16_t(v))));
            }
            // Two nested rectangles make a frame two pixels thick; control characters go without
            // it.
            if (i == CTelopStrip::kEntryCell && v >= 32) {
                p.setPen(Qt::black);
                p.setBrush(Qt::NoBrush);
                const int right = wide ? 40 : 20;
                p.drawRect(QRect(QPoint(x, top + 2), QPoint(x + right - 1, top + 41)));
                p.drawRect(QRect(QPoint(x + 1, top + 3), QPoint(x + right - 2, top + 40)));
            }
        }
    }
    QPainter(this).drawPixmap(0, 0, buffer);
}
