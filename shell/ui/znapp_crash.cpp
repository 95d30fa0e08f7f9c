// Crash capture in the running editor: the event guard, the application's
// side of the capture (online/ui/crashcapture.h) and the default dialog.

#include "shell/applayers.h"
#include "online/crashreport.h"
#include "online/ui/crashcapture.h"
#include "online/ui/crashdlg.h"
#include "document/zndoc.h"
#include "engine/appservices.h"
#include "engine/editengine.h"
#include "engine/failwhole.h"
#include "shell/framestatus.h"
#include "frame/ui/windowupdated.h"
#include "shell/ui/displaywait.h"
#include "shell/ui/znapp.h"

#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

#include <cxxabi.h>
#include <stdexcept>
#include <typeinfo>

// Qt delivers events of the application through here, and a nested event loop enters it again, so
// several of these scopes can be on the stack together. A false result after a caught exception
// means that the event counts as not handled.
bool CZnApp::notify(QObject *receiver, QEvent *e)
{
    // What the event changes in a text is one operation: should it run out
    // of memory, it is taken back whole.
    const COperationScope operation;
    // The order of the locals matters: they are destroyed in reverse, so updateEnd runs first,
    // then this wait ends, and the operation closes last.
    const CDisplayWait::Scope displayWait(receiver, e);
    // Work left for the end of a window's update runs before the display's
    // wait above (the display copies the pixels in meanwhile).
    struct SUpdateEnd {
        // A guarded pointer, because the event may delete the window; it is null then and the
        // update is skipped.
        QPointer<QWidget> window;
        SUpdateEnd(QObject *r, QEvent *ev)
        {
            // Looked at before delivery, while receiver and event surely exist. The isWidgetType()
            // test is what makes the casts valid.
            if (ev->type() == QEvent::UpdateRequest && r->isWidgetType() && static_cast<QWidget *>(r)->isWindow())
                window = static_cast<QWidget *>(r);
        }
        ~SUpdateEnd()
        {
            if (window)
                windowUpdated(window);
        }
    } updateEnd(receiver, e);
    // Without the guard or the crash handler, an exception leaves this function uncaught.
    if (!exceptionGuard || !m_crash)
        return QApplication::notify(receiver, e);
    try {
        return QApplication::notify(receiver, e);
    } catch (...) {
        // Both branches run inside the handler, because handleEventFailure() rethrows the
        // exception that is being handled.
        if (!isOutOfResources(std::current_exception()))
            handleEventFailure();
        else
            failOperationForWantOfMemory(operation);
    }
    return false;
}

void CZnApp::failOperationForWantOfMemory(const COperationScope &operation)
{
    // One event may have changed several documents, so the operation is taken back in each one
    // that has an engine, before anything is reported.
    for (CZnDoc *doc : outputPanesHost().documents())
        if (doc->engine())
            operation.rollBack(*doc->engine());
    reportOutOfMemory(outOfMemoryMessage());
}

void CZnApp::reportOutOfMemory(const QString &text)
{
    logOutOfMemory(text);
    appServices().showMessage(text);
}

// Call this only from within a catch block: the bare throw below ends the program when no
// exception is active. The rethrow sorts standard exceptions, which carry a text, from the others.
void CZnApp::handleEventFailure()
{
    try {
        throw;
    } catch (const std::exception &ex) {
        SCrashDetails d;
        // typeid on the reference gives the thrown type, so a std::out_of_range is named as such
        // and not as std::exception.
        d.exceptionCode = demangledTypeName(typeid(ex).name());
        d.address = QString::fromLocal8Bit(ex.what());
        d.callHistory = callHistoryHere();
        m_crash->handleCrash(d);
    } catch (...) {
        // Something like "throw 42" has no what(), but the C++ runtime still knows its type, here
        // int. A null type is possible and is handed on as a null name.
        const std::type_info *type = abi::__cxa_current_exception_type();
        SCrashDetails d;
        d.exceptionCode = demangledTypeName(type ? type->name() : nullptr);
        d.callHistory = callHistoryHere();
        m_crash->handleCrash(d);
    }
}

bool IAppDialogs::crashDialog(SCrashDialogValues &values, QWidget *parent)
{
    // The edited values are copied back even when the user declines to send.
    CCrashDlg dlg(values, parent);
    const bool send = dlg.exec() == QDialog::Accepted;
    values = dlg.values();
    return send;
}

void IAppDialogs::crashMessage(const QString &text)
{
    QMessageBox::warning(nullptr, QStringLiteral("Zuno"), text);
}

namespace {

// Holds a plain pointer and reads the application anew at each call, so the application must
// outlive this object.
class CAppCrashHost final : public ICrashHost {
public:
    explicit CAppCrashHost(CZnApp *app) : m_app(app) {}

    std::vector<SCrashDocument> crashDocuments() const override
    {
        std::vector<SCrashDocument> docs;
        for (CZnDoc *doc : m_app->outputPanesHost().documents()) {
            SCrashDocument d;
            d.name = doc->pathName().isEmpty() ? doc->title() : doc->pathName();
            d.text = doc->engineText();
            docs.push_back(d);
        }
        return docs;
    }
    CCmdHistory &crashCommandHistory() override { return m_app->cmdHistory; }
    int &executedCommandCount() override { return m_app->executedCommands; }
    const CGlobalValues *crashSettings() const override { return m_app->getGlobalValues(); }
    QString crashDataDir() const override { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }
    QWidget *crashWindow() const override { return frameWindow(m_app->mainFrame()); }
    bool crashDialog(SCrashDialogValues &values, QWidget *parent) override
    {
        return m_app->dialogs().crashDialog(values, parent);
    }
    void crashMessage(const QString &text) override { m_app->dialogs().crashMessage(text); }

private:
    CZnApp *m_app;
};

}  // namespace

std::unique_ptr<ICrashHost> makeCrashHost(CZnApp *app)
{
    return std::make_unique<CAppCrashHost>(app);
}
