/*
 * Shows a prepared print job as sheets in a preview window with a toolbar for paging, zoom and
 * settings. The preview widget asks for its sheets through a signal, and the handler draws the
 * whole job on the window's own printer object, so layout and drawing share one paper. A job must
 * be prepared and begun before it is drawn, and ended once the window goes away. The window keeps
 * its own current page and zoom state, and paging goes through one method that clamps the number
 * and updates widget and status text.
 */
#include "views/ui/zpreviewview.h"

#include "settings/typevalues.h"
#include "views/ui/znviewprint.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

// Points to the window constructed last; a window clears it only while it still points to itself,
// so closing an older one leaves a newer one registered.
CZPreviewView *CZPreviewView::currentPreview = nullptr;

namespace {

// Zoom factors of the zoom states above 0 (state 0 fits the sheets).
constexpr double kZoomFactors[] = {1.0, 1.0, 2.0};

}  // namespace

CZPreviewView::CZPreviewView(std::unique_ptr<CZnViewPrint> print, SettingsProc settings, QWidget *parent)
    : QMainWindow(parent), m_print(std::move(print)), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      m_settings(std::move(settings))
{
    currentPreview = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("印刷プレビュー - ") + m_print->doc.title);
    // Full page with zero margins puts the painter's origin at the paper corner, so the sheet
    // window of setUpPainter spans the whole paper.
    m_printer->setFullPage(true);
    m_printer->setPageMargins(QMarginsF(0, 0, 0, 0));

    auto *bar = new QToolBar(this);
    bar->setMovable(false);
    addToolBar(Qt::TopToolBarArea, bar);
    auto button = [&](const QString &text, std::function<void()> fn) {
        auto *b = new QToolButton(bar);
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(b, &QToolButton::clicked, this, std::move(fn));
        bar->addWidget(b);
        return b;
    };
    button(QStringLiteral("印刷(&P)..."), [this] {
        if (printHandler)
            printHandler(*this);
    });
    button(QStringLiteral("次ﾍﾟｰｼﾞ(&N)"), [this] { nextPage(); });
    button(QStringLiteral("前ﾍﾟｰｼﾞ(&V)"), [this] { previousPage(); });
    m_pagesButton = button(QStringLiteral("2ﾍﾟｰｼﾞ(&T)"), [this] { togglePageCount(); });
    button(QStringLiteral("拡大(&I)"), [this] { OnZoomIn(); });
    button(QStringLiteral("縮小(&O)"), [this] { OnZoomOut(); });
    button(QStringLiteral("設定(F8).."), [this] { OnPrintSettings(); });
    button(QStringLiteral("閉じる(&C)"), [this] { close(); });

    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    m_preview->setZoomMode(QPrintPreviewWidget::FitInView);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &CZPreviewView::paintSheets);
    // In the two-page view with m_page 2, the widget may report 3, the right half of the same
    // pair; m_page then stays 2, so paging still starts from the left sheet.
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, [this] {
        // Scrolling the widget moves the current sheet.
        if (m_preview->currentPage() != m_page && m_preview->currentPage() >= 1
            && !(m_pagesShown == 2 && m_preview->currentPage() == m_page + 1))
            m_page = m_preview->currentPage();
        OnDisplayPageNumber();
    });
    setCentralWidget(m_preview);
    m_status = new QLabel(this);
    statusBar()->addWidget(m_status, 1);
}

CZPreviewView::~CZPreviewView()
{
    if (currentPreview == this)
        currentPreview = nullptr;
    // Ends the job for a window destroyed without a close event; after closeEvent m_ended is
    // already true and nothing runs twice.
    if (!m_ended) {
        m_ended = true;
        m_print->OnEndPrinting();
        if (onEndPrintPreview)
            onEndPrintPreview();
    }
}

bool CZPreviewView::start(QString *message)
{
    const STypeValues *ts = typeValuesOf(m_print->job.typeSettings());
    // The orientation must be set before OnPreparePrinting, which takes the paper from the
    // printer's page layout. Without type values the sheet is portrait.
    m_printer->setPageOrientation(ts && ts->enums[TE::printOri] != 0 ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (!m_print->OnPreparePrinting(*m_printer, message))
        return false;
    m_print->OnBeginPrinting();
    // This makes the widget request its sheets, so it has to follow OnBeginPrinting; setPage comes
    // last, when there are pages to show.
    m_preview->updatePreview();
    setPage(1);
    return true;
}

void CZPreviewView::paintSheets(QPrinter *printer)
{
    // Without a line manager there is no layout to draw, so a request that comes then leaves the
    // sheets empty.
    if (!m_print->job.printLineMgr)
        return;
    QPainter p(printer);
    const int count = m_print->pageCount();
    for (int page = 1; page <= count; ++page) {
        // The painter already starts on a fresh first page; a break before it would add a blank
        // sheet.
        if (page > 1)
            printer->newPage();
        m_print->setUpPainter(p);
        m_print->OnPrint(p, page);
    }
}

void CZPreviewView::reloadPrintSettings()
{
    QString message;
    const STypeValues *ts = typeValuesOf(m_print->job.typeSettings());
    m_printer->setPageOrientation(ts && ts->enums[TE::printOri] != 0 ? QPageLayout::Landscape : QPageLayout::Portrait);
    const int page = currentPage();
    if (!m_print->OnPreparePrinting(*m_printer, &message)) {
        QMessageBox::warning(this, QStringLiteral("Zuno"), message);
        m_print->OnEndPrinting();
        m_preview->updatePreview();
        return;
    }
    m_print->OnBeginPrinting();
    m_preview->updatePreview();
    // The new layout may have fewer sheets: page 12 of a job that now has 9 becomes 9. With no
    // sheets, setPage raises the result to 1.
    setPage(std::min(std::max(1, page), pageCount()));
}

void CZPreviewView::OnPrintSettings()
{
    bool orientationChanged = false;
    if (!m_settings || !m_settings(orientationChanged))
        return;
    // A new orientation is a new sheet: the settings command reopens the
    // preview; margins and the like are drawn again in place.
    reloadPrintSettings();
}

void CZPreviewView::OnZoomOut()
{
    // The zoom state stays within 0 to 2, which also keeps it a valid index into kZoomFactors.
    if (m_zoomState <= 0)
        return;
    --m_zoomState;
    applyZoom();
}

void CZPreviewView::OnZoomIn()
{
    if (m_zoomState >= 2)
        return;
    ++m_zoomState;
    applyZoom();
}

void CZPreviewView::applyZoom()
{
    if (m_zoomState == 0) {
        m_preview->fitInView();
    } else {
        m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_preview->setZoomFactor(kZoomFactors[m_zoomState]);
    }
    OnDisplayPageNumber();
}

int CZPreviewView::currentPage() const
{
    return m_page;
}

int CZPreviewView::pageCount() const
{
    return m_print->pageCount();
}

void CZPreviewView::setPage(int page)
{
    // An empty job counts as one page here, so the page number never falls below 1.
    const int count = std::max(1, pageCount());
    page = std::max(1, std::min(page, count));
    // Two sheets side by side are the pairs of the preview widget: the first
    // sheet alone, then 2-3, 4-5 and so on; the page is the left one.
    if (m_pagesShown == 2 && page > 1 && (page & 1))
        --page;
    // Stored before the widget moves, so that a previewChanged raised by the move compares against
    // the new page.
    m_page = page;
    m_preview->setCurrentPage(page);
    OnDisplayPageNumber(page);
}

void CZPreviewView::pageUp()
{
    const int minPage = 1, maxPage = pageCount();
    // Goes back a tenth of the page range, rounded up: with 25 pages (24 + 9) / 10 gives 3, so
    // page 10 leads to 7. A single page gives a step of 0.
    setPage(std::max(0, currentPage() - (maxPage - minPage + 9) / 10));
}

void CZPreviewView::nextPage()
{
    // In the two-page view setPage rounds the sum down to a left sheet: from 1 the sum 3 becomes
    // 2, then 4 follows.
    setPage(currentPage() + m_pagesShown);
}

void CZPreviewView::previousPage()
{
    setPage(currentPage() - m_pagesShown);
}

void CZPreviewView::togglePageCount()
{
    m_pagesShown = m_pagesShown == 1 ? 2 : 1;
    // The button names the mode the next click switches to, not the one in use.
    m_pagesButton->setText(m_pagesShown == 1 ? QStringLiteral("2ﾍﾟｰｼﾞ(&T)") : QStringLiteral("1ﾍﾟｰｼﾞ(&T)"));
    m_preview->setViewMode(m_pagesShown == 1 ? QPrintPreviewWidget::SinglePageView
                                             : QPrintPreviewWidget::FacingPagesView);
    // Setting the same page again aligns it to the new view: page 5 becomes 4 when pairs are
    // turned on.
    setPage(m_page);
}

QString CZPreviewView::statusText() const
{
    return m_status->text();
}

void CZPreviewView::OnDisplayPageNumber(int page, int count)
{
    if (page == 0)
        page = currentPage();
    if (count == 0)
        count = m_pagesShown;
    const int maxPage = pageCount();
    // A range is written only when a right-hand sheet exists. With 10 pages in pairs, page 4 gives
    // "page 4-5 / 10", while page 1 stands alone and page 10 has no partner.
    const QString text = count == 1 || page == 1 || page + 1 > maxPage
                             ? QStringLiteral("page %1 / %2").arg(page).arg(maxPage)
                             : QStringLiteral("page %1-%2 / %3").arg(page).arg(page + 1).arg(maxPage);
    m_status->setText(text);
}

void CZPreviewView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F8:
        OnPrintSettings();
        return;
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_PageUp:
        pageUp();
        return;
    case Qt::Key_PageDown:
        nextPage();
        return;
    default:
        break;
    }
    QMainWindow::keyPressEvent(event);
}

void CZPreviewView::closeEvent(QCloseEvent *event)
{
    if (!m_ended) {
        // Set before the calls below, so that a nested close or the later destructor does not end
        // the job again.
        m_ended = true;
        m_print->OnEndPrinting();
        if (onEndPrintPreview)
            onEndPrintPreview();
    }
    if (currentPreview == this)
        currentPreview = nullptr;
    QMainWindow::closeEvent(event);
}
