/*
 * Paints a graph of files and groups as boxes joined by edges, and lets the user pan, select, drag
 * and open them with the mouse. Node positions are in graph units while box sizes are in pixels;
 * screenPos goes from graph to pane and hitTest goes back. Painting runs through drawOrder from
 * first to last and hitTest from last to first, so a pressed node is moved to the end, where it is
 * on top and where mouseMoveEvent finds it. The selection is a vector sorted by pointer, which the
 * lookups depend on.
 */
#include "views/ui/visualize.h"

#include "engine/pathabbrev.h"
#include "outline/ui/arrowlinepaint.h"
#include "views/vizsettings.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Colours are stored as 0x00BBGGRR.
QColor colorOf(quint32 v)
{
    // Red is the lowest byte: 0x00FF8000 gives red 0, green 0x80 and blue 0xFF.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Where the edge from s enters e's box (both relative to the origin); false
// when s's centre lies inside e's box.
bool clipEdgeToBox(const SVizNode &s, const SVizNode &e, double scale, QPointF &from, QPointF &to)
{
    const double x1 = s.x * scale, y1 = s.y * scale;
    const double x2 = e.x * scale, y2 = e.y * scale;
    from = QPointF(x1, y1);
    to = QPointF(x2, y2);
    // A box not measured yet has no border to stop at, so the edge runs to its centre.
    if (e.width == 0 || e.height == 0)
        return true;
    const double left = x2 - e.width / 2, right = left + e.width;
    const double top = y2 - e.height / 2, bottom = top + e.height;
    // Borders count as inside. Returning here also keeps the divisions below from dividing by
    // zero: past this point the source lies outside in y, so y1 differs from y2, or outside in x,
    // so x1 differs from x2.
    if (left <= x1 && x1 <= right && top <= y1 && y1 <= bottom)
        return false;
    auto atX = [&](double x) { return QPointF(x, y1 + (y2 - y1) * (x - x1) / (x2 - x1)); };
    // Tries the top or bottom border first, then the side if the crossing misses the box. With the
    // source at (0, 0) and a 40 by 20 box centred on (100, 40), yb is 30 and xi is 75, left of the
    // box's 80; atX(80) then gives the entry point (80, 32).
    if (y1 < top || y1 > bottom) {
        const double yb = y1 < top ? top : bottom;
        const double xi = x2 + (x1 - x2) * (yb - y2) / (y1 - y2);
        if (xi >= left && xi <= right)
            to = QPointF(xi, yb);
        else
            to = atX(xi < left ? left : right);
    } else {
        to = atX(x1 < left ? left : right);
    }
    return true;
}

}  // namespace

CVisualize::CVisualize(QWidget *parent) : QWidget(parent), m_graph(std::make_unique<CVizGraph>())
{
    setObjectName(QStringLiteral("visualize"));
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(false);
    m_labelFont = font();
    m_labelFont.setPixelSize(13);
    m_levelFont = QFont(QStringLiteral("Monospace"));
    m_levelFont.setStyleHint(QFont::TypeWriter);
    m_levelFont.setPixelSize(11);
    m_levelFont.setBold(true);
}

CVisualize::~CVisualize() = default;

void CVisualize::measureNodes()
{
    // Sizes come from the font alone, so boxes keep their pixel size at any scale.
    const QFontMetrics fm(m_labelFont);
    m_graph->measureNodes([&fm](const QString &text, bool, int &w, int &h) {
        w = fm.horizontalAdvance(text);
        h = fm.height();
    });
}

QPointF CVisualize::screenPos(const SVizNode &n) const
{
    // The graph's origin sits at the pane's centre plus the pan offset. In an 800 by 600 pane with
    // scale 2 and no offset, a node at (10, -5) lands on (420, 290).
    const int cx = width() / 2, cy = height() / 2;
    return QPointF(n.x * m_graph->scale + cx + m_graph->offsetX, n.y * m_graph->scale + cy + m_graph->offsetY);
}

int CVisualize::hitTest(const QPoint &p) const
{
    const CVizGraph &g = *m_graph;
    // Undoes screenPos to bring the point into graph units. Box sizes are pixels and are therefore
    // divided by the scale below.
    const double px = (p.x() - (width() / 2 + g.offsetX)) / g.scale;
    const double py = (p.y() - (height() / 2 + g.offsetY)) / g.scale;
    // The last node drawn lies on top, so the search starts there. The result is an index into
    // drawOrder, not into nodes, and it goes stale once drawOrder is rearranged.
    for (int i = int(g.drawOrder.size()) - 1; i >= 0; --i) {
        const SVizNode &n = *g.drawOrder[size_t(i)];
        const double left = n.x - (n.width / 2) / g.scale;
        const double top = n.y - (n.height / 2) / g.scale;
        if (left <= px && px < left + n.width / g.scale && top <= py && py < top + n.height / g.scale)
            return i;
    }
    return -1;
}

bool CVisualize::isSelected(const SVizNode *n) const
{
    return std::binary_search(m_graph->selection.begin(), m_graph->selection.end(), n);
}

void CVisualize::addToSelection(SVizNode *n)
{
    auto &s = m_graph->selection;
    // Inserting at the lower bound keeps the vector sorted for isSelected and skips a node that is
    // already in it.
    const auto it = std::lower_bound(s.begin(), s.end(), n);
    if (it == s.end() || *it != n)
        s.insert(it, n);
}

void CVisualize::removeFromSelection(SVizNode *n)
{
    auto &s = m_graph->selection;
    const auto it = std::lower_bound(s.begin(), s.end(), n);
    if (it != s.end() && *it == n)
        s.erase(it);
}

void CVisualize::selectOnly(SVizNode *n)
{
    m_graph->selection.clear();
    addToSelection(n);
}

void CVisualize::clearSelection()
{
    m_graph->selection.clear();
    update();
}

void CVisualize::moveSelection(double dx, double dy)
{
    for (SVizNode *n : m_graph->selection) {
        SVizNode *m = n->pair ? n->pair : n;
        m->x += dx;
        m->y += dy;
    }
}

void CVisualize::selectIncludeTargets()
{
    // The copy is needed because addToSelection inserts into the vector being walked. It also
    // limits the step to direct targets; the nodes chosen before stay selected.
    const std::vector<SVizNode *> chosen = m_graph->selection;
    for (SVizNode *n : chosen)
        for (int e : n->edges)
            if (e >= 0 && e < int(m_graph->nodes.size()))
                addToSelection(m_graph->nodes[size_t(e)].get());
    update();
}

void CVisualize::selectIncluders()
{
    // Matching against the copy keeps the step to direct includers. If A includes B, B includes C
    // and C is selected, B is added but A is not, whatever order the nodes come in.
    const std::vector<SVizNode *> chosen = m_graph->selection;  // sorted
    for (auto &n : m_graph->nodes)
        for (int e : n->edges)
            if (e >= 0 && e < int(m_graph->nodes.size())
                && std::binary_search(chosen.begin(), chosen.end(), m_graph->nodes[size_t(e)].get())) {
                addToSelection(n.get());
                break;
            }
    update();
}

void CVisualize::drawNodeBox(QPainter &p, const SVizNode &n, const QString &label, const QBrush &brush, bool selected)
{
    const QPointF c = screenPos(n);
    const int x = int(c.x()), y = int(c.y());
    int w = n.width, h = n.height;
    // Stands in for a node without a measured size. The values stay local, so hitTest still sees a
    // width of 0 and cannot hit the node.
    if (w == 0) {
        const QFontMetrics fm(m_labelFont);
        w = fm.horizontalAdvance(label) + 8;
        h = fm.height() + 4;
    }
    const QRect box(x - w / 2, y - h / 2, w, h);
    p.fillRect(box.translated(2, 2), QColor(0, 0, 0, 0x80));
    p.setPen(Qt::black);
    // The brush applies to members and groups, which get black text; other nodes are filled black
    // with white text.
    p.setBrush(n.isMember || n.isGroup ? brush : QBrush(Qt::black));
    p.drawRect(box);
    p.setPen(n.isMember || n.isGroup ? Qt::black : Qt::white);
    p.setFont(m_labelFont);
    p.drawText(box.adjusted(4, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, label);
    // Level 0 gets no tag, and INT_MAX shows as a red question mark. The tag sits to the left of
    // the box, outside the area hitTest covers.
    if (n.level != 0) {
        const QString text = n.level == INT_MAX ? QStringLiteral("?") : QString::number(n.level);
        p.setFont(m_levelFont);
        const QFontMetrics fm(m_levelFont);
        const int tw = fm.horizontalAdvance(text), th = fm.height();
        const int x0 = box.left() - tw - 2;
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(x0, box.top(), tw + 3, th);
        p.setPen(n.level == INT_MAX ? Qt::red : Qt::black);
        p.drawText(QRect(x0 + 2, box.top(), tw + 2, th), Qt::AlignLeft | Qt::AlignTop, text);
        p.setFont(m_labelFont);
    }
    if (selected) {
        const QColor sel = colorOf(vizColors().selection);
        // Each mark is 5 pixels wide and starts 2 before its corner, so it is centred there: a
        // corner at 100 is covered from 98 to 102.
        for (const QPoint &q : {QPoint(box.left() - 2, box.top() - 2),
                                QPoint(box.right() - 2, box.top() - 2),
                                QPoint(box.left() - 2, box.bottom() - 2),
                                QPoint(box.right() - 2, box.bottom() - 2)})
            p.fillRect(QRect(q, QSize(5, 5)), sel);
    }
}

void CVisualize::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    CVizGraph &g = *m_graph;
    const SVizColors colors = vizColors();
    p.fillRect(rect(), colorOf(colors.background));
    // Sizes are measured at the first paint that finds the first node without a width; that one
    // node stands for the whole graph.
    if (!g.nodes.empty() && g.nodes.front()->width == 0)
        measureNodes();
    const bool antialiased = vizAntialiased();
    p.setRenderHint(QPainter::Antialiasing, antialiased);
    const QPointF origin(width() / 2 + g.offsetX, height() / 2 + g.offsetY);
    const QColor same = colorOf(colors.sameDirLine);
    const QColor other = colorOf(colors.otherDirLine);
    const QColor head = colorOf(colors.arrowhead);
    for (auto &np : g.nodes) {
        const SVizNode &n = *np;
        // A node with a pair has its edges attached to the pair's box. Once boxes are measured, an
        // edge between two nodes of one pair is not drawn, as its start lies inside its own
        // target.
        const SVizNode &s = n.pair ? *n.pair : n;
        for (int e : n.edges) {
            if (e < 0 || e >= int(g.nodes.size()))
                continue;
            const SVizNode &t = *g.nodes[size_t(e)];
            const SVizNode &end = t.pair ? *t.pair : t;
            QPointF a, b;
            if (!clipEdgeToBox(s, end, g.scale, a, b))
                continue;
            a += origin;
            b += origin;
            const bool inGroup = n.group == t.group;
            p.setPen(QPen(inGroup ? same : other, antialiased ? 1.5 : 1.0));
            const QPointF from(int(a.x()), int(a.y())), to(int(b.x()), int(b.y()));
            if (antialiased) {
                p.drawLine(from, to);
            } else {
                // Without smoothing every edge gets a filled head.
                QPointF at = from;
                p.setBrush(head);
                drawArrowLineTo(p, at, to.x(), to.y(), SArrowRecord{5, 0.3, true});
            }
        }
    }
    const QBrush dirBrush(colorOf(colors.directory));
    const QBrush day(colorOf(colors.changedToday));
    const QBrush week(colorOf(colors.changedThisWeek));
    const QBrush weeks4(colorOf(colors.changedIn4Weeks));
    const QBrush older(colorOf(colors.older));
    const QBrush removed(colorOf(colors.removed));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    auto ageBrush = [&](const SVizNode &n) -> const QBrush & {
        // The ages are spans of seconds back from now, not calendar days: a file changed 8 days
        // ago misses the first two limits and gets the four-week brush. The missing flag is tested
        // last, so it decides only beyond 28 days.
        if (n.time >= now - 86400)
            return day;
        if (n.time >= now - 7 * 86400)
            return week;
        if (n.time >= now - 28 * 86400)
            return weeks4;
        return n.missing ? removed : older;
    };
    auto drawAll = [&](SVizNode *n) {
        if (n->isGroup && !n->path.isEmpty()) {
            QString label = n->label();
            abbreviatePath(label, 48, true, true);
            drawNodeBox(p, *n, label, dirBrush, isSelected(n));
        } else if (n->pair) {
            // The first member paints the shared box and then the members over it, and the others
            // return here. The box is thus drawn once, at the first member's place in drawOrder.
            if (n->pair->members.empty() || n->pair->members.front() != n)
                return;
            const SVizNode &box = *n->pair;
            const QPointF c = screenPos(box);
            p.setPen(Qt::black);
            p.setBrush(Qt::white);
            p.drawRoundedRect(
                QRect(int(c.x()) - box.width / 2, int(c.y()) - box.height / 2, box.width, box.height), 4, 4);
            for (SVizNode *m : box.members)
                drawNodeBox(p, *m, m->label(), ageBrush(*m), isSelected(m));
        } else if (!n->isGroup) {
            drawNodeBox(p, *n, n->label(), ageBrush(*n), isSelected(n));
        }
    };
    for (SVizNode *n : g.drawOrder)
        drawAll(n);
    if (vizFileSizeBar())
        drawSizeMarks(p, vizAntialiased());
}

int CVisualize::sizeShadowLength(const SVizNode &n, int factor)
{
    if (n.isGroup || n.size == 0 || factor <= 0)
        return 0;
    // The length grows with the square root: size 20000 with factor 100 gives 100 pixels, and four
    // times the size gives twice the length.
    return int(std::sqrt(double(n.size) * factor / 200.0));
}

bool CVisualize::sizeRayVector(const SVizNode &n, double scale, double offsetX, double offsetY, QPointF &offset)
{
    const double px = n.x * scale + offsetX, py = n.y * scale + offsetY;
    const double c = std::sqrt(px * px + py * py);
    // Close to the pane's centre the node gives no usable direction, and at 0 the division below
    // would fail.
    if (c <= 1)
        return false;
    const double s = std::floor(std::sqrt(double(n.size)));
    // The ray's length becomes c * 1000 / (1000 - s). With size 250000, s is 500, so a node 100
    // pixels from the centre gets a ray ending at 200. From s = 1000 the formula would divide by
    // zero or turn negative, hence the fixed extension.
    const double extra = s < 1000 ? c * s / (1000 - s) : 10000;
    offset = QPointF(px, py) * ((c + extra) / c);
    return true;
}

// Over the boxes: a shadow down and to the right whose length grows with
// the file's size, and a ray from the pane's centre through the box.
void CVisualize::drawSizeMarks(QPainter &p, bool antialiased)
{
    const CVizGraph &g = *m_graph;
    const int factor = vizShadowLength();
    const QPointF centre(width() / 2, height() / 2);
    p.setBrush(Qt::NoBrush);
    if (factor > 0) {
        p.setPen(antialiased ? QPen(QColor(0, 0, 0, 0x80), 5, Qt::SolidLine, Qt::RoundCap)
                             : QPen(QColor(0x10, 0x10, 0x10), 3));
        for (const auto &np : g.nodes) {
            const int len = sizeShadowLength(*np, factor);
            if (len == 0)
                continue;
            const QPointF c = screenPos(*np);
            p.drawLine(c, c + QPointF(len, len));
        }
    }
    p.setPen(antialiased ? QPen(QColor(0xFF, 0, 0, 0xA0), 5, Qt::SolidLine, Qt::RoundCap)
                         : QPen(QColor(0xFF, 0, 0), 3));
    for (const auto &np : g.nodes) {
        QPointF offset;
        if (np->isGroup || !sizeRayVector(*np, g.scale, g.offsetX, g.offsetY, offset))
            continue;
        p.drawLine(screenPos(*np), centre + offset);
    }
}

void CVisualize::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    setFocus();
    CVizGraph &g = *m_graph;
    const int hit = hitTest(e->pos());
    SVizNode *n = hit >= 0 ? g.drawOrder[size_t(hit)] : nullptr;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (n && !n->path.isEmpty()) {
        // Returns before m_buttonDown is set, so deselecting a node does not start a drag.
        if (isSelected(n) && ctrl) {
            removeFromSelection(n);
            update();
            return;
        }
        // Pressing a node that is already selected keeps the whole selection, so several nodes can
        // be dragged together.
        if (!isSelected(n)) {
            if (ctrl)
                addToSelection(n);
            else
                selectOnly(n);
        }
        // hit is still valid because drawOrder has not changed since hitTest.
        g.drawOrder.erase(g.drawOrder.begin() + hit);
        g.drawOrder.push_back(n);
        n->dragging = true;
        m_dragStartX = n->x;
        m_dragStartY = n->y;
        m_draggingNode = true;
    } else {
        // Empty space and nodes without a path start a pan instead.
        m_panStartX = g.offsetX;
        m_panStartY = g.offsetY;
        m_draggingNode = false;
        setCursor(Qt::ClosedHandCursor);
    }
    m_down = e->pos();
    m_buttonDown = true;
    update();
}

void CVisualize::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_buttonDown)
        return;
    CVizGraph &g = *m_graph;
    if (m_draggingNode && !g.drawOrder.empty()) {
        const SVizNode *p = g.drawOrder.back();
        // The step leads from where the node is now to where the pointer puts it. For a node
        // without a pair that started at 10, with scale 2 and the pointer 20 pixels along, the
        // target is 20; if it already stands at 16, the step is 4.
        const double dx = (e->pos().x() - m_down.x()) / g.scale + m_dragStartX - p->x;
        const double dy = (e->pos().y() - m_down.y()) / g.scale + m_dragStartY - p->y;
        moveSelection(dx, dy);
    } else if (!m_draggingNode) {
        // The offset is in pixels, so the scale plays no part, and it is rebuilt from the start
        // values at each move, so no error adds up.
        g.offsetX = m_panStartX + e->pos().x() - m_down.x();
        g.offsetY = m_panStartY + e->pos().y() - m_down.y();
    }
    update();
}

void CVisualize::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_buttonDown = false;
    unsetCursor();
    for (auto &n : m_graph->nodes)
        n->dragging = false;
    update();
}

void CVisualize::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Qt's default handler would pass the double click to mousePressEvent; this override does not,
    // so the second press starts no drag.
    const int hit = hitTest(e->pos());
    if (hit < 0)
        return;
    const SVizNode &n = *m_graph->drawOrder[size_t(hit)];
    if (!n.isGroup && !n.path.isEmpty() && openNode)
        openNode(n);
}

void CVisualize::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        clearSelection();
        return;
    }
    // The base class ignores keys it does not use, which lets them travel on to the parent widget.
    QWidget::keyPressEvent(e);
}
