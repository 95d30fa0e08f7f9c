// The print commands of a text view pane: print with the print dialog
// (57607), print to the default printer without a dialog (57608, also the
// "-p" start-up option), the print preview (57609) and the print settings
// (32893); and the application's print setup (57606).

#include "shell/ui/printwiring.h"
#include "frame/cmdregistry.h"

#include "engine/editengine.h"
#include "outline/ui/outlinebar.h"
#include "settings/cmdids.h"
#include "settings/colorstate.h"
#include "settings/typesettings.h"
#include "shell/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "doc/zndoc.h"
#include "view/ui/znview.h"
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

// Collects what a print job needs from the pane as it is now: engine, view, title, path, file
// time, symbols and comparison partner. Null means that the pane has no document or the document
// has no engine, and callers then stop silently. They also rely on this test when they use the
// document's engine afterwards.
std::unique_ptr<CZnViewPrint> makePrint(CViewPane *pane)
{
    CZnDoc *doc = pane->document();
    if (!doc || !doc->engine())
        return nullptr;
    auto print = std::make_unique<CZnViewPrint>(doc->engine());
    print->view = pane->textView();
    print->doc.title = doc->getTitleWithoutModifiedMark();
    print->doc.path = doc->pathName();
    const QDateTime t = doc->getKnownFileTime();
    // A document without a known file time gets 0, which is also a real time (the start of 1970).
    // hasFileTime tells the two apart.
    print->doc.hasFileTime = t.isValid();
    print->doc.fileTime = t.isValid() ? t.toSecsSinceEpoch() : 0;
    // Conditions are evaluated with the project's symbols, or else with the
    // table the document uses on screen.
    print->symbolTable = ifdefDefines(*doc->engine());
    // A project without a symbol table leaves the on-screen table set above in place. The project
    // keeps ownership, since only the bare pointer goes into the job.
    if (CProjectDoc *project = getDocumentProject(doc); project && project->symbolTable)
        print->symbolTable = project->symbolTable.get();
    print->matchPattern = pane->textView()->shownMatchPattern();
    // A linked view alone is not enough: the partner is set only while this view is comparing.
    // Otherwise partnerEngine stays as the job was made.
    if (pane->linkedView && pane->textView()->isComparing() && pane->linkedView->document()) {
        print->partnerEngine = pane->linkedView->document()->engine();
    }
    return print;
}

// A message of a print without a dialog goes to the status bar (through
// the document manager's environment when there is a manager).
void report(const QString &text)
{
    if (CDocManager *m = CDocManager::instance())
        m->environment().statusText(text);
    else if (CMainFrame *f = getMainFrame())
        f->setStatusText(text);
}

// Any stored value other than 0 means landscape, so 1 gives landscape and 0 portrait. An engine
// without type settings prints in portrait.
QPageLayout::Orientation orientationOf(const CEditEngine &engine)
{
    const CTypeSettings *ts = engine.typeSettings;
    return ts && ts->enums[TE::printOri] != 0 ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// Declared ahead because the two functions call each other: the preview runs printSettings, and
// printSettings opens a new preview when the orientation changes.
void openPreview(CViewPane *pane);

// The print settings command; an orientation change closes an open preview
// and opens one with the new orientation.
bool printSettings(CViewPane *pane, bool &orientationChanged)
{
    // The result is true only when the dialog was accepted and the orientation stayed the same.
    // False covers a missing document, a cancelled dialog and a changed orientation, and
    // orientationChanged singles out the last.
    CZnDoc *doc = pane->document();
    if (!doc || !doc->engine())
        return false;
    // An open preview is application-modal, so the dialog belongs to it and not to the main frame
    // behind it.
    QWidget *parent = CZPreviewView::currentPreview ? static_cast<QWidget *>(CZPreviewView::currentPreview)
                                                    : static_cast<QWidget *>(getMainFrame());
    // The dialog can leave the engine with a different settings object. Comparing the pointers
    // finds that case, and only then does the view take over its type settings again and redraw.
    CTypeSettings *before = doc->engine()->typeSettings;
    if (!runPrintSettings(*doc->engine(), parent, &orientationChanged))
        return false;
    if (doc->engine()->typeSettings != before) {
        pane->textView()->applyTypeSettings();
        pane->textView()->redraw();
    }
    if (orientationChanged) {
        // This can run inside a callback of the very preview that is to be closed. The timer puts
        // the closing off until control is back in the event loop. With the pane as context
        // object, the timer call is dropped if the pane goes first.
        QPointer<CViewPane> guard(pane);
        QTimer::singleShot(0, pane, [guard] {
            // Closing comes before opening, because openPreview merely raises a preview that is
            // still the current one. The guard is tested after the close, which can itself run
            // other code.
            if (CZPreviewView::currentPreview)
                CZPreviewView::currentPreview->close();
            if (guard)
                openPreview(guard);
        });
        return false;
    }
    return true;
}

void openPreview(CViewPane *pane)
{
    // Only one preview exists at a time. A second request, even from another pane, brings the
    // present one to the front and makes no new job.
    if (CZPreviewView::currentPreview) {
        CZPreviewView::currentPreview->activateWindow();
        return;
    }
    std::unique_ptr<CZnViewPrint> print = makePrint(pane);
    if (!print)
        return;
    // The callbacks below are kept beyond this call and may run after the pane is gone, so they
    // hold a guarded pointer. With the pane gone, the settings callback answers false and the
    // print handler returns without printing.
    QPointer<CViewPane> guard(pane);
    CMainFrame *frame = getMainFrame();
    auto *preview = new CZPreviewView(
        std::move(print),
        [guard](bool &orientationChanged) { return guard && printSettings(guard, orientationChanged); },
        frame);
    // The preview has the main frame as its parent. Without this flag it would be laid inside the
    // frame as a child widget and not stand as a window of its own.
    preview->setWindowFlag(Qt::Window);
    preview->setWindowModality(Qt::ApplicationModal);
    QString message;
    // A preview that fails to start is deleted before it is shown. The application's state is not
    // touched until later, so nothing has to be undone here. A failure without a message of its
    // own gets the general one.
    if (!preview->start(&message)) {
        delete preview;
        QMessageBox::warning(frame,
                             QStringLiteral("Zuno"),
                             message.isEmpty() ? QStringLiteral("コマンドの実行に失敗しました。") : message);
        return;
    }
    if (CZnApp *app = znApp())
        app->printPreviewShown = true;
    if (frame)
        frame->setAcceptDrops(false);
    // The two callbacks are static members of the preview class, so each new preview replaces
    // those of the one before. This one reverses the flag and the drop setting made above, and it
    // looks up the application and the frame again because either may be gone by then.
    CZPreviewView::onEndPrintPreview = [] {
        if (CZnApp *app = znApp())
            app->printPreviewShown = false;
        if (CMainFrame *f = getMainFrame())
            f->setAcceptDrops(true);
    };
    CZPreviewView::printHandler = [guard](CZPreviewView &view) {
        QPrinter printer(QPrinter::HighResolution);
        // The dialog starts with the orientation the preview shows, which need not be the one
        // stored in the file type by now.
        printer.setPageOrientation(view.printer().pageLayout().orientation());
        QPrintDialog dlg(&printer, &view);
        dlg.setOptions(dlg.options() | QAbstractPrintDialog::PrintPageRange);
        // Cancelling returns here and leaves the preview open. After an accepted dialog the
        // preview closes, even when the printing failed and a warning was shown.
        if (dlg.exec() != QDialog::Accepted || !guard)
            return;
        // The first job was moved into the preview, so a new one is built. It takes the pane's
        // document, view and pattern as they are at this moment.
        std::unique_ptr<CZnViewPrint> job = makePrint(guard);
        QString message;
        if (job && !job->printAll(printer, &message))
            QMessageBox::warning(&view, QStringLiteral("Zuno"), message);
        view.close();
    };
    // The preview covers the main frame exactly. Without a frame it gets 900 by 700 at the top
    // left of the screen.
    const QRect area = frame ? frame->geometry() : QRect(0, 0, 900, 700);
    preview->resize(area.size());
    preview->move(area.topLeft());
    preview->show();
}

// The job is made before the dialog opens, so a pane without a document shows no dialog at all.
void printWithDialog(CViewPane *pane)
{
    std::unique_ptr<CZnViewPrint> print = makePrint(pane);
    if (!print)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(orientationOf(*pane->document()->engine()));
    printer.setCopyCount(1);
    QPrintDialog dlg(&printer, getMainFrame());
    dlg.setOptions(dlg.options() | QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintToFile);
    if (dlg.exec() != QDialog::Accepted)
        return;
    QString message;
    if (!print->printAll(printer, &message))
        QMessageBox::warning(getMainFrame(), QStringLiteral("Zuno"), message);
}

void printDirect(CViewPane *pane)
{
    std::unique_ptr<CZnViewPrint> print = makePrint(pane);
    if (!print)
        return;
    // Tested before the printer object is made, so that a missing default printer ends in a status
    // message and not in a failed job.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        report(QStringLiteral("既定のプリンタがありません。"));
        return;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    printer.setPageOrientation(orientationOf(*pane->document()->engine()));
    QString message;
    if (!print->printAll(printer, &message))
        report(message);
    else
        report(QStringLiteral("印刷しました。"));
}

}  // namespace

// Print, direct print, print preview and print settings on the pane's
// command map.
static void bindPrintCommands(CCommandMap &m, CViewPane *pane)
{
    m.on(ID_FILE_PRINT, [pane] { printWithDialog(pane); });
    m.on(ID_FILE_PRINT_DIRECT, [pane] { printDirect(pane); });
    m.on(ID_FILE_PRINT_PREVIEW, [pane] { openPreview(pane); });
    m.on(ID_FILE_PRINT_SETTINGS, [pane] {
        // The flag is needed only as an argument here. On a changed orientation printSettings has
        // already arranged the new preview itself.
        bool orientationChanged = false;
        printSettings(pane, orientationChanged);
    });
}

const CCommandRegistration kPrintCommands(ECmdScope::ViewPane, 10, "printing", &bindPrintCommands);

// Only the orientation is kept from the dialog. Paper size and margins chosen there go away with
// the local printer object.
void runPrintSetup(CViewPane *pane)
{
    // The orientation of the file type goes into the dialog and comes back
    // from it.
    CEditEngine *engine = pane && pane->document() ? pane->document()->engine() : nullptr;
    QPrinter printer(QPrinter::HighResolution);
    if (engine)
        printer.setPageOrientation(orientationOf(*engine));
    QPageSetupDialog dlg(&printer, getMainFrame());
    // Without a pane, document, engine or type settings the dialog is still shown, but its result
    // has nowhere to go and is dropped.
    if (dlg.exec() != QDialog::Accepted || !engine || !engine->typeSettings)
        return;
    const QPageLayout::Orientation o = printer.pageLayout().orientation();
    // Only a known orientation is stored.
    if (o == QPageLayout::Portrait || o == QPageLayout::Landscape)
        engine->typeSettings->enums[TE::printOri] = o == QPageLayout::Landscape ? 1 : 0;
}
