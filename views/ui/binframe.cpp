/*
 * Builds the window of a binary document: nested splitters with an outline column beside rows of
 * view panes, plus the captions and the closing. makeView creates the panes and hooks their focus
 * and redraw callbacks to the frame, and m_active follows the pane that last took the focus. The
 * outline asks for the first and the active pane through callbacks, so splitting or merging needs
 * no rewiring. Title and modified signals from the document lead to updateFrameTitle, which
 * refreshes the window, tab and outline bar texts together.
 */
#include "views/ui/binframe.h"

#include "views/bindoc.h"
#include "views/binsettings.h"
#include "views/ui/binoutline.h"
#include "views/ui/binview.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QSplitter>

namespace {

}  // namespace

// The path form adds its own modified mark, while the title form takes the title as given. A code
// outside 1 to 6 adds no suffix, and neither does a window number of 0 or less. With charCode set,
// title "a.bin", code 6 and window 2 give "a.bin (UTF-8):2".
QString binFrameCaption(const QString &path, const QString &title, bool modified, int code, int windowNumber,
                        bool fullPath, bool charCode)
{
    QString caption = fullPath && !path.isEmpty() ? path + (modified ? QStringLiteral(" *") : QString()) : title;
    if (charCode) {
        static const char16_t *const suffix[] = {
            u"", u" (SJIS)", u" (EUC)", u" (JIS)", u" (UTF-16LE)", u" (UTF-16BE)", u" (UTF-8)"};
        if (code >= 1 && code <= 6)
            caption += QString::fromUtf16(suffix[code]);
    }
    if (windowNumber > 0)
        caption += QStringLiteral(":%1").arg(windowNumber);
    return caption;
}

CBinChildFrame::CBinChildFrame(CBinDoc *doc, QWidget *parent) : CZMDIChildWnd(parent), m_doc(doc)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_outer = new QSplitter(Qt::Horizontal, this);
    m_outer->setChildrenCollapsible(false);
    lay->addWidget(m_outer);
    m_outline = new CBinOutline(m_outer);
    m_rows = new QSplitter(Qt::Vertical, m_outer);
    m_rows->setChildrenCollapsible(false);
    auto *row = new QSplitter(Qt::Horizontal, m_rows);
    row->setChildrenCollapsible(false);
    // The outline must exist by now, because the redraw callback that makeView installs uses it.
    // paneCreated is still empty here, so this first pane does not go through it.
    m_active = makeView(nullptr);
    row->addWidget(m_active);
    m_outer->addWidget(m_outline);
    m_outer->addWidget(m_rows);
    m_outer->setStretchFactor(1, 1);
    const int w = std::max(20, binOutlineWidth());
    m_outer->setSizes({w, 10000});
    m_outline->paintedView = [this] { return firstView(); };
    m_outline->activeView = [this] { return activeView(); };
    setFocusProxy(m_active);
    connect(doc, &CBinDoc::titleChanged, this, &CBinChildFrame::updateFrameTitle);
    connect(doc, &CBinDoc::modifiedChanged, this, &CBinChildFrame::updateFrameTitle);
}

CBinChildFrame::~CBinChildFrame() = default;

// Returns a pane without a parent; the caller must put it into a splitter, which then owns it.
// likeThis supplies the text code and display mode, and null leaves the new view's own settings.
CBinView *CBinChildFrame::makeView(const CBinView *likeThis)
{
    auto *v = new CBinView(m_doc);
    v->takeStateFrom(likeThis);
    v->overviewRedraw = [this] {
        if (m_outline)
            m_outline->update();
    };
    v->focused = [this](CBinView *view) {
        m_active = view;
        setFocusProxy(view);
    };
    if (paneCreated)
        paneCreated(v);
    return v;
}

QSplitter *CBinChildFrame::rowAt(int row) const
{
    return row >= 0 && row < m_rows->count() ? qobject_cast<QSplitter *>(m_rows->widget(row)) : nullptr;
}

int CBinChildFrame::rowCount() const
{
    return m_rows->count();
}

int CBinChildFrame::columnCount() const
{
    return rowAt(0) ? rowAt(0)->count() : 0;
}

CBinView *CBinChildFrame::viewAt(int row, int column) const
{
    QSplitter *r = rowAt(row);
    return r && column >= 0 && column < r->count() ? qobject_cast<CBinView *>(r->widget(column)) : nullptr;
}

CBinView *CBinChildFrame::firstView() const
{
    return viewAt(0, 0);
}

CBinView *CBinChildFrame::activeView() const
{
    // m_active is a QPointer, so a deleted pane reads as null and pane (0,0) answers instead.
    return m_active ? m_active.data() : firstView();
}

QWidget *CBinChildFrame::activePane() const
{
    return activeView();
}

void CBinChildFrame::toggleSplitRows()
{
    CBinView *from = activeView();
    if (rowCount() == 1) {
        auto *row = new QSplitter(Qt::Horizontal, m_rows);
        row->setChildrenCollapsible(false);
        // Each new pane copies the one above it, so a frame already split into columns becomes 2 x
        // 2.
        for (int c = 0; c < columnCount(); ++c) {
            CBinView *v = makeView(viewAt(0, c));
            row->addWidget(v);
        }
        m_rows->addWidget(row);
        const int h = m_rows->height();
        m_rows->setSizes({h / 2, h - h / 2});
        return;
    }
    // The row without the active pane goes.
    int keep = 0;
    for (int c = 0; c < rowAt(1)->count(); ++c)
        if (viewAt(1, c) == from)
            keep = 1;
    // With the active pane in row 1, keep is 1 and row 0 is deleted along with its panes. The old
    // row 1 then becomes row 0, and firstView gives a pane of it.
    QSplitter *gone = rowAt(1 - keep);
    if (m_active && gone->isAncestorOf(m_active))
        m_active = nullptr;
    delete gone;
    if (CBinView *v = activeView()) {
        setFocusProxy(v);
        v->setFocus();
    }
}

void CBinChildFrame::toggleSplitColumns()
{
    CBinView *from = activeView();
    if (columnCount() == 1) {
        for (int r = 0; r < rowCount(); ++r) {
            rowAt(r)->addWidget(makeView(viewAt(r, 0)));
            const int w = rowAt(r)->width();
            rowAt(r)->setSizes({w / 2, w - w / 2});
        }
        return;
    }
    int keep = 0;
    for (int r = 0; r < rowCount(); ++r)
        if (viewAt(r, 1) == from)
            keep = 1;
    for (int r = 0; r < rowCount(); ++r) {
        // Both rows must lose the same column, since columnCount looks at row 0 alone.
        CBinView *gone = viewAt(r, 1 - keep);
        if (gone == m_active)
            m_active = nullptr;
        delete gone;
    }
    if (CBinView *v = activeView()) {
        setFocusProxy(v);
        v->setFocus();
    }
}

void CBinChildFrame::updateFrameTitle()
{
    if (!m_doc)
        return;
    const int n = windowNumberOf ? windowNumberOf(this) : 0;
    m_windowText = binFrameCaption(m_doc->pathName(),
                                   m_doc->title(),
                                   m_doc->isModified(),
                                   m_doc->code(),
                                   n,
                                   binCaptionFullPath(),
                                   binCaptionCharCode());
    m_listTitle = m_doc->plainTitle() + (n > 0 ? QStringLiteral(":%1").arg(n) : QString());
    setWindowTitle(m_windowText);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->setWindowTitle(m_windowText);
    // The outline bar's item: the title with the modified mark, the numbered
    // title and the path.
    QString title = m_doc->title();
    // The check keeps a title that already ends in the mark from getting a second one.
    if (m_doc->isModified() && !title.endsWith(QLatin1String(" *")))
        title += QStringLiteral(" *");
    reportToOutlineBar(0, m_doc, title, m_listTitle, m_doc->pathName());
    // The tab shows the modified mark itself (no state icon is drawn).
    m_tabTitle = m_doc->isModified() ? m_listTitle + QStringLiteral(" *") : m_listTitle;
    m_tabPath = m_doc->pathName();
    // Emitted last, when the window, list and tab texts are all in place for a listener to read.
    Q_EMIT titleUpdated(m_windowText);
}

void CBinChildFrame::appendCommandTargets(std::vector<ICommandTarget *> &chain)
{
    if (CBinView *v = activeView())
        chain.push_back(v);
    chain.push_back(&documentTarget);
    chain.push_back(this);
}

void CBinChildFrame::closeEvent(QCloseEvent *e)
{
    if (canClose && !canClose(this)) {
        e->ignore();
        return;
    }
    // Set after canClose has agreed, so a refused close leaves the frame unmarked. An empty
    // canClose closes without asking.
    isClosing = true;
    e->accept();
}
