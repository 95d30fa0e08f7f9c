// The print commands of a text view pane and the application's print setup.

#include "views/ui/printwiring.h"

#include "document/zndoc.h"
#include "engine/enginetext.h"
#include "frame/commandtarget.h"
#include "settings/cmdids_print.h"
#include "outline/ui/documentproject.h"
#include "settings/colorstate.h"
#include "settings/typevalues.h"
#include "view/ui/textviewhandle.h"
#include "views/projectdoc.h"
#include "views/ui/printsettingsdlg.h"
#include "views/ui/znviewprint.h"
#include "views/ui/zpreviewview.h"

#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>

namespace {

// Gathers what one print needs from the pane. The result is null when the pane has no document or
// the document has no engine, so callers test it before printing. Each print or preview builds its
// own object, which picks up the document's state at that moment.
std::unique_ptr<CZnViewPrint> makePrint(IPrintPane *pane)
{
    CZnDoc *doc = pane->printDocument();
    if (!doc || !doc->engine())
        return nullptr;
    auto print = std::make_unique<CZnViewPrint>(doc->engine());
    print->view = pane->printView();
    print->doc.title = doc->getTitleWithoutModifiedMark();
    print->doc.path = doc->pathName();
    const QDateTime t = doc->getKnownFileTime();
    // An invalid time is stored as 0, which is also a valid time in seconds since the epoch, so
    // hasFileTime is what tells the two apart.
    print->doc.hasFileTime = t.isValid();
    print->doc.fileTime = t.isValid() ? t.toSecsSinceEpoch() : 0;
    // Conditions are evaluated with the project's symbols, or else with the
    // table the document uses on screen.
    print->symbolTable = ifdefDefines(*doc->engine());
    // The project's table replaces the one set above only when the project has one. The pointer is
    // borrowed: the project keeps ownership.
    if (CProjectDoc *project = getDocumentProject(doc); project && project->symbolTable)
        print->symbolTable = project->symbolTable.get();
    print->matchPattern = CTextViewHandle(pane->printView()).shownMatchPattern();
    // Being linked is not enough: the partner's engine is passed only while this view is really
    // comparing.
    if (CZnDoc *partner = pane->linkedDocument(); partner && CTextViewHandle(pane->printView()).isComparing()) {
        print->partnerEngine = partner->engine();
    }
    return print;
}

// Any nonzero stored value counts as landscape; missing type values fall back to portrait.
QPageLayout::Orientation orientationOf(const CEngineText &engine)
{
    const STypeValues *ts = typeValuesOf(engine.typeSettings());
    return ts && ts->enums[TE::printOri] != 0 ? QPageLayout::Landscape : QPageLayout::Portrait;
}

void openPreview(IPrintPane *pane, IPrintHost *host);

// The print settings command; an orientation change closes an open preview
// and opens one with the new orientation.
bool printSettings(IPrintPane *pane, IPrintHost *host, bool &orientationChanged)
{
    CZnDoc *doc = pane->printDocument();
    if (!doc || !doc->engine())
        return false;
    // With a preview open the dialog is parented to it, so that it stacks above that
    // application-modal window and not behind it.
    QWidget *parent =
        CZPreviewView::currentPreview ? static_cast<QWidget *>(CZPreviewView::currentPreview) : host->printWindow();
    // Kept to detect whether the dialog moved the document onto another settings object, such as a
    // private copy. The view must then be given the new object; values edited in place leave the
    // pointer equal and skip that step.
    CTypeSettings *before = doc->typeSettings();
    if (!runPrintSettings(*doc->engine(), parent, &orientationChanged))
        return false;
    if (doc->typeSettings() != before) {
        const CTextViewHandle view(pane->printView());
        view.applyTypeSettings();
        view.redraw();
    }
    if (orientationChanged) {
        QPointer<QObject> guard(pane->paneObject());
        // Deferred because this can run inside the preview's own settings callback, where closing
        // the preview at once would pull it away under its caller. The context object cancels the
        // call if the pane dies first, and the guard is tested again after close().
        QTimer::singleShot(0, pane->paneObject(), [guard, pane, host] {
            if (CZPreviewView::currentPreview)
                CZPreviewView::currentPreview->close();
            if (guard)
                openPreview(pane, host);
        });
        // False although the dialog was accepted: the queued call above takes over, so the calling
        // preview is about to be replaced.
        return false;
    }
    return true;
}

void openPreview(IPrintPane *pane, IPrintHost *host)
{
    // At most one preview exists at a time; a second request just brings the open one forward,
    // whichever pane asked.
    if (CZPreviewView::currentPreview) {
        CZPreviewView::currentPreview->activateWindow();
        return;
    }
    std::unique_ptr<CZnViewPrint> print = makePrint(pane);
    if (!print)
        return;
    QPointer<QObject> guard(pane->paneObject());
    QWidget *frame = host->printWindow();
    auto *preview = new CZPreviewView(
        std::move(print),
        [guard, pane, host](bool &orientationChanged) {
            return guard && printSettings(pane, host, orientationChanged);
        },
        frame);
    preview->setWindowFlag(Qt::Window);
    preview->setWindowModality(Qt::ApplicationModal);
    QString message;
    // The host is told about the preview only after start() succeeds, so this failure path has no
    // shown state to undo.
    if (!preview->start(&message)) {
        delete preview;
        QMessageBox::warning(frame,
                             QStringLiteral("Zuno"),
                             message.isEmpty() ? QStringLiteral("コマンドの実行に失敗しました。") : message);
        return;
    }
    host->setPrintPreviewShown(true);
    CZPreviewView::onEndPrintPreview = [host] { host->setPrintPreviewShown(false); };
    // Replaced at each opening, so the handler belongs to the pane whose preview is showing.
    CZPreviewView::printHandler = [guard, pane](CZPreviewView &view) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(view.printer().pageLayout().orientation());
        QPrintDialog dlg(&printer, &view);
        dlg.setOptions(dlg.options() | QAbstractPrintDialog::PrintPageRange);
        // exec() runs a nested event loop in which the pane can go away, hence the guard test
        // after it. Cancel returns here and leaves the preview open.
        if (dlg.exec() != QDialog::Accepted || !guard)
            return;
        // The preview owns the first print object, so the job gets a new one.
        std::unique_ptr<CZnViewPrint> job = makePrint(pane);
        QString message;
        if (job && !job->printAll(printer, &message))
            QMessageBox::warning(&view, QStringLiteral("Zuno"), message);
        view.close();
    };
    // Without a main window the preview opens at 900 by 700 in the top left corner.
    const QRect area = frame ? frame->geometry() : QRect(0, 0, 900, 700);
    preview->resize(area.size());
    preview->move(area.topLeft());
    preview->show();
}

void printWithDialog(IPrintPane *pane, IPrintHost *host)
{
    std::unique_ptr<CZnViewPrint> print = makePrint(pane);
    if (!print)
        return;
    QPrinter printer(QPrinter::HighResolution);
    // printDocument() can be dereferenced because makePrint has already returned null for a pane
    // without a document.
    printer.setPageOrientation(orientationOf(*pane->printDocument()->engineText()));
    printer.setCopyCount(1);
    QPrintDialog dlg(&printer, host->printWindow());
    dlg.setOptions(dlg.options() | QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintToFile);
    if (dlg.exec() != QDialog::Accepted)
        return;
    QString message;
    if (!print->printAll(printer, &message))
        QMessageBox::warning(host->printWindow(), QStringLiteral("Zuno"), message);
}

// Runs without any dialog, so the outcome, good or bad, goes to the status line and not to a
// message box.
void printDirect(IPrintPane *pane, IPrintHost *host)
{
    std::unique_ptr<CZnViewPrint> print = makePrint(pane);
    if (!print)
        return;
    // Checked before the QPrinter is built, since there is no dialog here in which another printer
    // could be picked.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        host->printStatus(QStringLiteral("既定のプリンタがありません。"));
        return;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    printer.setPageOrientation(orientationOf(*pane->printDocument()->engineText()));
    QString message;
    if (!print->printAll(printer, &message))
        host->printStatus(message);
    else
        host->printStatus(QStringLiteral("印刷しました。"));
}

}  // namespace

// The handlers keep the raw pointers, so pane and host must live as long as the map can still
// dispatch these commands.
void bindPrintCommands(CCommandMap &m, IPrintPane *pane, IPrintHost *host)
{
    m.on(ID_FILE_PRINT, [pane, host] { printWithDialog(pane, host); });
    m.on(ID_FILE_PRINT_DIRECT, [pane, host] { printDirect(pane, host); });
    m.on(ID_FILE_PRINT_PREVIEW, [pane, host] { openPreview(pane, host); });
    m.on(ID_FILE_PRINT_SETTINGS, [pane, host] {
        bool orientationChanged = false;
        printSettings(pane, host, orientationChanged);
    });
}

// Without an engine the dialog still runs, but its result is dropped. On Cancel the type keeps its
// orientation too.
void runPrintSetup(const CEngineText *engine, QWidget *parent)
{
    // The orientation of the file type goes into the dialog and comes back
    // from it.
    QPrinter printer(QPrinter::HighResolution);
    if (engine)
        printer.setPageOrientation(orientationOf(*engine));
    QPageSetupDialog dlg(&printer, parent);
    if (dlg.exec() != QDialog::Accepted || !engine || !engine->typeSettings())
        return;
    // Landscape is stored as 1 and portrait as 0, the coding orientationOf reads back for the next
    // print.
    const QPageLayout::Orientation o = printer.pageLayout().orientation();
    // Only a known orientation is stored.
    if (o == QPageLayout::Portrait || o == QPageLayout::Landscape)
        typeValuesOf(engine->typeSettings())->enums[TE::printOri] = o == QPageLayout::Landscape ? 1 : 0;
}
