#pragma once
// CVisualize: the pane of the project view's graph tab. It paints the
// include graph (views/vizgraph.h) at the positions of its force model,
// antialiased when the setting visualizeGDPPlus is on, and lets the user
// select, drag and pan, open a file by double-clicking its box and widen
// the selection along include edges.

#include "views/vizgraph.h"

#include <QWidget>

#include <functional>
#include <memory>

class CVisualize : public QWidget {
    Q_OBJECT
public:
    explicit CVisualize(QWidget *parent = nullptr);
    ~CVisualize() override;

    CVizGraph &graph() { return *m_graph; }
    const CVizGraph &graph() const { return *m_graph; }

    // Box sizes from the label font.
    void measureNodes();
    // Index into the drawing order of the topmost box under a point; -1 none.
    int hitTest(const QPoint &p) const;
    QPointF screenPos(const SVizNode &n) const;

    bool isSelected(const SVizNode *n) const;
    void addToSelection(SVizNode *n);
    void removeFromSelection(SVizNode *n);
    void selectOnly(SVizNode *n);
    void clearSelection();
    void moveSelection(double dx, double dy);
    void selectIncludeTargets();
    void selectIncluders();

    // The size ray of a node: the offset from the pane's centre to the ray's
    // end, pointing away from the centre through the node and longer for a
    // larger file (as long as the node's distance at 250,000 bytes). False
    // for a node at the centre.
    static bool sizeRayVector(const SVizNode &n, double scale, double offsetX, double offsetY, QPointF &offset);
    // The length of a node's size shadow (0: none) for a length factor.
    static int sizeShadowLength(const SVizNode &n, int factor);

    // A double click on a file's box.
    std::function<void(const SVizNode &node)> openNode;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void drawNodeBox(QPainter &p, const SVizNode &n, const QString &label, const QBrush &brush, bool selected);
    void drawSizeMarks(QPainter &p, bool antialiased);
    std::unique_ptr<CVizGraph> m_graph;
    QFont m_labelFont, m_levelFont;
    double m_dragStartX = 0, m_dragStartY = 0;
    int m_panStartX = 0, m_panStartY = 0;
    QPoint m_down;
    bool m_draggingNode = false;
    bool m_buttonDown = false;
};
