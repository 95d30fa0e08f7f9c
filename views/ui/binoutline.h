#pragma once
// CBinOutline: the narrow column at the left of a binary frame. The whole
// document is a white column, one pixel per 16-byte row (compressed when the
// rows outnumber the pixels), with a red frame round the rows on screen; a
// click or a drag scrolls the view there.

#include <QWidget>

#include <functional>

class CBinView;

class CBinOutline : public QWidget {
    Q_OBJECT
public:
    explicit CBinOutline(QWidget *parent = nullptr);
    // The view painted (pane 0,0) and the view scrolled (the active pane).
    std::function<CBinView *()> paintedView;
    std::function<CBinView *()> activeView;
    // Rows per pixel of the last paint.
    double scale() const { return m_scale; }
    // The top row a click at y gives (applied when apply is true).
    void scrollTo(int y, bool apply);
    // The geometry of the last paint, for tests: white column height and the
    // red frame's top and bottom.
    int columnHeight = 0, frameTop = 0, frameBottom = 0;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    double m_scale = 1.0;
    bool m_dragging = false;
};
