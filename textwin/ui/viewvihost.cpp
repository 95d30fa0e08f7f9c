// The vi engine over a text window.
#include "textwin/ui/viewvihost.h"
#include "compare/ui/compare.h"
#include "textwin/ui/textwinglobals.h"
#include "edit/exregistry.h"
#include "edit/ui/viewdispcmds.h"
#include "textwin/ui/childframe.h"
#include "textwin/ui/textwinhost.h"

#include "edit/vicomplete.h"
#include "edit/viengine.h"
#include "outline/ui/completiondlg.h"
#include "settings/ui/keycustomizedlg.h"

#include <QDir>
#include <QFileDialog>
#include "outline/ui/viewcompletion.h"
#include "outline/ui/outlinebar.h"
#include "outline/ui/tagjumpview.h"

#include "edit/editops.h"
#include "engine/enginecsv.h"
#include "engine/ui/clipboard.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_output.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_tools.h"
#include "settings/cmdids_view.h"
#include "settings/cmdids_window.h"
#include "settings/typesettingsmgr.h"
#include "frame/commandtarget.h"
#include "document/docenv.h"
#include "edit/ui/docpropdlg.h"
#include "edit/ui/vieweditcmds.h"
#include "edit/ui/viewtoolcmds.h"
#include "frame/cmdregistry.h"
#include "outline/ui/viewwordpredict.h"
#include "document/wordedit.h"
#include "frame/ui/zstatusbar.h"
#include "search/programpattern.h"
#include "view/viewcursor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QThread>
#include <chrono>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMessageBox>

namespace {

// Joins the vi engine to a text window. Keys and committed text come in through viewChar and
// viewCommitText, which make this view the engine's active one, pass the characters on, then show
// the mode and repaint. What needs the main window, the documents or a shell is forwarded to the
// application behind this pointer, so the code tests it, or something obtained through it, before
// use. The command-line host feeds the same engine and shows the mode afterwards. The ex handlers
// registered further down find their host through the call they are given.
ITextWinApp *g_textWinApp = nullptr;

// The main window while the application has one.
ITextWinFrame *mainWindow()
{
    return g_textWinApp ? g_textWinApp->frame() : nullptr;
}

ITextWinDocs *documents()
{
    return g_textWinApp ? g_textWinApp->documents() : nullptr;
}

}  // namespace

void installTextWinApp(ITextWinApp *app)
{
    // The pointer is kept without taking ownership, so the application has to outlive the windows
    // that reach it here, or install null before it goes.
    g_textWinApp = app;
    // Some of the commands serve before any view exists (the rc file).
    if (app)
        CExCommandRegistry::instance().installOnce("text view", registerTextViewExCommands);
}

ITextWinApp *textWinApp()
{
    return g_textWinApp;
}

// The completion gets the application's completion side once, here: a host built before
// installTextWinApp hands it null. The input sink, the edit operations and the find-mark functions
// set below are taken off the view again in the destructor.
CViewViHost::CViewViHost(CZnView *view, CViEngine *vi)
    : m_view(view), m_vi(vi),
      m_completion(std::make_unique<CViewCompletion>(this, g_textWinApp ? g_textWinApp->completionApp() : nullptr))
{
    // Registered under the same name as in installTextWinApp, so that a view in a program without
    // an installed application has its ex commands too.
    CExCommandRegistry::instance().installOnce("text view", registerTextViewExCommands);
    if (view) {
        view->addInputSink(this);
        view->setEditOps(this);
        // The view highlights the matches of the program-wide pattern.
        view->setMatchHighlight(&programSearchPattern());
        // The caret's row marks what the last f/F/t/T character finds.
        if (vi) {
            // A zero lastFindChar means that no character was searched for yet; testing it first
            // keeps everything unmarked. The function captures the engine pointer and not the
            // host, so the engine must live as long as the function is set.
            view->paintState.findCharMatches = [vi](const QChar *unit) {
                return vi->lastFindChar && vi->matchesCharAt(unit, vi->lastFindChar);
            };
            view->paintState.findCharNow = [vi] { return char32_t(vi->lastFindChar); };
        }
        // The pane that holds the view routes commands to it.
        if (auto *pane = dynamic_cast<CCommandMapTarget *>(view->parentWidget()))
            bindCommands(pane->commandMap());
    }
}

CViewViHost::~CViewViHost()
{
    // The engine is told first, since it may still hold this host as its active view from
    // setActiveView.
    if (m_vi)
        m_vi->forgetView(this);
    if (m_view) {
        m_view->removeInputSink(this);
        // Another host may have been set since; only this host's own registration is cleared.
        if (m_view->editOps() == this)
            m_view->setEditOps(nullptr);
        // The view can outlive the host, and these functions would go on using the engine pointer.
        m_view->paintState.findCharMatches = nullptr;
        m_view->paintState.findCharNow = nullptr;
    }
}

void CViewViHost::activate()
{
    if (!m_vi)
        return;
    // Noted before setActiveView, which may give the engine another mode; the comparison below
    // then decides whether the mode has to be announced again.
    const EViMode before = m_vi->mode;
    m_vi->setActiveView(this);
    // With the vi layer switched off a view never stays in command mode.
    if (viLayerOff() && m_vi->mode == CViEngine::ModeCommand)
        m_vi->setMode(CViEngine::ModeInsert);
    else if (m_vi->mode != before)
        m_vi->setMode(m_vi->mode);  // the text views' own mode, shown
}

// Beside the mode it carries the wait for a character argument and the visual mode, which a key
// can change while the mode stays the same; so the key paths call it themselves instead of relying
// on modeChanged.
void CViewViHost::syncMode()
{
    if (!m_vi)
        return;
    if (m_view)
        m_view->setViMode(m_vi->mode, m_vi->awaitsCharArgument(), m_vi->visualMode);
    if (ITextWinFrame *f = mainWindow())
        f->showViMode();
}

CViewCore *CViewViHost::viewCore()
{
    return m_view ? &m_view->viewCore() : nullptr;
}

// vi's '' position lives in the view core (as a logical position), where
// the page commands keep it too.
STextPos CViewViHost::prevContextPos() const
{
    // Getter and setter both fall back to the base class without a view, so they agree on where
    // the position is kept.
    return m_view ? m_view->viewCore().prevContextPos : IViHost::prevContextPos();
}

void CViewViHost::setPrevContextPos(const STextPos &pos)
{
    if (m_view)
        m_view->viewCore().prevContextPos = pos;
    else
        IViHost::setPrevContextPos(pos);
}

CViewCursor *CViewViHost::viCursor()
{
    CViewLineMgr *mgr = m_view ? m_view->lineMgr() : nullptr;
    if (!mgr)
        return nullptr;
    // The cursor works on one line manager, so it is made anew when the view has another. The host
    // owns it: a pointer from an earlier call dies with that change.
    if (!m_cursor || m_cursorMgr != mgr) {
        m_cursor = std::make_unique<CViewCursor>(mgr);
        m_cursorMgr = mgr;
    }
    return m_cursor.get();
}

bool CViewViHost::isEditable() const
{
    // The view's own state and the base class's rule must both allow edits; with no view the
    // answer is no.
    return m_view && m_view->isEditable() && IViHost::isEditable();
}

QString CViewViHost::documentTitle() const
{
    return m_view && m_view->document() ? QFileInfo(m_view->document()->filePath()).fileName() : QString();
}

QString CViewViHost::previousActiveFileName() const
{
    if (!g_textWinApp)
        return QString();
    // The list runs from the newest, so the first other text view that shows a CZnDoc decides. A
    // document with an empty path name answers with its title, without the modified mark.
    for (QWidget *w : g_textWinApp->windows().recentViews()) {
        auto *v = qobject_cast<CZnView *>(w);
        if (!v || v == m_view.data())
            continue;
        auto *doc = v->document() ? dynamic_cast<CZnDoc *>(v->document()) : nullptr;
        if (!doc)
            continue;
        return doc->pathName().isEmpty() ? doc->getTitleWithoutModifiedMark() : doc->pathName();
    }
    return QString();
}

bool CViewViHost::isOutputDocument() const
{
    auto *doc = m_view && m_view->document() ? dynamic_cast<CZnDoc *>(m_view->document()) : nullptr;
    return doc && doc->isConsole;
}

void CViewViHost::leaveOutputView()
{
    ITextWinFrame *f = mainWindow();
    // A frame comes only from an installed application, so past this test g_textWinApp can be used
    // without another.
    if (!f)
        return;
    for (QWidget *w : g_textWinApp->windows().recentViews())
        if (w != m_view.data() && w->isVisible()) {
            f->activateChildWindow(w);
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    // Reached when no other recent view is visible; the next child window is taken instead.
    f->activateNextChildWindow();
}

void CViewViHost::redraw()
{
    if (m_view)
        m_view->redraw();
}

void CViewViHost::redrawSearchStep(bool caretMoved, bool showCaret)
{
    if (!m_view)
        return;
    // With the caret in place only the rows whose matches changed are repainted, which keeps a
    // search step cheap. After a move the view scrolls first and repaints last, so that the
    // repaint shows the final position.
    if (!caretMoved) {
        m_view->updateChangedMatchRows(showCaret);
        return;
    }
    if (showCaret)
        m_view->ensureCursorVisible();
    m_view->redraw();
}

void CViewViHost::ensureCursorVisible()
{
    if (m_view)
        m_view->ensureCursorVisible();
}

// As after a cursor key: hint windows close and whoever follows the caret
// (the document's words around it, the outline bar, the word-edit tip's
// timer) hears of the move.
void CViewViHost::noteCursorMoved()
{
    if (!m_view)
        return;
    m_view->closeHintWindows();
    Q_EMIT m_view->cursorMoved();
}

void CViewViHost::showStatus(const QString &text)
{
    if (ITextWinFrame *f = mainWindow())
        f->setStatusText(text);
}

void CViewViHost::modeChanged(EViMode)
{
    syncMode();
}

void CViewViHost::runCommand(int id)
{
    ITextWinFrame *f = mainWindow();
    // A view without a main window runs the command itself, as far as it can.
    if (!f) {
        if (m_view)
            m_view->runCommand(id);
        return;
    }
    if (f->runCommand(id))
        return;
    // Comes here only when the frame did not take the combined command. The exit depends on
    // anyDocumentModified, so a save that leaves a document modified, because it failed or was
    // cancelled, keeps the program open.
    if (id == ID_FILE_SAVE_ALL_EXIT) {
        // Save all and exit (ZZ): the save-all command, then the exit.
        f->runCommand(ID_FILE_SAVE_ALL);
        if (!f->anyDocumentModified())
            f->runCommand(ID_TRAY_EXIT);
    }
}

void CViewViHost::showCommandLine(const QString &text)
{
    ITextWinFrame *f = mainWindow();
    CZStatusBar *bar = f ? f->statusBar() : nullptr;
    // An empty text leaves the bar as it is. Otherwise the caret goes behind the last character:
    // for ":s/" it is 3.
    if (!bar || text.isEmpty())
        return;
    bar->showCommandLine(text, int(text.size()));
}

void CViewViHost::showCommandLineAt(const QString &text, int caret)
{
    ITextWinFrame *f = mainWindow();
    CZStatusBar *bar = f ? f->statusBar() : nullptr;
    if (bar && !text.isEmpty())
        bar->showCommandLineText(text, caret);
}

void CViewViHost::settingsChanged(CTypeSettings *type, bool relayout)
{
    (void)relayout;
    // With a type only that type's settings are written; null stands for a global setting, which
    // is saved with the others and announced to the frame. The views below apply their settings in
    // both cases, whatever relayout says.
    if (type) {
        type->save();
    } else {
        saveGlobalSettings();
        if (ITextWinFrame *f = mainWindow())
            f->globalSettingsChanged();
    }
    // Every open text view reads its type settings again.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *v = qobject_cast<CZnView *>(w))
            v->applyTypeSettings();
}

bool CViewViHost::foldKey(char16_t ch)
{
    CZnView *v = m_view.data();
    if (!v || !v->lineMgr())
        return false;
    // A digit is its own fold level: u'3' - u'0' gives 3. '0' is outside the range, and 'c' passes
    // level 0 instead; a key that matches nothing returns false and folds nothing.
    if (ch >= u'1' && ch <= u'9')
        v->foldRegions(int(ch - u'0'), false);
    else if (ch == u'S')
        v->foldToTopLevel();
    else if (ch == u'c')
        v->foldRegions(0, false);
    else if (ch == u'%')
        v->foldToMatchingBracket();
    else
        return false;
    return true;
}

bool CViewViHost::foldLevelKey(int level)
{
    CZnView *v = m_view.data();
    if (!v || !v->lineMgr())
        return false;
    v->foldLevelOrUnfold(level);
    return true;
}

bool CViewViHost::setDocumentType(const QString &type)
{
    CZnView *v = m_view.data();
    return v && v->setDocumentType(type);
}

bool CViewViHost::expandCommandMacros(QString &text, QString &error)
{
    // Without an application there is nothing to expand with: the text stays as typed and that
    // counts as success.
    if (!g_textWinApp)
        return true;
    CViewCore *c = viewCore();
    const CEngineText *e = c ? c->engineText() : nullptr;
    // Expanded into a separate string, so that text is unchanged when a placeholder cannot be
    // expanded.
    QString out;
    if (!g_textWinApp->runs().expandCommandMacros(out, text, e ? e->filePath() : QString(), error))
        return false;
    text = out;
    return true;
}

void CViewViHost::writtenToFile(const QString &path, bool adoptPath)
{
    auto *doc = m_view && m_view->document() ? dynamic_cast<CZnDoc *>(m_view->document()) : nullptr;
    // Without adoptPath the document keeps its own path and its modified mark.
    if (!doc || !adoptPath)
        return;
    // The untitled document was written whole: it is that file now.
    doc->setPathName(path, true);
    doc->setModifiedFlag(false);
}

CTypeSettings *CViewViHost::typeSettingsByName(const QString &type)
{
    CTypeSettingsMgr *mgr = g_textWinApp ? g_textWinApp->typeSettingsMgr() : nullptr;
    // Names are looked up in capitals, so "cpp" asks for "CPP".
    return mgr ? mgr->typeSettings(type.toUpper()) : nullptr;
}

CTypeSettings *CViewViHost::typeSettingsForPath(const QString &path)
{
    IDocTypeProvider *types = docTypeProvider();
    // suffix() is what follows the last dot: "notes.tar.gz" asks for the type of "gz". An empty
    // type name, also when there is no provider, gives null rather than some default type.
    const QString type = types ? types->typeNameOfExt(QFileInfo(path).suffix()) : QString();
    return type.isEmpty() ? nullptr : typeSettingsByName(type);
}

const CHistoryList *CViewViHost::searchHistory()
{
    return g_textWinApp ? g_textWinApp->findHistory() : nullptr;
}

namespace {

// Takes every user input event while it lives: Esc (and the answer keys of
// the replace question) are noted, everything else is dropped, so that no
// other command, edit or close runs meanwhile.
class CInputTrap : public QObject {
public:
    // The filter sits on the application object, so it sees events for every widget before they
    // arrive there. A trap belongs on the stack around the handling of events, since input is lost
    // for as long as it lives.
    CInputTrap()
    {
        ++depth;
        qApp->installEventFilter(this);
    }
    ~CInputTrap() override
    {
        qApp->removeEventFilter(this);
        --depth;
    }
    // Counts the traps alive, so that it stays above zero until the outermost of nested ones is
    // gone.
    static inline int depth = 0;
    // The Qt code of the latest key press, 0 while none came; the trap's owner sets it back
    // itself.
    int lastKey = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
            lastKey = static_cast<QKeyEvent *>(e)->key();
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Close:
        case QEvent::InputMethod:
            // Ignored as well as swallowed: a window whose close event comes back ignored stays
            // open.
            e->ignore();
            return true;
        // Painting and timers go on, so the windows stay drawn while the trap is up.
        default:
            return false;
        }
    }
};

}  // namespace

// Waits in its own event loop for a key: Y, Return or Enter give 6, N or Space give 7, Esc gives
// 2. Other keys are swallowed and the wait goes on.
int CViewViHost::askReplace()
{
    ITextWinFrame *f = mainWindow();
    // Nobody could answer here, so it counts as Esc at once instead of waiting forever.
    if (!f || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return 2;
    f->setStatusText(QStringLiteral("置換しますか？ [y/n/Esc]"));
    // repaint() draws at once, so the text in question is on the screen before the wait begins.
    if (m_view)
        m_view->viewport()->repaint();
    CInputTrap trap;
    for (;;) {
        // Cleared before each round so that one press is answered once; of several presses within
        // a round the last counts.
        trap.lastKey = 0;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        switch (trap.lastKey) {
        case 0:
            // No key came: a short sleep keeps the loop from using a whole processor.
            QThread::msleep(10);
            continue;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Y:
            return 6;
        case Qt::Key_Escape:
            return 2;
        case Qt::Key_Space:
        case Qt::Key_N:
            return 7;
        default:
            continue;
        }
    }
}

bool CViewViHost::inputTrapped()
{
    // Above zero while askReplace or escapePending handles events, so code reached from those
    // events can tell that a command is still at work.
    return CInputTrap::depth > 0;
}

bool CViewViHost::escapePending()
{
    // The session ends (SIGTERM and the like): the operation stops as on Esc,
    // and the close waits for it.
    if (g_textWinApp && g_textWinApp->terminationPending())
        return true;
    // Looked at every 200 ms: the queued input is taken, an Esc among it stops.
    static auto last = std::chrono::steady_clock::now();
    const auto now = std::chrono::steady_clock::now();
    // A long operation can ask as often as it likes: within 200 ms of the last look just the clock
    // is read. A call 150 ms after it returns false, one at 210 ms handles events. The time is
    // static and shared by all hosts; the first call to get here sets it and so returns false.
    if (now - last < std::chrono::milliseconds(200))
        return false;
    // Set before events are handled, so that a call nested in them comes back at once.
    last = now;
    // The trap must stand before the events are handled; otherwise a queued key or click would run
    // a command in the middle of the operation.
    CInputTrap trap;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The application is asked again because the events just handled may have begun the end of the
    // session.
    return trap.lastKey == Qt::Key_Escape || (g_textWinApp && g_textWinApp->terminationPending());
}

namespace {
// Shared by the two functions below: a forced pause also puts off the next timed one by 50 ms.
auto g_lastPaintPause = std::chrono::steady_clock::now();
}

void CViewViHost::keepPainting()
{
    // Every 50 ms: paint and timers, no user input and no socket (another
    // process's request waits until the command has ended).
    if (std::chrono::steady_clock::now() - g_lastPaintPause < std::chrono::milliseconds(50))
        return;
    paintBeforeLongStep();
}

void CViewViHost::paintBeforeLongStep()
{
    // Taken before the events are handled, so a keepPainting reached from a timer among them
    // returns without a nested pause.
    g_lastPaintPause = std::chrono::steady_clock::now();
    // The depth and the progress flag cover exactly the event handling, so whatever runs inside
    // can tell that it is in a pause; both have to be undone on the way out.
    ++s_pauseDepth;
    CZnView::setProgressPaint(true);
    // Input left out here is not lost: Qt keeps it queued for a later call that admits it. That is
    // also how escapePending still finds an Esc typed in the meantime.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers, 5);
    CZnView::setProgressPaint(false);
    --s_pauseDepth;
}

bool CViewViHost::closeRequested()
{
    return g_textWinApp && g_textWinApp->terminationPending();
}

bool CViewViHost::viewCommandLineKey(int vk, int modifiers)
{
    if (!m_vi || m_vi->mode != EViMode::CommandLine)
        return false;
    activate();
    // 0x2E goes to commandLineDelete, and the comma expression counts it as taken; other keys are
    // taken only if commandLineKeyDown says so.
    const bool taken = vk == 0x2E ? (m_vi->commandLineDelete(), true) : m_vi->commandLineKeyDown(vk, modifiers, 1);
    // Comes after the key, which may have left the command line.
    syncMode();
    return taken;
}

void CViewViHost::viewCaretMovedByUser()
{
    // Only the view the engine works on may end the recording; a caret moved in another pane
    // leaves it running.
    if (m_vi && m_vi->targetView() == this)
        m_vi->stopRecordingInsert();
}

void CViewViHost::appendOutput(const QString &text)
{
    if (g_textWinApp)
        g_textWinApp->runs().appendOutput(text);
}

IViHost *CViewViHost::openDocumentForMark(const QString &path)
{
    ITextWinDocs *docs = documents();
    if (!docs)
        return nullptr;
    CZnDoc *doc = nullptr;
    // Five characters are the shortest untitled name: "Zuno1" is looked up by title and gives null
    // once that document is closed, while plain "Zuno" is opened as a path.
    if (path.size() >= 5 && path.startsWith(QLatin1String("Zuno"))) {
        // An unsaved document: only while it is open.
        doc = docs->findUntitled(path);
        if (doc)
            docs->activate(doc);
    } else if (path == QLatin1String("Output")) {
        // The output view, opened when there is none.
        doc = g_textWinApp->runs().openOutputDocument();
    } else {
        doc = docs->openPath(path);
    }
    if (!doc)
        return nullptr;
    return docs->focusFirstWindow(doc);
}

void CViewViHost::redrawDocumentViews(const QString &path)
{
    ITextWinDocs *docs = documents();
    if (!docs || path.isEmpty())
        return;
    // A file's path may begin with "Zuno" too, so a title without a match is looked up as a path
    // as well. Nothing is opened: a document that is not open has no views to redraw.
    CZnDoc *doc = path.startsWith(QLatin1String("Zuno")) ? docs->findUntitled(path) : nullptr;
    if (!doc)
        doc = docs->findOpenDocument(path);
    if (doc)
        doc->redrawViews();
}

void CViewViHost::markLineChanged(int line)
{
    if (!m_view)
        return;
    // Every view of the document pictures its marks; the overview build
    // finds the line a moved mark left by itself.
    if (auto *doc = m_view->document() ? dynamic_cast<CZnDoc *>(m_view->document()) : nullptr)
        doc->invalidateOverviewLines(line, line);
    else
        m_view->invalidateOverviewLines(line, line);
}

void CViewViHost::setSearchPattern(const QString &text, bool regex)
{
    if (g_textWinApp)
        g_textWinApp->setSearchPattern(text, regex);
    if (m_view)
        m_view->redraw();
}

bool CViewViHost::runCompletionDialog(SViCompletionList &list)
{
    CCompletionDlg dlg(m_view ? m_view->window() : nullptr);
    dlg.title = list.title;
    dlg.texts = list.texts;
    dlg.formats = list.formats;
    dlg.descriptions = list.descriptions;
    dlg.filter = list.filter;
    dlg.colourMode = list.colourMode;
    // Cancelling leaves list.result as the caller set it.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    list.result = dlg.resultText;
    return true;
}

int runExChooser(QDialog &dlg)
{
    // The hook stands in for exec() and has to return a dialog code, because the choosers compare
    // the result with QDialog::Accepted.
    if (CViewViHost::exChooserHook)
        return CViewViHost::exChooserHook(dlg);
    return dlg.exec();
}

bool CViewViHost::chooseFolder(QString &folder)
{
    QFileDialog dlg(
        m_view ? m_view->window() : nullptr, QStringLiteral("ディレクトリを選択してください"), QDir::currentPath());
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    // folder is written only after the dialog was accepted with a selection; a cancel leaves the
    // caller's value.
    if (runExChooser(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    folder = dlg.selectedFiles().front();
    return !folder.isEmpty();
}

bool CViewViHost::chooseCommandId(int &id)
{
    CCommandIDDlg dlg(m_view ? m_view->window() : nullptr);
    if (runExChooser(dlg) != QDialog::Accepted)
        return false;
    bool ok = false;
    // "abc" gives 0 with ok false; "0" and "-5" are numbers but no valid id. All three return
    // false, though id has been overwritten by then.
    id = dlg.idText().toInt(&ok);
    return ok && id > 0;
}

bool CViewViHost::chooseDirAlias(const QString &namePrefix, QString &folder)
{
    return g_textWinApp
           && g_textWinApp->tools().chooseDirAlias(m_view ? m_view->window() : nullptr, namePrefix, folder);
}

void CViewViHost::showSymbolCandidates(const std::vector<std::array<QString, 3>> &rows)
{
    if (g_textWinApp)
        g_textWinApp->tools().showSymbolCandidates(rows);
}

bool CViewViHost::closeSymbolCandidates()
{
    return g_textWinApp && g_textWinApp->tools().closeSymbolCandidates();
}

bool CViewViHost::jumpToTagLine(const QString &line)
{
    return g_textWinApp && jumpToTagLineFromView(m_view.data(), line, g_textWinApp->tools().tagJumps());
}

void CViewViHost::focusCommandLine()
{
    // The command line takes its keys through the view: after a modal picker
    // the main window and the view take the focus back.
    if (CZnView *v = m_view.data()) {
        // The window comes first: focus set in an inactive window takes effect only once that
        // window is active.
        v->window()->activateWindow();
        v->setFocus();
    }
}

void CViewViHost::messageBox(const QString &text)
{
    showBox(text, false);
}

void CViewViHost::warningBox(const QString &text)
{
    showBox(text, true);
}

void CViewViHost::showBox(const QString &text, bool warning)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // Headless runs (tests) cannot answer a box: the text goes to the status bar.
        showStatus(text);
        return;
    }
    // A box asked for under the wait cursor shows the normal one.
    int waits = 0;
    // Takes off the nested override cursors, at most 8, and counts them. With two of them waits is
    // 2, and the loop after the box sets two wait cursors again.
    for (; QGuiApplication::overrideCursor() && waits < 8; ++waits)
        QGuiApplication::restoreOverrideCursor();
    QWidget *parent = m_view ? m_view->window() : nullptr;
    if (warning)
        QMessageBox::warning(parent, QStringLiteral("Zuno"), text);
    else
        QMessageBox::information(parent, QStringLiteral("Zuno"), text);
    while (waits-- > 0)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void CViewViHost::countExecutedCommand()
{
    if (g_textWinApp)
        g_textWinApp->countExecutedCommand();
}

void CViewViHost::showOutlineBar()
{
    if (ITextWinFrame *f = mainWindow())
        f->focusOutlineBar();
}

bool CViewViHost::outlineBarHasFocus() const
{
    const COutlineBar *bar = getOutlineBar();
    return bar && bar->isVisible() && bar->treeHasFocus();
}

void CViewViHost::outlineBarKey(char16_t ch, int count)
{
    COutlineBar *bar = getOutlineBar();
    if (!bar)
        return;
    // A count the engine read before the key goes to the tree as digits.
    if (count > 1 && bar->pendingCount() == 0) {
        // Count 12 with key j reaches the tree as '1', '2', 'j'. A count of 1 adds nothing, and
        // when the bar already holds a pending count no digits are sent on top of it.
        for (QChar digit : QString::number(count))
            bar->handleKeyChar(digit.unicode());
    }
    bar->handleKeyChar(ch);
}

bool CViewViHost::shiftKeyDown() const
{
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool CViewViHost::boxMode() const
{
    return g_textWinApp && g_textWinApp->boxSelectMode();
}

void CViewViHost::setBoxMode(bool on)
{
    if (g_textWinApp)
        g_textWinApp->setBoxSelectFlag(on);
}

void CViewViHost::setRuledLineMode(bool on)
{
    if (g_textWinApp)
        g_textWinApp->tools().setRuledLineMode(on);
}

namespace {
// The registered number of "CF_LINE_TEXT" (0) or "CF_BOX_TEXT" (1).
ClipFormat programFormat(int index)
{
    // 0 without an application, the same value setClipboardText passes when the text needs no
    // extra format.
    return g_textWinApp ? g_textWinApp->clipboardFormat(index) : 0;
}
}  // namespace

bool CViewViHost::getClipboardText(QString &text, int &format)
{
    // Set first, so the caller has a valid format even when there is no text.
    format = ClipboardPlain;
    bool line = false;
    // The leading :: picks the free function; without it the name would mean this class's own
    // member.
    if (!::getClipboardText(text, programFormat(0), &line))
        return false;
    // The line mark wins over the box mark when both are there.
    if (line)
        format = ClipboardLineText;
    else if (clipboardHasFormat(programFormat(1)))
        format = ClipboardBoxText;
    return true;
}

bool CViewViHost::setClipboardText(const QString &text, int format)
{
    // Line and box text carry a second, registered format beside the plain text, by which
    // getClipboardText recognises them later.
    const ClipFormat extra = format == ClipboardLineText  ? programFormat(0)
                             : format == ClipboardBoxText ? programFormat(1)
                                                          : 0;
    const bool ok = ::setClipboardText(text, extra);
    // Only text that really reached the clipboard enters the history.
    if (ok)
        if (ITextWinFrame *f = mainWindow())
            f->addClipboardTextToHistory(text);
    return ok;
}

namespace {

// "!cmd" and "!!cmd" without a range: the command runs on its own, "!"
// collecting its output in the output (cleared first when the setting asks).
bool runShellWithoutRange(ITextWinRuns &runs, CViewViHost *host, CViEngine *vi, const SExCommandArgs &args,
                          const SLayoutPos &at, QString *why)
{
    const bool capture = args.command != EExCommand::ShellNoCapture;
    // The output is cleared before the command starts, so that the command's own lines stay. host
    // is null when the call has no view; then the main window does the clearing, if there is one.
    if (capture && vi && vi->gbool(GB::clrOutputAtExec)) {
        if (host)
            host->runCommand(ID_OUTPUT_CLEAR);
        else if (ITextWinFrame *f = mainWindow())
            f->runCommand(ID_OUTPUT_CLEAR);
    }
    // Neither piped nor replaced: at is given twice, an empty range.
    return runs.runShellCommand(host, args.argument(), capture, false, false, at, at, why);
}

}  // namespace

// Chooses between three forms. Read puts the output in at the caret, a range with capture is a
// filter, and the rest runs on its own; so a range with ShellNoCapture is not used as a filter.
// Each run goes through done, which turns a failure with a reason into the engine's message and
// repaints.
bool CViewViHost::runShellLine(const SExCommandArgs &args)
{
    if (!g_textWinApp)
        return false;
    ITextWinRuns &runs = g_textWinApp->runs();
    CViewCore *c = viewCore();
    const QString command = args.argument();
    const bool capture = args.command != EExCommand::ShellNoCapture;
    QString why;
    auto done = [&](bool ok) {
        if (!ok && m_vi && !why.isEmpty())
            m_vi->message = why;
        redraw();
        return ok;
    };
    if (args.command == EExCommand::Read) {
        // "r !cmd": the output goes in at the caret (the start of the line after the range).
        if (!c)
            return false;
        // An empty range at the caret, with replacing on and piping off: nothing is read or
        // removed, the output is only put in.
        const SLayoutPos at = c->getCursorPos();
        return done(runs.runShellCommand(this, command, true, false, true, at, at, &why));
    }
    if (args.ranged && capture) {
        // A range names lines of the view, so without a view core there is nothing to filter.
        if (!c) {
            if (m_vi)
                m_vi->message = QStringLiteral("ビューがアクティブでないと実行できません。");
            return false;
        }
        // A filter: the lines go through the command and are replaced by its output.
        CViewLineMgr *m = c->getLineMgr();
        SLayoutPos from(args.firstViewLine, 0), to(args.lastViewLine + 1, 0);
        if (m->endPos() < to)
            to = m->endPos();
        return done(runs.runShellCommand(this, command, true, true, true, from, to, &why));
    }
    return done(runShellWithoutRange(runs, this, m_vi, args, c ? c->getCursorPos() : SLayoutPos(1, 0), &why));
}

CViewPane *CViewViHost::pane() const
{
    for (QWidget *w = m_view.data(); w; w = w->parentWidget())
        if (auto *p = qobject_cast<CViewPane *>(w))
            return p;
    return nullptr;
}

std::vector<ITextViewHost *> CViewViHost::windowPanes() const
{
    std::vector<ITextViewHost *> hosts;
    CChildFrame *f = nullptr;
    // Climbs from the view to the nearest child frame; the loop ends as soon as f is set.
    for (QWidget *w = m_view.data(); w && !f; w = w->parentWidget())
        f = qobject_cast<CChildFrame *>(w);
    if (!f)
        return hosts;
    // Row by row, so callers get the panes in a fixed order. This host is not left out, but a pane
    // without a host is.
    for (int row = 0; row < f->rowCount(); ++row)
        for (int column = 0; column < f->columnCount(); ++column)
            if (CViewPane *p = f->viewAt(row, column); p && p->viHost())
                hosts.push_back(p->viHost());
    return hosts;
}

IEditModes *CViewViHost::editModes() const
{
    return g_textWinApp ? g_textWinApp->editModes() : nullptr;
}

ITextViewApp *CViewViHost::viewApp() const
{
    return g_textWinApp ? g_textWinApp->viewApp() : nullptr;
}

ISearchPatterns *CViewViHost::searchPatterns() const
{
    return g_textWinApp ? g_textWinApp->searchPatterns() : nullptr;
}

void CViewViHost::endCompare()
{
    // An edit while "editAtDiff" is clear ends the comparison of the pane.
    if (CViewPane *p = pane())
        ::endCompare(p);
}

namespace {

// The text host an ex command was typed for and the main frame it needs;
// false when the command is not for a text window or there is no frame.
struct SExTextTarget {
    CViewViHost *host = nullptr;
    ITextWinFrame *frame = nullptr;
    // A handler tests the target once with this and may then use host and frame without testing
    // them again.
    explicit operator bool() const { return host && frame; }
};

SExTextTarget exTextTarget(const SExCall &x)
{
    CViewViHost *host = exTextHost(x);
    return SExTextTarget{host, host ? mainWindow() : nullptr};
}

}  // namespace

CViewViHost *exTextHost(const SExCall &call)
{
    // The cast gives null for a call without a view and for a host of another kind, so both are
    // refused alike.
    auto *host = dynamic_cast<CViewViHost *>(call.view);
    return host && mainWindow() ? host : nullptr;
}

// The handlers are registered once for all windows, so they capture nothing and find host, engine
// and arguments through the call they are given. Those for a text window return false when the
// call has no such target.
void registerTextViewExCommands(CExCommandRegistry &r)
{
    constexpr quint32 serves = ExServesText | ExServesOther;
    constexpr EExStage stage = EExStage::View;
    constexpr ExHandler shellLine = [](SExCall &x) {
        const SExTextTarget t = exTextTarget(x);
        return t && t.host->runShellLine(x.args);
    };
    for (EExCommand c : {EExCommand::Shell, EExCommand::ShellNoCapture, EExCommand::Read})
        r.add(c, serves, stage, shellLine);
    // No view (the rc file runs before any window opens): a shell command
    // without a range runs all the same (one that reads or replaces a
    // view's lines is refused by the engine).
    constexpr ExHandler shellWithoutView = [](SExCall &x) {
        // Takes only what can run without a view: a range would need a view's lines.
        if (x.view || !g_textWinApp || x.args.ranged)
            return false;
        QString why;
        // A command that failed still counts as taken; its reason, if there is one, becomes the
        // engine's message.
        if (!runShellWithoutRange(g_textWinApp->runs(), nullptr, &x.vi, x.args, SLayoutPos(1, 0), &why)
            && !why.isEmpty())
            x.vi.message = why;
        return true;
    };
    for (EExCommand c : {EExCommand::Shell, EExCommand::ShellNoCapture})
        r.add(c, ExServesNoView, EExStage::Application, shellWithoutView);
    // Writing to another name comes with the file commands.
    r.add(EExCommand::Write, serves, stage, [](SExCall &x) {
        const SExTextTarget t = exTextTarget(x);
        return t && x.arg.isEmpty() && t.frame->runCommand(ID_FILE_SAVE);
    });
    r.add(EExCommand::Quit, serves, stage, [](SExCall &x) {
        const SExTextTarget t = exTextTarget(x);
        if (!t)
            return false;
        // With the bang the modified mark is cleared first, so the close command meets a document
        // with nothing to save; the edits are given up.
        if (x.args.bang)
            if (t.host->view() && t.host->view()->document())
                if (auto *doc = dynamic_cast<CZnDoc *>(t.host->view()->document()))
                    doc->setModifiedFlag(false);
        return t.frame->runCommand(ID_FILE_CLOSE);
    });
    r.add(EExCommand::Exit, serves, stage, [](SExCall &x) {
        const SExTextTarget t = exTextTarget(x);
        // The order counts: the close follows only when the save command was taken.
        return t && t.frame->runCommand(ID_FILE_SAVE) && t.frame->runCommand(ID_FILE_CLOSE);
    });
    r.add(EExCommand::WriteAll, serves, stage, [](SExCall &x) {
        const SExTextTarget t = exTextTarget(x);
        return t && t.frame->runCommand(ID_FILE_SAVE_ALL);
    });
    r.add(EExCommand::ExitAll, serves, stage, [](SExCall &x) {
        const SExTextTarget t = exTextTarget(x);
        if (!t)
            return false;
        // Goes through the host rather than the frame, because the host adds save-all and exit
        // when the frame does not take the combined command.
        t.host->runCommand(ID_FILE_SAVE_ALL_EXIT);
        return true;
    });
    r.add(EExCommand::Edit, serves, stage, [](SExCall &x) {
        const SExTextTarget t = exTextTarget(x);
        if (!t || x.arg.isEmpty() || x.args.bang)
            return false;
        ITextWinDocs *docs = documents();
        return docs && docs->openPath(x.arg) != nullptr;
    });
    r.add(EExCommand::New, serves, stage, [](SExCall &x) {
        const SExTextTarget t = exTextTarget(x);
        if (!t || x.arg.isEmpty())
            return false;
        ITextWinDocs *docs = documents();
        return docs && docs->openPath(x.arg) != nullptr;
    });
    r.add(EExCommand::PerformanceTest, serves, stage, [](SExCall &x) {
        const SExTextTarget t = exTextTarget(x);
        // A valid target has a main frame, which only an installed application provides, so
        // g_textWinApp is not tested again.
        return t && g_textWinApp->runs().runPerformanceTest();
    });
    r.add(EExCommand::PrintRegisters, serves, stage, [](SExCall &x) {
        const SExTextTarget t = exTextTarget(x);
        if (!t)
            return false;
        runYankBufferDialog(t.host);
        return true;
    });
    r.add(EExCommand::Marks, serves, stage, [](SExCall &x) {
        const SExTextTarget t = exTextTarget(x);
        if (!t)
            return false;
        jumpToMarkDialog(false, t.host);
        return true;
    });
    r.add(EExCommand::DocumentProperties, serves, stage, [](SExCall &x) {
        const SExTextTarget t = exTextTarget(x);
        if (!t)
            return false;
        ITextViewApp *app = g_textWinApp->viewApp();
        CZnView *view = t.host->view();
        showDocumentProperties(view ? dynamic_cast<CZnDoc *>(view->document()) : nullptr,
                               view ? view->window() : nullptr,
                               app ? app->typeNames() : QStringList(),
                               [host = t.host](const QString &text) { host->messageBox(text); });
        return true;
    });
    r.add(EExCommand::SaveSession, serves, stage, [](SExCall &x) {
        const SExTextTarget t = exTextTarget(x);
        QString message;
        if (!t || x.arg.isEmpty())
            return false;
        // A relative name is resolved against the current directory here, so the session code gets
        // a full path.
        const bool ok = g_textWinApp->runs().saveSessionFile(QFileInfo(x.arg).absoluteFilePath(), message);
        if (ok)
            t.frame->setStatusText(message);
        return ok;
    });
    r.add(EExCommand::LoadSession, serves, stage, [](SExCall &x) {
        const SExTextTarget t = exTextTarget(x);
        QString message;
        ITextWinDocs *docs = documents();
        if (!t || x.arg.isEmpty() || !docs)
            return false;
        // On failure message is shown in a box; saving a session shows its message in the status
        // bar, and only on success.
        const bool ok = docs->openSessionFile(QFileInfo(x.arg).absoluteFilePath(), message);
        if (!ok)
            t.host->messageBox(message);
        return ok;
    });
    r.add(EExCommand::EditAsBinary, serves, stage, [](SExCall &x) {
        const SExTextTarget t = exTextTarget(x);
        ITextWinDocs *docs = documents();
        return t && !x.arg.isEmpty() && docs && docs->openBinaryDocument(x.arg);
    });
}

void CViewViHost::bindCommands(CCommandMap &map)
{
    // The features' handlers first (tools, editing, tags, display, search
    // and word prediction); the host's own follow.
    CCommandRegistry::instance().bind(ECmdScope::TextViewHost, map, static_cast<ITextViewHost *>(this));
    // Then those that need the view widget only (the remaining commands).
    if (m_view)
        CCommandRegistry::instance().bind(ECmdScope::TextView, map, m_view.data());
    // A CEditOps is built for each use, since the view core can change or vanish between two
    // commands.
    auto ops = [this]() { return CEditOps(this, viewCore(), m_vi); };
    // Undo and redo are offered only on editable text whose line manager has something to take
    // back or repeat; a missing view core disables both.
    auto canEdit = [this](bool redo) {
        CViewCore *c = viewCore();
        CViewLineMgr *m = c ? c->getLineMgr() : nullptr;
        return m && isEditable() && (redo ? m->canRedo() : m->canUndo());
    };
    map.on(ID_EDIT_UNDO, [this, ops] {
        ops().undo();
        // Undo can move the caret with no cursor key involved, so after the mode is shown those
        // who follow the caret are told here.
        syncMode();
        if (m_view)
            Q_EMIT m_view->cursorMoved();
    });
    map.onUpdate(ID_EDIT_UNDO, [canEdit](SCmdUIState &st) { st.enabled = canEdit(false); });
    map.on(ID_EDIT_REDO, [this, ops] {
        ops().redo();
        syncMode();
        if (m_view)
            Q_EMIT m_view->cursorMoved();
    });
    map.onUpdate(ID_EDIT_REDO, [canEdit](SCmdUIState &st) { st.enabled = canEdit(true); });
    map.on(ID_MARK_EDIT_LINE, [ops] { ops().pushPositionHistory(); });
    // Escape reaches the view's character handling (the vi engine's Esc)
    // also when the key came through the frame's table, the view not
    // having the focus: it leaves the BOX and ruled-line modes there too.
    map.on(ID_ESCAPE, [this] {
        if (!m_view)
            return;
        // The word-edit tip goes and does not offer that word again.
        if (m_view->wordTipShown()) {
            m_view->closeHintWindows();
            wordEditHistory().suppressedWord = wordEditHistory().offeredWord;
        }
        // Closing the tip does not use up the Esc; it goes on to the character handling as well.
        m_view->processChar(u'\x1b', 1);
    });
    // Backspace is the view's character handling (the vi engine's or the
    // plain edit's) from every route, as typed.
    map.on(ID_BACKSPACE, [this] {
        if (m_view)
            m_view->processChar(u'\b', 1);
    });
    // The completion keys: word completion in the text, the vi command or
    // the command line while vi commands are typed.
    m_completion->bindCommands(map);
    map.on(ID_MULTI_LEVEL_REDO, [this] {
        if (!m_vi)
            return;
        // As with a typed key, this view must be the engine's active one before the call, and the
        // mode is shown after it.
        activate();
        m_vi->recallViCommand();
        syncMode();
    });
    map.on(ID_TOGGLE_OVERWRITE, [this] {
        if (!m_vi)
            return;
        activate();
        m_vi->toggleOverwriteMode();
        syncMode();
    });
    // Cell commands are offered only while the document's type settings have the CSV view on and
    // the text can be edited.
    auto csvOn = [this] {
        CViewCore *c = viewCore();
        const CTypeSettings *ts = c ? c->getTypeSettings() : nullptr;
        return ts && ts->bools[TB::ViewCSVMode] && isEditable();
    };
    const std::pair<int, CEditOps::ECellCommand> cellCommands[] = {
        {ID_CELL_QUOTE, CEditOps::CellQuote},
        {ID_CELL_UNQUOTE, CEditOps::CellUnquote},
        {ID_CELL_DRAW_BOTTOM_BORDER, CEditOps::CellDrawBorder},
        {ID_CELL_ERASE_BOTTOM_BORDER, CEditOps::CellEraseBorder},
    };
    for (const auto &[id, kind] : cellCommands) {
        // C++17 lambdas cannot capture a structured binding, so kind is copied into a plain
        // variable.
        const CEditOps::ECellCommand k = kind;
        map.on(id, [this, ops, k] {
            ops().cellCommand(k);
            redraw();
        });
        map.onUpdate(id, [csvOn](SCmdUIState &st) { st.enabled = csvOn(); });
    }
    map.on(ID_CELL_SPLIT, [this, ops] {
        ops().splitCells();
        redraw();
    });
    map.on(ID_CSV_FIT_CELL_WIDTHS, [this] {
        CViewCore *c = viewCore();
        CEngineCsv *e = c ? c->engineCsv() : nullptr;
        if (!e)
            return;
        e->rebuildCsvBlocks();
        redraw();
    });
    map.onUpdate(ID_CSV_FIT_CELL_WIDTHS, [csvOn](SCmdUIState &st) { st.enabled = csvOn(); });
    map.on(ID_SHIFT_ELEMENT_RIGHT, [ops] {
        CEditOps o = ops();
        // One CEditOps spans the three calls, and the group makes the whole shift a single undo
        // step.
        o.beginUndoGroup();
        o.shiftArgument(true);
        o.endUndoGroup();
    });
    map.on(ID_SHIFT_ELEMENT_LEFT, [ops] {
        CEditOps o = ops();
        o.beginUndoGroup();
        o.shiftArgument(false);
        o.endUndoGroup();
    });
}

// Both parts add to closed, so the result tells whether anything was open. The hint windows are
// closed only when the argument list is among them, which leaves other hints alone when it is not.
bool CViewViHost::closeCompletionPopups(bool keepArgumentList)
{
    bool closed = m_completion && m_completion->closePopupOfView();
    CZnView *v = m_view.data();
    if (!keepArgumentList && v && v->argListShown()) {
        v->closeHintWindows();
        closed = true;
    }
    return closed;
}

void CViewViHost::closePopups(bool completionToo)
{
    // Without completionToo the completion popup stays; an argument list is closed in either case.
    if (completionToo && m_completion)
        m_completion->closePopupOfView();
    if (CZnView *v = m_view.data(); v && v->argListShown())
        v->closeHintWindows();
}

void CViewViHost::recordCommandCode(quint32 code)
{
    if (g_textWinApp)
        g_textWinApp->recordHistory(code);
}

// The way of a typed character: activate the view, offer it to the completion while inserting, let
// the engine process it, then show the mode and repaint. Control characters and 0x7f get no typing
// help, because help is for text about to be inserted.
bool CViewViHost::viewChar(char16_t ch, int count)
{
    if (!m_vi || !m_view)
        return false;
    activate();
    // Help while typing sees the character before it is inserted.
    if (m_vi->mode == CViEngine::ModeInsert && m_completion && ch >= 0x20 && ch != 0x7f && isEditable())
        m_completion->inputHelp(ch, m_completion->caret(), true);
    // The key may close this view's document and with it this host.
    const QPointer<CZnView> view = m_view;
    // Read before the key, as the key may open or end the search line. Only a key that finds the
    // line open and leaves it open skips the repaint below: the "/" that opens it and the Enter
    // that ends it do not.
    const bool searchLineBefore = m_vi->inSearchLine();
    // Reset before the key, so that a true left by the previous key is not seen while this one
    // runs.
    m_keyLeftViewAlone = false;
    const bool taken = m_vi->processKey(ch, count);
    // view is a local copy that turns null when the widget is deleted. Until it has been tested no
    // member may be touched, as the host itself can be gone.
    if (!view)
        return taken;
    // A key typed on the search line leaves the mode as it was and changes
    // the view only through the incremental search, which repaints what it
    // changed itself.
    m_keyLeftViewAlone = searchLineBefore && m_vi->inSearchLine();
    if (m_keyLeftViewAlone)
        return taken;
    syncMode();
    m_view->redraw();
    return taken;
}

bool CViewViHost::viewCommitText(const QString &text)
{
    if (!m_vi || !m_view)
        return false;
    activate();
    // While inserting, the string goes in whole. On read-only text nothing changes, yet true is
    // returned: the input counts as taken.
    if (m_vi->mode == CViEngine::ModeInsert) {
        // One edit (merged by "insUndoUnit" like typed text), recorded for
        // '.' while an insert is being recorded.
        if (!isEditable())
            return true;
        // Not while '.' replays: text added then would make the recording longer with each repeat.
        if (m_vi->dotRecording && !m_vi->dotReplaying)
            m_vi->insertedText += text;
        // The history and a recording macro see the text as typed keys.
        if (g_textWinApp)
            g_textWinApp->recordTypedString(text);
        m_vi->insertTyped(text);
        syncMode();
        m_view->redraw();
        return true;
    }
    // Overwrite mode overwrites character by character; on the command
    // line and for a waiting r, f, F, t or T each character is a key.
    for (QChar c : text)
        m_vi->processKey(c.unicode(), 1);
    syncMode();
    m_view->redraw();
    return true;
}

// ---------------------------------------------------------------- command-line host

void CViCommandLineHost::afterKeys()
{
    // The engine may be working on no view or on a host of another kind; then the main window
    // alone follows the mode.
    if (auto *h = dynamic_cast<CViewViHost *>(m_vi->targetView()))
        h->syncMode();
    else if (ITextWinFrame *f = mainWindow())
        f->showViMode();
}

void CViCommandLineHost::processKey(char16_t ch, int count)
{
    m_vi->processKey(ch, count);
    afterKeys();
}

void CViCommandLineHost::commandLineInputString(const QString &text)
{
    for (QChar c : text)
        m_vi->processKey(c.unicode(), 1);
    // Shown once after the whole text, not for each character.
    afterKeys();
}

void CViCommandLineHost::setCommandLineCursor(int index)
{
    m_vi->setCommandLineCursor(index);
}

void CViCommandLineHost::commandLineTextChanged(const QString &text, int caret)
{
    // The text goes first: caret is an index into the new text, not into the old.
    m_vi->commandLine = text;
    m_vi->setCommandLineCursor(caret);
}

EViMode CViCommandLineHost::mode() const
{
    return m_vi->mode;
}

bool CViCommandLineHost::commandLineKeyDown(int vk, int modifiers)
{
    if (m_vi->mode != EViMode::CommandLine)
        return false;
    // As in viewCommandLineKey, 0x2E is always taken; but here no view is made active and no mode
    // is shown.
    if (vk == 0x2E) {
        m_vi->commandLineDelete();
        return true;
    }
    return m_vi->commandLineKeyDown(vk, modifiers, 1);
}

QString CViCommandLineHost::commandLineText() const
{
    return m_vi->commandLine;
}

void CViCommandLineHost::sendKeys(const QString &keys)
{
    m_vi->sendKeys(keys, false);
    afterKeys();
}

void CViCommandLineHost::sendKeysAsViCommand(const QString &keys)
{
    m_vi->sendKeysAsViCommand(keys);
    afterKeys();
}

void CViCommandLineHost::reset()
{
    m_vi->reset();
    afterKeys();
}

void CViCommandLineHost::setMode(EViMode mode)
{
    m_vi->setMode(mode);
    afterKeys();
}

void CViCommandLineHost::openExCommandLine()
{
    // A command line that is already open is not opened again; only the mode is shown.
    if (m_vi->mode != CViEngine::ModeCommandLine)
        m_vi->openExCommandLine();
    afterKeys();
}

void CViCommandLineHost::showCommandLine(const QString &text, bool cursorToEnd)
{
    // The bar is filled from the engine after the call and not from text, so it shows the line and
    // cursor as the engine holds them. It stays as it is when the engine is not in command-line
    // mode by then.
    m_vi->showCommandLine(text, cursorToEnd);
    if (ITextWinFrame *f = mainWindow())
        if (CZStatusBar *bar = f->statusBar(); bar && m_vi->mode == CViEngine::ModeCommandLine)
            bar->showCommandLine(m_vi->commandLine, m_vi->commandLineCursor);
}

bool CViCommandLineHost::awaitsControlCode() const
{
    return m_vi->literalNext;
}

bool CViCommandLineHost::holdsMessage() const
{
    return !m_vi->message.isEmpty();
}

// ---------------------------------------------------------------------------
// The view's drops

void CViewViHost::beginUndoGroup()
{
    // Begin and end each use a CEditOps of their own over the view core, so the caller has to pair
    // the two calls; the edits between them form one undo step.
    if (CViewCore *c = viewCore())
        CEditOps(this, c, m_vi).beginUndoGroup();
}

void CViewViHost::endUndoGroup()
{
    if (CViewCore *c = viewCore())
        CEditOps(this, c, m_vi).endUndoGroup();
}

bool CViewViHost::deleteRange(const SLayoutPos &from, const SLayoutPos &to)
{
    CViewCore *c = viewCore();
    // Without a view core nothing is deleted and the result is false.
    return c && CEditOps(this, c, m_vi).deleteRange(from, to, false);
}

void CViewViHost::insertText(const QString &text)
{
    CViewCore *c = viewCore();
    if (!c)
        return;
    CEditOps ops(this, c, m_vi);
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ops.toDocumentNewlines(t);
    ops.insertString(t);
    if (CZnView *v = m_view.data())
        v->redraw();
}

void CViewViHost::pasteBoxLines(int nextLine, int column, const QStringList &lines)
{
    if (CViewCore *c = viewCore())
        CEditOps(this, c, m_vi).pasteBoxLines(nextLine, column, lines, 0);
    if (CZnView *v = m_view.data())
        v->redraw();
}

void CViewViHost::blankBoxRegion(int firstLine, int leftColumn, int lastLine, int rightColumn)
{
    if (CViewCore *c = viewCore())
        CEditOps(this, c, m_vi).blankBoxRegion(firstLine, leftColumn, lastLine, rightColumn, false);
    if (CZnView *v = m_view.data())
        v->redraw();
}

bool CViewViHost::outlineBarSearch(const QString &line)
{
    return outlineBarSearchLine(line);
}
