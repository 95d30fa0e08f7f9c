/*
 * Turns calls arriving on the session bus into actions on the running editor, which is reached
 * through the host object. Calls about text ask textView() first and fall back to a neutral value
 * when it yields nothing. Several calls put a guard object on the stack before they hand work to
 * the host: it watches the application's events during the call and settles the reply, either when
 * a dialog shows or when the guard goes out of scope. Long texts pass through bounded(), which
 * swaps the reply for an error. startAutomationServer comes before all this: it gives the host to
 * the object and registers that on the bus.
 */
#include "automation/ui/automation.h"

#include "automation/ui/automationhost.h"
#include "engine/enginetext.h"
#include "outline/ui/outlinebar.h"
#include "search/programpattern.h"
#include "settings/colorstate.h"
#include "settings/globalsettings.h"
#include "settings/typesettingsmgr.h"
#include "document/zndoc.h"
#include "view/ui/textviewhandle.h"
#include "view/viewcursor.h"
#include "view/viewlinemgr.h"

#include <QDBusConnection>
#include <QApplication>
#include <QDBusConnectionInterface>
#include <QMdiSubWindow>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include <optional>

// 4 << 20 is 4,194,304 UTF-16 units. A unit takes at most three bytes in the UTF-8 that D-Bus
// strings use, so a reply's text stays within 12 MiB.
qsizetype CZunoApp::maxReplyChars = 4 << 20;

// While a call runs, a modal dialog is dismissed as soon as it shows, and
// the call answers with an error naming it.
class CNoDialogWait : public QObject {
public:
    explicit CNoDialogWait(CZunoApp *owner) : m_owner(owner) { qApp->installEventFilter(this); }
    // Runs after the slot has computed its return value but before QtDBus replies. sendErrorReply
    // marks the reply as delayed, so the client gets this error instead of that value. Several
    // dialogs in one call give one error with a line for each. A direct C++ call has no caller to
    // answer, hence the calledFromDBus test.
    ~CNoDialogWait() override
    {
        qApp->removeEventFilter(this);
        if (!m_refused.isEmpty() && m_owner->calledFromDBus())
            m_owner->sendErrorReply(QStringLiteral("org.kelto.Zuno.Error.Dialog"), m_refused.join(u'\n'));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Show) {
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (dialog && dialog->isWindow() && (dialog->isModal() || dialog->windowModality() != Qt::NonModal)) {
                const auto *box = qobject_cast<QMessageBox *>(dialog);
                // A message box is named by its text, another dialog or an empty box by its window
                // title, and one with neither by the word "dialog", so m_refused never stays empty
                // after a dismissal.
                const QString text = box && !box->text().isEmpty() ? box->text() : dialog->windowTitle();
                m_refused.append(text.isEmpty() ? QStringLiteral("dialog") : text);
                // Show arrives before exec() has entered its own event loop, so a reject here
                // would come too early to end that loop. The zero timer fires once the loop runs.
                // With the dialog as context object, the timer is dropped if the dialog is
                // destroyed first.
                QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    CZunoApp *m_owner;
    QStringList m_refused;
};

// While doCommand runs for a caller on the bus, the first modal dialog that
// shows answers the call (true: the command runs) and stays for the person,
// as the command's menu item leaves it; a command that opens none is
// answered when it ends.
class CAnswerAtDialog : public QObject {
public:
    explicit CAnswerAtDialog(CZunoApp *owner)
    {
        if (!owner->calledFromDBus())
            return;
        // Stops QtDBus from sending the slot's return value by itself; from here on answer() has
        // to send the reply, or the client waits until its timeout.
        owner->setDelayedReply(true);
        // The message and connection are copied because the QDBusContext data is valid only while
        // the slot is being called. For a direct C++ call m_bus stays empty, which turns answer()
        // into a no-op.
        m_call = owner->message();
        m_bus.emplace(owner->connection());
        qApp->installEventFilter(this);
    }
    ~CAnswerAtDialog() override { qApp->removeEventFilter(this); }
    // Sends the answer unless a dialog sent it.
    void answer(bool ran)
    {
        if (m_answered || !m_bus)
            return;
        // Set before sending, so the answer(ran) at the end of doCommand does nothing when a
        // dialog has already replied. One call must get one reply.
        m_answered = true;
        m_bus->send(m_call.createReply(QVariant(ran)));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Show && !m_answered) {
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (dialog && dialog->isWindow() && (dialog->isModal() || dialog->windowModality() != Qt::NonModal))
                answer(true);
        }
        return QObject::eventFilter(watched, e);
    }

private:
    QDBusMessage m_call;
    std::optional<QDBusConnection> m_bus;
    bool m_answered = false;
};

CZunoApp::CZunoApp(std::unique_ptr<IAutomationHost> host, QObject *parent) : QObject(parent), m_host(std::move(host)) {}

CZunoApp::~CZunoApp() = default;

QString CZunoApp::bounded(const QString &text)
{
    if (text.size() <= maxReplyChars)
        return text;
    return tooLarge(text.size());
}

// Callers return this result directly: over the bus the error replaces it, while a direct C++
// caller just sees an empty string.
QString CZunoApp::tooLarge(qsizetype size)
{
    if (calledFromDBus())
        sendErrorReply(QStringLiteral("org.kelto.Zuno.Error.ReplyTooLarge"),
                       QStringLiteral("応答が大きすぎます (%1 文字、上限 %2 文字)。").arg(size).arg(maxReplyChars));
    return QString();
}

QString CZunoApp::serviceName()
{
    return QStringLiteral("org.kelto.Zuno");
}

QString CZunoApp::objectPath()
{
    return QStringLiteral("/Application");
}

CZnView *CZunoApp::textView() const
{
    // The active frame's active pane, when it shows text.
    CZnView *v = m_host->activeTextView();
    // A view without a line manager counts as no text view. Callers therefore use lineMgr()
    // without a null check once the handle tests true.
    return v && CTextViewHandle(v).lineMgr() ? v : nullptr;
}

void CZunoApp::vicmd(const QString &keys)
{
    CNoDialogWait noWait(this);
    m_host->runViCommandKeys(keys);
}

void CZunoApp::printHello()
{
    // Not modal: the client's call returns at once.
    auto *box = new QMessageBox(QMessageBox::Information,
                                QStringLiteral("Zuno"),
                                QStringLiteral("hello, word."),
                                QMessageBox::Ok,
                                m_host->mainWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void CZunoApp::showWindow(int command)
{
    QWidget *f = m_host->mainWindow();
    if (!f)
        return;
    // The window system's show commands.
    switch (command) {
    case 0:  // hide
        f->hide();
        break;
    case 2:  // minimised
    case 6:
    case 7:
        f->showMinimized();
        break;
    case 3:  // maximised
        f->showMaximized();
        break;
    case 1:  // normal
    case 9:  // restore
        f->showNormal();
        break;
    case 4:
    case 5:
    case 8:
    case 10:
        f->show();
        break;
    // A number not listed above leaves the window as it is.
    default:
        break;
    }
}

QString CZunoApp::getLineText(int layoutLine)
{
    const CTextViewHandle v = textView();
    if (!v)
        return QString();
    CViewLineMgr *lm = v.lineMgr();
    // Layout lines count from 1, so 0 is refused and lineCount() is the last one accepted. The
    // range test stands first because the later calls take the line as an index.
    if (layoutLine < 1 || layoutLine > lm->lineCount() || lm->isNonTextLine(layoutLine))
        return QString();
    // A line too long for a reply is refused before it is copied.
    if (lm->lineLength(layoutLine) > maxReplyChars)
        return tooLarge(lm->lineLength(layoutLine));
    return bounded(lm->getLineString(layoutLine));
}

// Like the two cursor getters below, answers −1 when the active view shows no text.
int CZunoApp::getCursorLine()
{
    const CTextViewHandle v = textView();
    return v ? v.cursor()->line : -1;
}

int CZunoApp::getCursorOffset()
{
    const CTextViewHandle v = textView();
    return v ? v.cursor()->offset : -1;
}

int CZunoApp::getCursorColumn()
{
    const CTextViewHandle v = textView();
    return v ? v.cursor()->column : -1;
}

void CZunoApp::sendKeys(const QString &keys)
{
    CNoDialogWait noWait(this);
    m_host->sendKeys(keys);
}

void CZunoApp::saveSettings(const QString &path)
{
    CNoDialogWait noWait(this);
    if (CTypeSettingsMgr *mgr = m_host->typeSettingsMgr())
        mgr->exportStg(path, true, 2, nullptr, false);
}

void CZunoApp::loadSettings(const QString &path)
{
    CNoDialogWait noWait(this);
    // Privileged values are taken only after the import asked the user.
    if (CTypeSettingsMgr *mgr = m_host->typeSettingsMgr())
        mgr->importStg(path);
}

void CZunoApp::updateAllViews()
{
    CNoDialogWait noWait(this);
    m_host->reapplySettingsToDocuments();
}

void CZunoApp::setDefaultGlobSettings()
{
    CNoDialogWait noWait(this);
    if (CGlobalSettings *gs = m_host->globalSettings())
        gs->resetToDefaults();
}

void CZunoApp::setDefaultTypeSettings(const QString &typeName)
{
    CNoDialogWait noWait(this);
    CTypeSettingsMgr *mgr = m_host->typeSettingsMgr();
    // A blank name is turned away before the lookup; a name for which the manager returns null
    // changes nothing.
    if (!mgr || typeName.trimmed().isEmpty())
        return;
    if (CTypeSettings *ts = mgr->typeSettings(typeName))
        ts->setBuiltinDefaults();
}

// The line is a line of the document, checked against the engine's own line count, not a layout
// line as in getLineText. With wrapped lines the two numbers differ.
bool CZunoApp::isSIfCmntOut(int line)
{
    const CTextViewHandle v = textView();
    auto *doc = v ? dynamic_cast<CZnDoc *>(v.document()) : nullptr;
    CEditEngine *e = doc ? doc->engine() : nullptr;
    if (!e || line < 1 || line > doc->engineLines()->lineCount())
        return false;
    return getIfdefStateFull(*e, line).isInactive();
}

void CZunoApp::redrawWindow()
{
    // repaint() paints at once rather than queueing an update, so the picture is current when the
    // call returns. A view without text is repainted as a whole widget.
    if (const CTextViewHandle v = textView())
        v.viewport()->repaint();
    else if (QWidget *w = m_host->activeView())
        w->repaint();
}

void CZunoApp::bringWindowToTop()
{
    if (QWidget *f = m_host->mainWindow()) {
        f->raise();
        f->activateWindow();
    }
}

QString CZunoApp::getSelectedText()
{
    const CTextViewHandle v = textView();
    QString out;
    if (v)
        v.getSelectedText(out);
    return bounded(out);
}

int CZunoApp::getLineCount()
{
    const CTextViewHandle v = textView();
    return v ? v.lineMgr()->lineCount() : -1;
}

QString CZunoApp::getTitle()
{
    QWidget *w = m_host->activeView();
    if (!w)
        return QString();
    if (const CTextViewHandle v = textView())
        if (auto *doc = dynamic_cast<CZnDoc *>(v.document()))
            return doc->title();
    // Without a document title, climbs from the view through its parents to the MDI subwindow
    // around it and takes that window's title; if there is none, the answer is empty.
    for (QWidget *p = w; p; p = p->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(p))
            return sub->windowTitle();
    return QString();
}

void CZunoApp::appendText(const QString &text)
{
    CNoDialogWait noWait(this);
    if (const CTextViewHandle v = textView())
        v.insertAsOneEdit(text);
}

// Command 0 never reaches the host. On the bus the client gets what the guard sends: true if a
// modal dialog showed, even when runCommand later returns false, and otherwise ran. The return
// value itself serves direct callers only.
bool CZunoApp::doCommand(ushort id)
{
    CAnswerAtDialog answer(this);
    const bool ran = id != 0 && m_host->runCommand(int(id));
    answer.answer(ran);
    return ran;
}

bool CZunoApp::getGlobStgBoolval(int n)
{
    const CGlobalSettings *gs = m_host->globalSettings();
    return gs && n >= 0 && n < int(GB::COUNT) && gs->bools[n] != 0;
}

// Only stores the flag, as 1 or 0, and ignores an index outside 0 to COUNT − 1. Open documents are
// told to take settings again by updateAllViews.
void CZunoApp::setGlobStgBoolval(int n, bool value)
{
    CGlobalSettings *gs = m_host->globalSettings();
    if (gs && n >= 0 && n < int(GB::COUNT))
        gs->bools[n] = value ? 1 : 0;
}

// The answer is a character code: 33 '!', 43 '+', 45 '-' or 61 '='. 0 means no text view or a line
// out of range.
short CZunoApp::getDiffFlag(int layoutLine)
{
    const CTextViewHandle v = textView();
    if (!v)
        return 0;
    CViewLineMgr *lm = v.lineMgr();
    if (layoutLine < 1 || layoutLine > lm->lineCount())
        return 0;
    const int logical = lm->logicalLineOf(layoutLine);
    if (lm->isNonTextLine(layoutLine) || lm->toLayout(STextPos(logical, 0)).line != layoutLine)
        return '-';
    auto *doc = dynamic_cast<CZnDoc *>(v.document());
    const int mark = doc && doc->engineText() ? doc->engineText()->getLineDiffMark(logical) : 0;
    // Bit 0 wins over bit 1: a mark of 3 gives '!', 2 gives '+' and 0, also used when there is no
    // engine text, gives '='.
    if (mark & 1)
        return '!';
    if (mark & 2)
        return '+';
    return '=';
}

QString CZunoApp::getOutlineBarTree()
{
    auto *bar = qobject_cast<COutlineBar *>(m_host->outlineBar());
    return bounded(bar ? bar->dumpTree() : QString());
}

// QtDBus treats a non-const reference parameter as an output, so the client passes no argument and
// receives the string followed by the flags.
QString CZunoApp::getSearchString(int &flags)
{
    const CSearchPattern &p = programSearchPattern();
    flags = int(p.flagsWord());
    return p.patternText();
}

bool startAutomationServer(std::unique_ptr<IAutomationHost> host, QObject *owner, bool takeServiceName)
{
    return startAutomationServer(std::move(host), owner, takeServiceName, QDBusConnection::sessionBus());
}

bool startAutomationServer(std::unique_ptr<IAutomationHost> host, QObject *owner, bool takeServiceName,
                           QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    auto *object = new CZunoApp(std::move(host), owner);
    // ExportAllSlots makes the public slots callable by clients, so adding one to the class widens
    // the bus interface. On failure, deleting the object also destroys the host it took over.
    if (!bus.registerObject(CZunoApp::objectPath(), object, QDBusConnection::ExportAllSlots)) {
        delete object;
        return false;
    }
    // The name is requested after the object is registered, so a client that sees the name also
    // finds the object. Failing to get the name does not change the result.
    if (takeServiceName)
        bus.registerService(CZunoApp::serviceName());
    return true;
}
