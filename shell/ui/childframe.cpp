// The window of a text document.
#include "shell/ui/childframe.h"

#include "engine/editengine.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "shell/zndoc_rules.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QPainter>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStyle>

namespace {

// Before the settings exist the built-in default of the table answers, so windows can be made
// without a settings instance. The index has to be valid for both the table and the settings
// array.
bool gBool(int index)
{
    const CGlobalSettings *gs = globalSettingsInstance();
    return gs ? gs->bools[index] != 0 : globalBoolTable[index].def != 0;
}

int gInt(int index)
{
    const CGlobalSettings *gs = globalSettingsInstance();
    return gs ? gs->ints[index] : globalIntTable[index].def;
}

const QString kSplitRefused = QStringLiteral("diff 状態では画面分割できません。\r\ndiff 解除しますか？");

// The outer splitter: a double click on the bar left of the text gives the
// overview column its configured width again.
class COuterSplitterHandle : public QSplitterHandle {
public:
    COuterSplitterHandle(Qt::Orientation o, QSplitter *parent, std::function<void()> reset)
        : QSplitterHandle(o, parent), m_reset(std::move(reset)) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent *) override
    {
        if (m_reset)
            m_reset();
    }

private:
    std::function<void()> m_reset;
};

class COuterSplitter : public QSplitter {
public:
    COuterSplitter(QWidget *parent, std::function<void()> reset)
        : QSplitter(Qt::Horizontal, parent), m_reset(std::move(reset)) {}

protected:
    // QSplitter calls this when a widget is added, not from its constructor, so m_reset is already
    // filled in. Each handle gets its own copy of the callback.
    QSplitterHandle *createHandle() override { return new COuterSplitterHandle(orientation(), this, m_reset); }

private:
    std::function<void()> m_reset;
};

} // namespace

// ---------------------------------------------------------------- placeholder view

CPlaceholderView::CPlaceholderView(CZnDoc *doc, QWidget *parent) : QWidget(parent), m_doc(doc)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setMinimumSize(10, 10);
    if (doc) {
        // Registers with the document; the destructor takes the view out again, so the document's
        // list does not keep a destroyed pane.
        doc->addView(this);
        connect(doc, &CZnDoc::updateAllViews, this, qOverload<>(&QWidget::update));
        connect(doc, &CZnDoc::engineReplaced, this, qOverload<>(&QWidget::update));
    }
}

CPlaceholderView::~CPlaceholderView()
{
    if (m_doc)
        m_doc->removeView(this);
}

void CPlaceholderView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!m_doc)
        return;
    CEditEngine *e = m_doc->engine();
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    p.setFont(font);
    const QFontMetrics fm(font);
    // The same row height, font height plus 2, is worked out again in splitRow() to find where the
    // lower pane starts; change both together.
    const int lh = fm.height() + 2;
    const int numberWidth = fm.horizontalAdvance(QStringLiteral("00000 "));
    p.fillRect(QRect(0, 0, numberWidth, height()), QColor(240, 240, 240));
    // Lines count from 1 and rows start 2 pixels down. With a height of 300 and rows of 18, y runs
    // 2, 20, ... 290: 17 rows, the last one cut off by the edge.
    for (int line = topLine, y = 2; line <= e->lineCount() && y < height(); ++line, y += lh) {
        QString t = e->lineString(line);
        // A loop, because a line may end in two characters (CR and LF) and neither should be
        // drawn.
        while (t.endsWith(u'\n') || t.endsWith(u'\r'))
            t.chop(1);
        p.setPen(QColor(120, 120, 120));
        p.drawText(QRect(0, y, numberWidth - 4, lh), Qt::AlignRight | Qt::AlignVCenter, QString::number(line));
        p.setPen(Qt::black);
        p.drawText(QPoint(numberWidth + 4, y + fm.ascent()), t.replace(u'\t', QStringLiteral("    ")));
    }
    if (hasFocus()) {
        p.setPen(QColor(80, 120, 200));
        // A one-pixel pen draws the right and bottom edges just outside the rectangle, so it is
        // shrunk by one to stay inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// ---------------------------------------------------------------- overview pane

COverviewPane::COverviewPane(QWidget *parent) : QWidget(parent)
{
    setMinimumWidth(20);
}

void COverviewPane::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(232, 236, 244));
}

// ---------------------------------------------------------------- frame

CChildFrame::CChildFrame(CZnDoc *doc, QWidget *parent) : QWidget(parent), m_doc(doc)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_outer = new COuterSplitter(this, [this] { resetOverviewWidth(); });
    m_outer->setObjectName(QStringLiteral("outerSplitter"));
    m_overview = new COverviewPane(m_outer);
    m_inner = new QSplitter(Qt::Horizontal, m_outer);
    m_inner->setObjectName(QStringLiteral("innerSplitter"));
    m_inner->setChildrenCollapsible(false);
    m_outer->addWidget(m_overview);
    m_outer->addWidget(m_inner);
    // Only the text side takes part in stretching, so resizing the window leaves the overview
    // column at its width.
    m_outer->setStretchFactor(1, 1);
    m_inner->addWidget(makeColumn(doc, 1));
    layout->addWidget(m_outer);
    // The overview column starts hidden; a type with an overview image or a
    // comparison shows it.
    hideOverviewColumn();
    // Splitting the panes: left and right, upper and lower.
    commandMap().on(33260, [this] { splitColumn(); });
    commandMap().on(33075, [this] { splitRow(); });
    if (doc) {
        connect(doc, &CZnDoc::titleChanged, this, &CChildFrame::updateFrameTitle);
        connect(doc, &CZnDoc::modifiedChanged, this, &CChildFrame::updateFrameTitle);
        connect(doc, &CZnDoc::engineReplaced, this, &CChildFrame::updateFrameTitle);
    }
}

CChildFrame::~CChildFrame() = default;

// The column has no parent until the caller puts it into m_inner, which then owns it. Zero rows
// gives an empty column, which splitColumn() fills itself.
QSplitter *CChildFrame::makeColumn(CZnDoc *doc, int rows)
{
    auto *col = new QSplitter(Qt::Vertical);
    col->setChildrenCollapsible(false);
    for (int r = 0; r < rows; ++r)
        col->addWidget(new CPlaceholderView(doc, col));
    return col;
}

// Null for an index out of range, which lets viewAt() and rowCount() pass bad indexes through
// without a check of their own.
QSplitter *CChildFrame::columnAt(int column) const
{
    return column >= 0 && column < m_inner->count() ? qobject_cast<QSplitter *>(m_inner->widget(column)) : nullptr;
}

int CChildFrame::columnCount() const { return m_inner->count(); }

// The first column speaks for all of them: splitRow() and deleteRow() change every column
// together, and new columns are made with the same number of rows.
int CChildFrame::rowCount() const
{
    QSplitter *c = columnAt(0);
    return c ? c->count() : 0;
}

CPlaceholderView *CChildFrame::viewAt(int row, int column) const
{
    QSplitter *c = columnAt(column);
    return c && row >= 0 && row < c->count() ? qobject_cast<CPlaceholderView *>(c->widget(row)) : nullptr;
}

// focusWidget() remembers the last focused child even while the window itself is inactive, so a
// command from a menu still reaches the right pane. In a comparison column 0 shows the partner,
// which is why the fallback looks for a pane of this frame's own document before it settles for
// the first one.
CPlaceholderView *CChildFrame::activeView() const
{
    QWidget *f = focusWidget();
    if (auto *v = qobject_cast<CPlaceholderView *>(f); v && isAncestorOf(v))
        return v;
    // Without a focused pane: this document's first pane.
    for (int c = 0; c < columnCount(); ++c)
        if (CPlaceholderView *v = viewAt(0, c); v && v->document() == m_doc)
            return v;
    return viewAt(0, 0);
}

bool CChildFrame::overviewShown() const { return !m_overview->isHidden(); }

void CChildFrame::setOverviewWidth()
{
    const int w = std::max(20, gInt(GI::wibWidth));
    QList<int> sizes = m_outer->sizes();
    // Before the first layout the splitter may report less than the frame's width, so the larger
    // of the two counts. With 800 in all and a configured width of 100 the sizes become 100 and
    // 700.
    const int total = std::max(sizes.value(0) + sizes.value(1), width());
    m_outer->setSizes({w, std::max(0, total - w)});
}

void CChildFrame::hideOverviewColumn() { m_overview->hide(); }

void CChildFrame::resetOverviewWidth()
{
    if (overviewShown())
        setOverviewWidth();
}

void CChildFrame::showOverviewColumn()
{
    if (overviewShown())
        return;
    m_overview->show();
    setOverviewWidth();
}

// A Yes ends the comparison but still returns false: the split itself has to be asked for again.
// The question callback, when set, stands in for the dialog.
bool CChildFrame::splitAllowed()
{
    if (!isComparing())
        return true;
    const EDocAnswer a = question ? question(kSplitRefused) : docUi().ask(kSplitRefused);
    if (a == EDocAnswer::Yes)
        clearDiffLayout();
    return false;
}

bool CChildFrame::splitRow()
{
    if (!splitAllowed() || rowCount() >= 2)
        return false;
    // Noted before the new panes are added, so that the focus can be given back to the same pane
    // afterwards.
    CPlaceholderView *active = activeView();
    for (int c = 0; c < columnCount(); ++c) {
        QSplitter *col = columnAt(c);
        auto *upper = qobject_cast<CPlaceholderView *>(col->widget(0));
        auto *lower = new CPlaceholderView(upper ? upper->document() : m_doc.data(), col);
        // The lower pane starts where the upper one's visible lines end.
        if (upper) {
            const int lh = QFontMetrics(QFontDatabase::systemFont(QFontDatabase::FixedFont)).height() + 2;
            lower->topLine = upper->topLine + std::max(1, upper->height() / lh);
        }
        col->addWidget(lower);
        const int h = col->height();
        // The second half takes the odd pixel: 301 becomes 150 and 151.
        col->setSizes({h / 2, h - h / 2});
    }
    if (active)
        active->setFocus();
    return true;
}

// Mirrors the rows of the left column, so both columns keep the same row count and each new pane
// starts at the same line as its neighbour.
bool CChildFrame::splitColumn()
{
    if (!splitAllowed() || columnCount() >= 2)
        return false;
    CPlaceholderView *active = activeView();
    QSplitter *left = columnAt(0);
    auto *col = makeColumn(m_doc, 0);
    for (int r = 0; r < left->count(); ++r) {
        auto *v = new CPlaceholderView(m_doc, col);
        if (auto *lv = qobject_cast<CPlaceholderView *>(left->widget(r)))
            v->topLine = lv->topLine;
        col->addWidget(v);
    }
    m_inner->addWidget(col);
    const int w = m_inner->width();
    m_inner->setSizes({w / 2, w - w / 2});
    if (active)
        active->setFocus();
    return true;
}

// The last row cannot be deleted. The same index goes from each column, and deleting the widget
// takes it out of its splitter at once, so rowCount() is right for a caller that loops.
bool CChildFrame::deleteRow(int row)
{
    if (rowCount() < 2 || row < 0 || row >= rowCount())
        return false;
    for (int c = 0; c < columnCount(); ++c)
        delete columnAt(c)->widget(row);
    return true;
}

bool CChildFrame::deleteColumn(int column)
{
    if (columnCount() < 2 || column < 0 || column >= columnCount())
        return false;
    // Taking away a column of a comparison ends the comparison instead.
    if (isComparing()) {
        clearDiffLayout();
        return true;
    }
    delete columnAt(column);
    return true;
}

// Puts the partner's column in front of the document's own, one pane per existing row, and links
// the panes row by row. An earlier comparison and any second column go first, since the indexes
// below rely on exactly one column being there.
bool CChildFrame::openDiffPartnerColumn(CZnDoc *partner, int totalWidth)
{
    if (!partner)
        return false;
    if (isComparing())
        clearDiffLayout();
    // Any second column of this document goes first.
    while (columnCount() > 1)
        delete columnAt(columnCount() - 1);
    const int rows = rowCount();
    QSplitter *col = makeColumn(partner, rows);
    m_inner->insertWidget(0, col);
    for (int r = 0; r < rows; ++r) {
        // The insertion at 0 has moved this document's column to index 1.
        CPlaceholderView *mine = viewAt(r, 1), *theirs = viewAt(r, 0);
        mine->linkedView = theirs;
        theirs->linkedView = mine;
    }
    m_partner = partner;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Room for a scroll bar, two handles and 40 pixels is taken off first. With a total of 1000, a
    // scroll bar of 16 and handles of 5, 934 remain; a ratio of 50 gives 467 to each side.
    const int usable = std::max(0, totalWidth - (scrollBar + 2 * m_inner->handleWidth() + 40));
    const int partnerWidth = usable * gInt(GI::diffSplitRatio) / 100;
    m_inner->setSizes({partnerWidth, usable - partnerWidth});
    showOverviewColumn();
    return true;
}

// Undoes openDiffPartnerColumn(). The partner's column has to be deleted first: after that the
// document's own column is index 0 again, which the loop that drops the links counts on.
void CChildFrame::clearDiffLayout()
{
    if (!isComparing())
        return;
    // The partner's column is the first one.
    delete columnAt(0);
    for (int r = 0; r < rowCount(); ++r)
        if (CPlaceholderView *v = viewAt(r, 0))
            v->linkedView = nullptr;
    // A link is dropped only while it still names the other document, so one that has since been
    // set to a different document stays.
    if (m_partner && m_partner->compareDoc == m_doc)
        m_partner->compareDoc = nullptr;
    if (m_doc && m_doc->compareDoc == m_partner)
        m_doc->compareDoc = nullptr;
    m_partner = nullptr;
    // The overview column stays when the document's type shows an outline image there; otherwise
    // it was needed for the comparison alone.
    const CTypeSettings *ts = m_doc ? m_doc->typeSettings() : nullptr;
    if (!(ts && ts->bools[TB::outlineImage]))
        hideOverviewColumn();
    m_overview->update();
}

// Gathers the caption settings and the document's state, and leaves the wording to
// frameWindowText() and frameListTitle(). It is connected to the title, modified and engine
// signals, because each of them can change an input.
void CChildFrame::updateFrameTitle()
{
    if (!m_doc)
        return;
    CEditEngine *e = m_doc->engine();
    SFrameTitleInput in;
    in.captionFullPath = gBool(GB::captionFullPath);
    in.captionCharCode = gBool(GB::captionCharCode);
    in.captionNewlineCode = gBool(GB::captionNewlineCode);
    in.path = m_doc->pathName();
    in.title = m_doc->title();
    in.modified = m_doc->isModified();
    in.charCode = e->charCode;
    in.newlineCode = e->newlineCode;
    // Without the callback the window number is 0.
    in.windowNumber = windowNumberOf ? windowNumberOf(this) : 0;
    m_windowText = frameWindowText(in);
    m_listTitle = frameListTitle(in, true);
    setWindowTitle(m_windowText);
    // Inside an MDI area the caption belongs to the wrapping subwindow, so it gets the same text.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->setWindowTitle(m_windowText);
    m_titleSet = true;
    Q_EMIT titleUpdated(m_windowText);
}

// The order matters to whoever walks the chain: active pane, then document, then frame. The
// pointers are borrowed.
void CChildFrame::appendCommandTargets(std::vector<ICommandTarget *> &chain)
{
    if (CPlaceholderView *v = activeView())
        chain.push_back(v);
    if (m_doc)
        chain.push_back(m_doc.data());
    chain.push_back(this);
}

void CChildFrame::closeEvent(QCloseEvent *e)
{
    // Asked before anything is taken apart, so a refused close leaves a running comparison as it
    // was.
    if (canClose && !canClose(this)) {
        e->ignore();
        return;
    }
    // Comparisons end before the views go.
    if (isComparing())
        clearDiffLayout();
    e->accept();
}
