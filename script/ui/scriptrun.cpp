/*
 * Runs scripts inside the editor, each on a thread of its own, and connects them with views,
 * documents, settings and the console. runDocumentAsScript and runScriptFileFor fill a CScriptRun
 * and hand it to startRun; its thread builds the runner and at the end posts endRun back to the
 * user-interface thread. The script's requests reach CEditorScriptHost, which mostly carries them
 * to that thread with onUi and waits. Commands steer a run the other way, by setting the runner's
 * request and waking it. installScriptRuns sets the shared host pointers and so must come first.
 */
#include "script/ui/scriptrun.h"

#include "edit/editops.h"
#include "edit/exregistry.h"
#include "edit/viengine.h"
#include "engine/effectgate.h"
#include "engine/enginelines.h"
#include "engine/historylist.h"
#include "engine/lockedstring.h"
#include "engine/uithreadcall.h"
#include "frame/commandtarget.h"
#include "frame/framemessages.h"
#include "script/scriptbuiltins.h"
#include "script/scriptconsole.h"
#include "script/scriptextensions.h"
#include "engine/plantedkeys.h"
#include "script/scriptgate.h"
#include "script/scriptlexer.h"
#include "script/scriptcode.h"
#include "script/scriptrunner.h"
#include "script/ui/execdlg.h"
#include "script/ui/regscriptdlg.h"
#include "script/ui/scriptrunhost.h"
#include "search/searchpattern.h"
#include "settings/cmdids_script.h"
#include "settings/globalsettings.h"
#include "settings/keymap.h"
#include "settings/settingfiles.h"
#include "settings/typesettings.h"
#include "document/docenv.h"
#include "document/zndoc.h"
#include "view/ui/znview.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDesktopServices>
#include <QFileInfo>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSettings>
#include <map>

namespace {

// Cleared when the application is about to quit. Run threads read it as well, hence the atomic;
// once it is false, onUi no longer passes their requests on and they get default answers.
std::atomic<bool> g_alive{true};
// Both are set by installScriptRuns. The small helpers below test for null and then answer with
// null or 0 or do nothing, so code that runs before the installation finds no editor rather than
// failing.
IScriptRunHost *g_host = nullptr;
IScriptDocumentHost *g_docs = nullptr;

CGlobalSettings *settings()
{
    return g_host ? g_host->globalSettings() : nullptr;
}

CViEngine *viEngine()
{
    return g_host ? g_host->viEngine() : nullptr;
}

// Parent of the runs' dialogs and message boxes.
QWidget *window()
{
    return g_host ? g_host->mainWindow() : nullptr;
}

qint64 sendToFrame(const SFrameMessage &m)
{
    return g_host ? g_host->sendFrameMessage(m) : 0;
}

void postToFrame(const SFrameMessage &m)
{
    if (g_host)
        g_host->postFrameMessage(m);
}

void appendOutput(const QString &text, bool flush)
{
    if (g_host)
        g_host->appendOutput(text, flush);
}

// ---------------------------------------------------------------------------
// View ids: script values name views by id; a closed view's id finds nothing.

std::map<int, QPointer<CZnView>> &viewIds()
{
    static std::map<int, QPointer<CZnView>> ids;
    return ids;
}

// Null for a null view as well as for a view whose document is no CZnDoc, so that callers can test
// the result alone.
CZnDoc *docOfView(CZnView *view)
{
    return view ? dynamic_cast<CZnDoc *>(view->document()) : nullptr;
}

CZnDoc *docById(int id)
{
    return g_docs && id > 0 ? g_docs->documentById(id) : nullptr;
}

// A line of an engine, with or without its newline.
QString engineLine(const CEngineLines *e, int line, bool withNewline)
{
    if (!withNewline)
        return e->lineContent(line).toString();
    int length = 0;
    // The raw text comes as a pointer with a length and is copied into the QString, so that the
    // result no longer depends on the engine's storage. A null pointer gives an empty string.
    const QChar *p = e->getLineText(line, length);
    return p ? QString(p, length) : QString();
}

CZnView *textViewOf(QObject *o)
{
    // Objects that are not text views themselves are put to the document host, which may know the
    // text view belonging to them.
    if (auto *v = qobject_cast<CZnView *>(o))
        return v;
    return g_docs ? g_docs->textViewOf(o) : nullptr;
}

CZnView *activeTextView()
{
    return g_docs ? g_docs->activeTextView() : nullptr;
}

// The text window whose ex command line typed a command; false for the
// other views' command lines.
bool textWindowOf(const SExCall &x, CZnView *&view)
{
    view = nullptr;
    return g_docs && g_docs->textWindowOf(x.view, view);
}

// Runs f on the user-interface thread and waits for it; while the editor
// closes nothing waits and the default answer is given.
// What a run's request does there (the keys it sends and everything they
// reach) is judged by the run's capability gate.
template <class F> void onUi(F f)
{
    // On the user-interface thread itself the call is made directly; waiting there for the same
    // thread would never end. Without an application object f also runs here.
    if (!qApp || QThread::currentThread() == qApp->thread()) {
        f();
        return;
    }
    // The run gets no answer here; the caller's result keeps the value it was initialised with,
    // which is why the host's methods set theirs before calling onUi.
    if (!g_alive)
        return;
    // The calling thread tells whose request this is. A thread that is no CScriptRun, or a run
    // without a runner, has no gate to answer to, and f then runs without a scope of its own.
    auto *run = qobject_cast<CScriptRun *>(QThread::currentThread());
    CScriptRunner *runner = run ? run->runner() : nullptr;
    callAndWait(qApp, [&] {
        // Tested again because the editor may have begun to close between the queueing of the call
        // and its turn.
        if (!g_alive)
            return;
        if (!runner) {
            f();
            return;
        }
        CEffectJudgeScope scope(std::make_shared<CScriptEffectJudge>(runner));
        f();
    });
}

void setBreakLine(CZnDoc *doc, int line)
{
    if (!doc)
        return;
    // Each text view of the document gets the mark, and 0 removes it, as clearBreakArrow does. The
    // repaint is asked for by hand because setting the field alone draws nothing.
    for (QObject *o : doc->views()) {
        if (CZnView *v = textViewOf(o)) {
            v->paintState.scriptBreakLine = line;
            v->viewport()->update();
        }
    }
}

// The document that shows the break arrow. It is a QPointer, so that closing the document while
// the run is paused leaves nothing to clear.
QPointer<CZnDoc> g_breakDoc;

void clearBreakArrow()
{
    if (g_breakDoc)
        setBreakLine(g_breakDoc, 0);
    g_breakDoc = nullptr;
}

// ---------------------------------------------------------------------------
// The host of the runs

class CEditorScriptHost : public IScriptHost {
public:
    void scriptStateChanged(CScriptRunner *) override
    {
        if (!g_alive)
            return;
        if (QWidget *w = window())
            postTo(w, [] { updatePane(); });
    }
    void flushOutput() override
    {
        onUi([] { sendToFrame({EFrameMsg::FlushOutput}); });
    }
    // Unlike flushOutput this does not wait for the flush, which suits the end of a run, where
    // CScriptRun::run calls it.
    void postFlushOutput() override
    {
        if (g_alive)
            postToFrame({EFrameMsg::FlushOutput});
    }
    int showScriptPosition(CScriptRunner *runner) override
    {
        int result = 0;
        // The position is read on the run's own thread before the switch; the lambda then works
        // with these copies.
        const QString file = runner->currentFileName();
        const int line = runner->currentLine.load();
        const int ownDoc = runner->document;
        onUi([&] {
            IScriptDocumentHost *docs = g_docs;
            if (!docs)
                return;
            // Showing where the run stands is the debugger's own work, not
            // the script's: opening the script file asks no question.
            CEffectJudgeScope debuggerOwn(nullptr);
            CZnDoc *doc = nullptr;
            // First choice is the document the run was started from, if its path is the current
            // file or no file name is known. Otherwise, as inside another script file, an open
            // document with that path is looked for, and last the file is opened from disk. If
            // none is found the result stays 0.
            if (CZnDoc *own = docById(ownDoc); own && (file.isEmpty() || own->pathName() == file))
                doc = own;
            if (!doc && !file.isEmpty())
                doc = docs->findOpenDocument(file);
            if (!doc && !file.isEmpty() && QFileInfo(file).isFile())
                doc = docs->openDocumentPath(file);
            if (!doc)
                return;
            docs->activateDocument(doc);
            docs->gotoDocumentLine(doc, line);
            // The old arrow goes before g_breakDoc is changed, since clearBreakArrow finds it
            // through that pointer.
            clearBreakArrow();
            g_breakDoc = doc;
            setBreakLine(doc, line);
            if (CZnView *v = docs->firstTextView(doc))
                v->setFocus();
            result = int(doc->id());
            updatePane();
        });
        return result;
    }
    void statusText(const QString &text) override
    {
        onUi([&] {
            if (g_host)
                g_host->setStatusText(text);
            if (text.isEmpty())
                clearBreakArrow();
        });
    }
    void printWatches(CScriptRunner *) override
    {
        onUi([] { printWatchList(); });
    }
    void activateView(int viewId) override
    {
        onUi([&] {
            if (CZnView *v = scriptViewOf(viewId)) {
                if (g_docs)
                    g_docs->activateDocument(docOfView(v));
                v->setFocus();
            }
        });
    }
    void messageBox(const QString &text) override
    {
        onUi([&] { QMessageBox::information(window(), QStringLiteral("Zuno"), text); });
    }
    bool isDocument(int doc) override
    {
        bool r = false;
        onUi([&] { r = docById(doc) != nullptr; });
        return r;
    }
    bool isView(int view) override
    {
        bool r = false;
        onUi([&] { r = scriptViewOf(view) != nullptr; });
        return r;
    }
    int documentOfView(int view) override
    {
        int r = 0;
        onUi([&] {
            if (CZnDoc *d = docOfView(scriptViewOf(view)))
                r = int(d->id());
        });
        return r;
    }
    int viewOfDocument(int doc) override
    {
        int r = 0;
        onUi([&] {
            if (CZnDoc *d = docById(doc); d && g_docs)
                r = scriptViewId(g_docs->firstTextView(d));
        });
        return r;
    }
    QString documentPath(int doc) override
    {
        QString r;
        onUi([&] {
            if (CZnDoc *d = docById(doc))
                r = d->pathName();
        });
        return r;
    }
    QString documentTitle(int doc) override
    {
        QString r;
        onUi([&] {
            if (CZnDoc *d = docById(doc))
                r = d->title();
        });
        return r;
    }
    int documentLineCount(int doc) override
    {
        int r = 0;
        onUi([&] {
            if (CZnDoc *d = docById(doc); d && d->engineLines())
                r = d->engineLines()->lineCount();
        });
        return r;
    }
    QString documentLineText(int doc, int line) override
    {
        QString r;
        onUi([&] {
            // Lines count from 1; a line outside 1 to the line count, like an unknown document,
            // gives an empty string.
            if (CZnDoc *d = docById(doc); d && d->engineLines() && line >= 1 && line <= d->engineLines()->lineCount())
                r = engineLine(d->engineLines(), line, false);
        });
        return r;
    }
    QList<int> openDocuments() override
    {
        QList<int> r;
        onUi([&] {
            if (g_docs)
                for (CZnDoc *d : g_docs->documents())
                    r.append(int(d->id()));
        });
        return r;
    }
    bool insertText(int view, const QString &text) override
    {
        bool ok = false;
        onUi([&] {
            CZnView *v = scriptViewOf(view);
            if (!v || !v->getEngineLines())
                return;
            QString t = text;
            // Every line feed becomes the document's newline.
            t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            // The newline is the document's own: if that is \r\n, then a\nb and a\r\nb both go in
            // as a\r\nb. Without the folding of pairs above, the second would become a\r\r\nb.
            t.replace(u'\n', v->getEngineLines()->newlineString());
            ok = v->viewCore().insertAtCursor(t);
            v->viewport()->update();
        });
        return ok;
    }
    int viewLineCount(int view) override
    {
        int r = 0;
        onUi([&] {
            if (CZnView *v = scriptViewOf(view); v && v->lineMgr())
                r = v->lineMgr()->lineCount();
        });
        return r;
    }
    QString viewLineText(int view, int line) override
    {
        QString r;
        onUi([&] {
            if (CZnView *v = scriptViewOf(view))
                v->sendViewMessage(EViewMsg::LineText, SViewParams::intoText(&r, line));
        });
        return r;
    }
    bool cursorPos(int view, int &line, int &offset) override
    {
        bool ok = false;
        // Zeroed before the call, so that a closed view or a closing editor leaves 0, 0 and false.
        line = offset = 0;
        onUi([&] {
            if (CZnView *v = scriptViewOf(view)) {
                const SLayoutPos p = v->viewCore().getCursorPos();
                line = p.line;
                offset = p.offset;
                ok = true;
            }
        });
        return ok;
    }
    void setCursorPos(int view, int line, int offset) override
    {
        onUi([&] {
            // The view cuts the line to its line count and the offset to the line.
            if (CZnView *v = scriptViewOf(view)) {
                v->sendViewMessage(EViewMsg::SetCursor, line, offset);
                v->ensureCursorVisible();
                v->viewport()->update();
            }
        });
    }
    QString selectedText(int view) override
    {
        QString r;
        onUi([&] {
            if (CZnView *v = scriptViewOf(view))
                v->viewCore().getSelectedText(r);
        });
        return r;
    }
    void runCommand(int view, int id) override
    {
        onUi([&] {
            if (CZnView *v = scriptViewOf(view))
                v->runCommand(id);
        });
    }
    void convertSelection(int view, int kind) override
    {
        onUi([&] {
            if (CZnView *v = scriptViewOf(view))
                v->sendViewMessage(EViewMsg::ConvertSelection, qint64(kind));
        });
    }
    // Redraw and IsMatched are served here; every other request is an index into the table of
    // messages, so the table's order must match the values of EScriptViewRequest. A value outside
    // the table sends nothing and gives 0. The two numbers a and b go with the message unchanged.
    int viewRequest(int view, EScriptViewRequest request, int a, int b) override
    {
        qintptr r = 0;
        onUi([&] {
            CZnView *v = scriptViewOf(view);
            if (!v)
                return;
            switch (request) {
            case EScriptViewRequest::Redraw:
                v->viewport()->update();
                break;
            case EScriptViewRequest::IsMatched:
                if (CViEngine *vi = viEngine())
                    r = vi->lastSearchSucceeded ? 1 : 0;
                break;
            default: {
                static const EViewMsg messages[] = {
                    EViewMsg::CloseDocument,
                    EViewMsg::CancelSelection,
                    EViewMsg::SelectAll,
                    EViewMsg::LayoutNewlines,
                    EViewMsg::Cut,
                    EViewMsg::Copy,
                    EViewMsg::Paste,
                    EViewMsg::CursorDown,
                    EViewMsg::CursorLeft,
                    EViewMsg::CursorRight,
                    EViewMsg::CursorUp,
                    EViewMsg::LayoutToLogical,
                    EViewMsg::LogicalToLayout,
                    EViewMsg::LineCount,
                    EViewMsg::CursorLine,
                    EViewMsg::CursorOffset,
                    EViewMsg::OffsetToColumn,
                    EViewMsg::ColumnToOffset,
                    EViewMsg::IsSelected,
                    EViewMsg::IsLayouted,
                    EViewMsg::IsBoxSelected,
                    EViewMsg::Activate,
                    EViewMsg::BeginUndo,
                    EViewMsg::EndUndo,
                };
                // Value 8 sends CursorLeft and the last one, 23, EndUndo; 24 is past the end and
                // is dropped.
                const int i = int(request);
                if (i >= 0 && i < int(std::size(messages)))
                    r = v->sendViewMessage(messages[i], a, b);
                break;
            }
            }
        });
        return int(r);
    }
    int viewSelection(int view, int record[4]) override
    {
        int r = 0;
        record[0] = record[1] = record[2] = record[3] = 0;
        onUi([&] {
            if (CZnView *v = scriptViewOf(view)) {
                int rec[4] = {0, 0, 0, 0};
                // Without a normal or box selection the record stays zero and the result 0. The
                // range is filled into rec first and copied out after, so the caller's record is
                // not touched by a half-done request.
                if (!v->sendViewMessage(EViewMsg::IsSelected) && !v->sendViewMessage(EViewMsg::IsBoxSelected))
                    return;
                r = int(v->sendViewMessage(EViewMsg::SelectedRange, SViewParams::intoRange(rec)));
                std::copy(rec, rec + 4, record);
            }
        });
        return r;
    }
    void focusOutput() override
    {
        onUi([] {
            if (!g_host || !window())
                return;
            // The output window, made when needed, takes the keyboard focus.
            g_host->showOutput();
            if (CZnView *v = g_host->outputWindowView()) {
                if (g_docs)
                    g_docs->activateDocument(docOfView(v));
                v->setFocus(Qt::OtherFocusReason);
            } else {
                sendToFrame({EFrameMsg::FocusOutput});
            }
        });
    }
    void setOutputCursor(int column, int line) override
    {
        onUi([&] {
            SFrameMessage m(EFrameMsg::SetOutputCursor);
            m.wParam = column;
            m.lParam = line;
            sendToFrame(m);
        });
    }
    int messageBoxStyled(const QString &text, int style) override
    {
        // The platform's style bits: 0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore,
        // 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel; 0x10/0x20/0x30/0x40 icons.
        int r = 2;
        onUi([&] {
            static const QList<QPair<QMessageBox::StandardButton, int>> buttonSets[] = {
                {{QMessageBox::Ok, 1}},
                {{QMessageBox::Ok, 1}, {QMessageBox::Cancel, 2}},
                {{QMessageBox::Abort, 3}, {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}},
                {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}, {QMessageBox::Cancel, 2}},
                {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}},
                {{QMessageBox::Retry, 4}, {QMessageBox::Cancel, 2}},
            };
            // Style 0x24 gives set 4 and icon 0x20: Yes and No with the question mark, answered by
            // 6 or 7. A low digit of 6 or more falls back to the plain OK box.
            const int set = (style & 0xF) < 6 ? (style & 0xF) : 0;
            QMessageBox box(window());
            box.setWindowTitle(QStringLiteral("Zuno"));
            box.setText(text);
            const int icon = style & 0xF0;
            box.setIcon(icon == 0x10   ? QMessageBox::Critical
                        : icon == 0x20 ? QMessageBox::Question
                        : icon == 0x30 ? QMessageBox::Warning
                        : icon == 0x40 ? QMessageBox::Information
                                       : QMessageBox::NoIcon);
            QMessageBox::StandardButtons buttons;
            for (const auto &b : buttonSets[set])
                buttons |= b.first;
            box.setStandardButtons(buttons);
            const auto pressed = QMessageBox::StandardButton(box.exec());
            // The answer when the box was closed without one of its buttons: 1 for the plain OK
            // box, 2 (Cancel) for the others. The 2 set before the call is what a script gets when
            // no box could be shown.
            r = set == 0 ? 1 : 2;
            for (const auto &b : buttonSets[set])
                if (b.first == pressed)
                    r = b.second;
        });
        return r;
    }
    void playSound(const QString &file) override
    {
        onUi([&] {
            if (g_host)
                g_host->playSound(file);
        });
    }
    void beep() override
    {
        onUi([] { QApplication::beep(); });
    }
    // The way to the frame for requests with an answer. The frame fills outText through a pointer
    // to the caller's local string, which works because onUi waits until the message has been
    // handled.
    qint64 frameRequest(SFrameMessage m)
    {
        qint64 r = 0;
        onUi([&] { r = sendToFrame(m); });
        return r;
    }
    int openDocument(const QString &path, bool dialog) override
    {
        // The dialog flag is not sent; it just lets an empty path through to the frame. An empty
        // path without it opens nothing and gives 0.
        if (path.isEmpty() && !dialog)
            return 0;
        SFrameMessage m(EFrameMsg::OpenDocument);
        m.text = path;
        return int(frameRequest(m));
    }
    int newDocument(const QString &path) override
    {
        SFrameMessage m(EFrameMsg::NewDocument);
        m.text = path;
        return int(frameRequest(m));
    }
    void closeDocument(int doc) override
    {
        SFrameMessage m(EFrameMsg::CloseDocument);
        m.wParam = doc;
        frameRequest(m);
    }
    bool isDocumentModified(int doc) override
    {
        SFrameMessage m(EFrameMsg::IsDocModified);
        m.wParam = doc;
        return frameRequest(m) != 0;
    }
    bool isBoxSelectMode() override { return frameRequest(SFrameMessage(EFrameMsg::IsBoxSelect)) != 0; }
    QString grepTitle() override
    {
        QString text;
        SFrameMessage m(EFrameMsg::GetGrepTitle);
        m.outText = &text;
        frameRequest(m);
        return text;
    }
    void updateAllViews() override { frameRequest(SFrameMessage(EFrameMsg::UpdateAllViews)); }
    void addRedoCommand(const QString &text) override
    {
        onUi([&] {
            // What '.' repeats, and an entry of the vi command history.
            if (CViEngine *vi = viEngine()) {
                vi->dotRecord = text;
                vi->viCommandHistory.add(text);
            }
        });
    }
    QString outlineTree() override
    {
        QString text;
        SFrameMessage m(EFrameMsg::GetOutlineTree);
        m.outText = &text;
        frameRequest(m);
        return text;
    }
    void shellExecute(const QString &path) override
    {
        onUi([&] {
            const QUrl url = QFileInfo(path).isDir() ? QUrl::fromLocalFile(path) : QUrl(path);
            if (!QDesktopServices::openUrl(url))
                QMessageBox::warning(window(), QStringLiteral("Zuno"), QStringLiteral("'%1' を開けません。").arg(path));
        });
    }
    void activateWindowFrame(int view) override
    {
        onUi([&] {
            if (CZnView *v = scriptViewOf(view)) {
                SFrameMessage m(EFrameMsg::ActivateWindowFrame);
                m.object = v;
                sendToFrame(m);
            }
        });
    }
    // A type-settings handle is used only while some open view still shows it.
    static CTypeSettings *liveTypeSettings(void *handle)
    {
        if (!g_docs || !handle)
            return nullptr;
        // The handle is compared as an address before anything is read through it, since its
        // settings may have been freed after the script got it. The first text view of each open
        // document is what counts; when none of them matches, the methods below act as if there
        // were no settings.
        for (CZnDoc *d : g_docs->documents())
            if (CZnView *v = g_docs->firstTextView(d); v && v->getTypeSettings() == handle)
                return v->getTypeSettings();
        return nullptr;
    }
    void *viewTypeSettings(int view) override
    {
        void *r = nullptr;
        onUi([&] {
            if (CZnView *v = scriptViewOf(view))
                r = v->getTypeSettings();
        });
        return r;
    }
    QString typeSetting(void *handle, const QString &kind, const QString &name) override
    {
        QString r;
        onUi([&] {
            CTypeSettings *ts = liveTypeSettings(handle);
            if (!ts)
                return;
            if (kind == u"bool")
                r = QString::number(ts->getBoolByName(name) ? 1 : 0);
            else if (kind == u"int")
                r = QString::number(ts->getIntByName(name));
            else if (kind == u"enum")
                r = ts->getEnumValueNameByName(name);
            else
                r = ts->getStringByName(name);
        });
        return r;
    }
    void setTypeSetting(void *handle, const QString &kind, const QString &name, const QString &value) override
    {
        onUi([&] {
            CTypeSettings *ts = liveTypeSettings(handle);
            if (!ts)
                return;
            // Values arrive as text, and toInt turns one that is no number into 0, which for a
            // bool means off.
            if (kind == u"bool")
                ts->setBoolByName(name, value.toInt() != 0);
            else if (kind == u"int")
                ts->setIntByName(name, value.toInt());
            else if (kind == u"enum")
                ts->setEnumByName(name, value);
            else
                ts->setStringByName(name, value);
        });
    }
    QString typeName(void *handle) override
    {
        QString r;
        onUi([&] {
            if (CTypeSettings *ts = liveTypeSettings(handle))
                r = ts->typeName();
        });
        return r;
    }
    QStringList typeRules(void *handle, int which) override
    {
        QStringList r;
        onUi([&] {
            CTypeSettings *ts = liveTypeSettings(handle);
            if (!ts)
                return;
            // Below 3, which picks one of the item lists; from 3 up the outline headings are
            // listed, one string each, as level, kind, pattern and template, for example 1 REGEXP
            // ^# x.
            if (which < 3) {
                r = ts->itemTexts(which);
                return;
            }
            static const char *kinds[] = {"NONE", "BLS", "SEQNUM", "REGEXP"};
            // The three strings go in with one arg call, so that a %1 or the like inside a pattern
            // is not taken for a placeholder.
            for (const SOutlineHeading &h : ts->outlineHeadings)
                r.append(QStringLiteral("%1 %2 %3 %4")
                             .arg(h.level)
                             .arg(QLatin1String(h.kind < 4 ? kinds[h.kind] : "NONE"), h.pattern, h.headingTemplate));
        });
        return r;
    }
    void clearOutput() override
    {
        if (g_alive)
            postToFrame({EFrameMsg::ClearOutput});
    }
    void showOutput(bool show) override
    {
        frameRequest(SFrameMessage(show ? EFrameMsg::ShowOutput : EFrameMsg::HideOutput));
    }
    void inputPrompt(const QString &prompt) override
    {
        SFrameMessage m(EFrameMsg::InputPrompt);
        m.text = prompt;
        frameRequest(m);
    }
    int outputLineCount() override { return int(frameRequest(SFrameMessage(EFrameMsg::GetOutputLineCount))); }
    QString outputLineText(int line) override
    {
        QString text;
        SFrameMessage m(EFrameMsg::GetOutputLine);
        m.wParam = line;
        m.outText = &text;
        frameRequest(m);
        return text;
    }
    void sendKeys(const QString &keys, bool viCommand) override
    {
        // The keys go into the shared queue before the message is sent, because the message
        // carries none itself.
        keyCommandQueue.appendString(keys);
        onUi([&] { sendToFrame({viCommand ? EFrameMsg::ViCommandKeys : EFrameMsg::SendKeys}); });
    }
    bool readsCommandsFrom(const QString &path) override
    {
        bool planted = false;
        onUi([&] { planted = isPlantedFile(path); });
        return planted;
    }
    QString getSetting(const QString &kind, const QString &name) override
    {
        QString r;
        onUi([&] {
            CGlobalSettings *gs = settings();
            if (!gs)
                return;
            if (kind == u"bool")
                r = QString::number(gs->getBoolByName(name) ? 1 : 0);
            else if (kind == u"int")
                r = QString::number(gs->getIntByName(name));
            else if (kind == u"enum")
                r = gs->getEnumValueNameByName(name);
            else
                r = gs->getStringByName(name);
        });
        return r;
    }
    void setSetting(const QString &kind, const QString &name, const QString &value) override
    {
        onUi([&] {
            CGlobalSettings *gs = settings();
            if (!gs)
                return;
            if (kind == u"bool")
                gs->setBoolByName(name, value.toInt() != 0);
            else if (kind == u"int")
                gs->setIntByName(name, value.toInt());
            else if (kind == u"enum")
                gs->setEnumByName(name, value);
            else if (CGlobalSettings::stringIndex(name) >= 0)
                gs->setStringByName(name, value);
        });
    }
    bool isPrivilegedSetting(const QString &name) override { return isPrivilegedSettingName(name); }
    bool namesReadFiles(const QString &name) override { return ::namesReadFiles(name); }
    bool askCapability(const QString &script, const QString &capability) override
    {
        // No is the preset button, and false is also the answer when the editor is closing, so a
        // capability is granted by a Yes alone.
        bool r = false;
        onUi([&] {
            r = QMessageBox::question(
                    window(),
                    QStringLiteral("Zuno"),
                    QStringLiteral("スクリプト '%1' が%2を求めています。許可しますか？").arg(script, capability),
                    QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::No)
                == QMessageBox::Yes;
        });
        return r;
    }
    QString capabilityPolicy(const QString &capability) override
    {
        QString r = QStringLiteral("ask");
        onUi(
            [&] { r = QSettings().value(QStringLiteral("Settings/") + capability, QStringLiteral("ask")).toString(); });
        return r;
    }
    bool httpRequest(const QString &verb, const QString &address, const QByteArray &body, int &status, QString &out,
                     QString &errorText) override
    {
        // On the calling thread with a local event loop: 30 s at most, a
        // size cap, and a stop of the run ends the wait.
        constexpr qint64 kMaxBody = 32 << 20;
        // The manager, the reply and the loop live on the run's thread, so the user interface
        // stays free during the transfer; that is why this method does not go through onUi.
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(address)};
        request.setRawHeader("User-Agent", "zuno");
        request.setTransferTimeout(30000);
        QNetworkReply *reply;
        if (verb == u"POST") {
            request.setRawHeader("Accept", "text/*");
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
            reply = manager.post(request, body);
        } else {
            reply = manager.get(request);
        }
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The download is cut off once more than 32 << 20 = 33554432 bytes have come in; the abort
        // makes finished fire, which ends the loop.
        QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [reply](qint64 received, qint64) {
            if (received > kMaxBody)
                reply->abort();
        });
        QTimer poll;
        CScriptRun *self = qobject_cast<CScriptRun *>(QThread::currentThread());
        // Looks every 100 ms for a stop request or a closing editor, since neither sends a signal
        // that would wake the local loop.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            CScriptRunner *r = self ? self->runner() : nullptr;
            if ((r && r->request.load() == SR_STOP) || !g_alive)
                reply->abort();
        });
        poll.start(100);
        // A reply that is finished already would send no further signal, and the loop would then
        // wait for nothing.
        if (!reply->isFinished())
            loop.exec();
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Any HTTP status counts as an answer, 404 included, and its body goes to out; errorText
        // is filled when no status arrived, such as after a failed connection.
        const bool answered = status > 0;
        if (answered)
            out = QString::fromUtf8(reply->readAll().left(kMaxBody));
        else
            errorText = reply->errorString();
        reply->deleteLater();
        return answered;
    }
    void exitApplication() override
    {
        if (!g_alive)
            return;
        // Posted rather than waited for, so the run can go on to its end while the window closes.
        // The QPointer covers a window deleted before the call's turn.
        if (QWidget *w = window())
            postTo(w, [frame = QPointer<QWidget>(w)] {
                if (frame)
                    frame->close();
            });
    }
    bool alive() override { return g_alive; }

    static void updatePane()
    {
        if (!g_host)
            return;
        QString text;
        // The pane follows the first run in the host's list. A run without a runner, just started
        // or about to be removed, shows RUN; a state outside the ones tested leaves the pane
        // empty.
        if (CScriptRun *run = currentScriptRun()) {
            if (CScriptRunner *r = run->runner()) {
                const int st = r->state.load();
                text = st == SST_PAUSED                           ? QStringLiteral("BRK")
                       : st == SST_WAIT_LINE                      ? QStringLiteral("WAIT")
                       : st == SST_RUNNING || st >= SST_WAIT_CHAR ? QStringLiteral("RUN")
                                                                  : QString();
            } else {
                text = QStringLiteral("RUN");
            }
        }
        g_host->setScriptStatePane(text);
    }
};

CEditorScriptHost &editorHost()
{
    static CEditorScriptHost host;
    return host;
}

// ---------------------------------------------------------------------------
// Starting and steering runs

// The user-interface thread's half of a run's end.
void endRun(CScriptRun *run)
{
    // Taken off the list first, so that currentScriptRun and the pane no longer see this run while
    // it is joined and freed.
    if (g_host)
        g_host->unregisterScriptRun(run);
    clearBreakArrow();
    CEditorScriptHost::updatePane();
    // The thread posted this call as its last act but may not have ended yet, and deleting a
    // QThread that is still running is fatal in Qt.
    run->wait();
    delete run;
}

void startRun(CScriptRun *run)
{
    if (!g_host)
        return;
    // Registered before its thread starts, so that commands find the run from the beginning.
    // endRun takes it off the list again and deletes it.
    g_host->registerScriptRun(run);
    run->setStackSize(256u << 20);  // the evaluator's depth limits come first
    g_host->showOutputBar();
    run->start();
    CEditorScriptHost::updatePane();
}

// Continues a paused run, stops a running one; true when a run existed.
bool continueOrStopCurrent()
{
    CScriptRun *run = currentScriptRun();
    if (!run)
        return false;
    CScriptRunner *r = run->runner();
    // A run whose runner is not there yet counts as existing, so the callers start no second
    // script. The same holds for a run waiting for input, which is left as it is.
    if (!r)
        return true;
    const int st = r->state.load();
    if (st == SST_PAUSED) {
        clearBreakArrow();
        // The leftover target of an earlier run-to-cursor is dropped, or the run could stop there
        // again. The request is stored before continueRun wakes the thread that reads it.
        r->runToLine = 0;
        r->request = SR_RUN;
        r->continueRun();
    } else if (st == SST_RUNNING) {
        r->request = SR_STOP;
        r->runToLine = 0;
    }
    return true;
}

// Steps the paused run on. When none is paused it hands over to runDocumentAsScript with stepping
// on, which stops a run that is going and starts the document if there is no run.
void stepPaused(int request)
{
    CScriptRunner *r = findPausedScript();
    if (!r) {
        runDocumentAsScript(true);
        return;
    }
    clearBreakArrow();
    r->runToLine = 0;
    r->request = request;
    r->continueRun();
}

void stopCurrent()
{
    if (CScriptRun *run = currentScriptRun())
        if (CScriptRunner *r = run->runner()) {
            // continueRun is needed besides the request: a run that is paused or waiting for input
            // would not look at it before being woken.
            r->request = SR_STOP;
            r->continueRun();
        }
}

// ---------------------------------------------------------------------------
// Console input and the run keys

// The console of the current run as the output bar sees it.
class CRunConsole : public IScriptConsole {
public:
    CScriptRunner *runner() const
    {
        CScriptRun *run = currentScriptRun();
        return run ? run->runner() : nullptr;
    }
    int consoleState() const override
    {
        CScriptRunner *r = runner();
        return r ? r->state.load() : 0;
    }
    void request(int code) override
    {
        CScriptRunner *r = runner();
        if (!r)
            return;
        // A stop also reaches a paused or waiting run, since stopCurrent wakes it; a break is
        // passed on to a running one alone.
        if (code == RequestStop) {
            stopCurrent();
        } else if (code == RequestBreak && r->state.load() == SST_RUNNING) {
            r->request = SR_BREAK;
        }
    }
    void resume() override
    {
        if (CScriptRunner *r = runner())
            r->continueRun();
    }
};

CRunConsole &runConsole()
{
    static CRunConsole console;
    return console;
}

// Writes at the end of the output (the console view's document).
void consoleEcho(CZnView *, const QString &text)
{
    appendOutput(text, true);
}

void consoleBackspace(CZnView *v)
{
    CViewLineMgr *m = v->lineMgr();
    if (!m)
        return;
    // The typed input stands at the end of the output document, so the cursor is put there first;
    // the character before it is then the last one typed. The key filter has already taken it from
    // the buffer.
    v->viewCore().setCursorPos(m->endPos());
    v->viewCore().deleteCharBeforeCursor();
    v->redraw();
    // Typing at the console is no edit of the document; without the reset it would count as
    // modified.
    if (CZnDoc *doc = docOfView(v))
        doc->setModifiedFlag(false);
}

// Text pasted or committed by an input method into the console while the
// first running script waits for input: echoed and given to the script
// instead of the document. A line is complete at its line end, a character
// wait ends at once. False when no script waits.
bool feedConsoleText(const QString &input)
{
    CScriptRun *run = currentScriptRun();
    CScriptRunner *r = run ? run->runner() : nullptr;
    CLockedString *buffer = scriptInputBuffer();
    if (!r || !buffer || input.isEmpty())
        return false;
    const int st = r->state.load();
    if (st != SST_WAIT_LINE && st != SST_WAIT_CHAR && st != SST_WAIT_KEY)
        return false;
    QString text = input;
    // Pairs first, single returns second: the other order would make two line feeds of \r\n and so
    // end an extra line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (st != SST_WAIT_KEY)
        consoleEcho(nullptr, text);
    buffer->appendString(text);
    // While a line is awaited, abc stays in the buffer and the run sleeps on; abc\n wakes it. Text
    // after the line feed goes into the buffer as well.
    if (st != SST_WAIT_LINE || text.contains(QLatin1Char('\n')))
        r->continueRun();
    return true;
}

// Keys typed into text views for a running script: Ctrl+C stops it and
// Ctrl+B breaks it in any text view; the output view is the console of
// input() (state 3) and getchar() (state 4); any view feeds getch()
// (state 5). The output bar handles its own keys through the run console.
class CConsoleKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::InputMethod)
            return consoleCommit(watched, static_cast<QInputMethodEvent *>(e));
        if (e->type() != QEvent::KeyPress)
            return false;
        CScriptRun *run = currentScriptRun();
        CScriptRunner *r = run ? run->runner() : nullptr;
        auto *view = qobject_cast<CZnView *>(watched);
        // An application-wide filter can see a key again on its way up to parent widgets; asking
        // for the focused view takes it once.
        if (!r || !view || view != QApplication::focusWidget() || (g_host && g_host->isOutputBarEdit(view)))
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        const int st = r->state.load();
        CZnDoc *doc = docOfView(view);
        const bool console = doc && doc->isConsole;
        // Here Ctrl+C stops the script instead of copying, for as long as a runner exists. Ctrl
        // keys not taken here go on to the view.
        if (k->modifiers() & Qt::ControlModifier) {
            if (k->key() == Qt::Key_C) {
                stopCurrent();
                return true;
            }
            if (k->key() == Qt::Key_B && st == SST_RUNNING) {
                r->request = SR_BREAK;
                return true;
            }
            return false;
        }
        CLockedString *input = scriptInputBuffer();
        if (!input)
            return false;
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Control characters are left out of typed, so Enter, Backspace, Escape and Tab have no
        // text here; the first three have branches of their own.
        const QString typed = !k->text().isEmpty() && k->text().at(0).unicode() >= 0x20 ? k->text() : QString();
        if (st == SST_WAIT_LINE && console) {
            if (enter) {
                consoleEcho(view, QStringLiteral("\r\n"));
                input->appendString(QStringLiteral("\n"));
                r->continueRun();
            } else if (k->key() == Qt::Key_Backspace) {
                // popBack is false on an empty buffer, and the screen is then left alone, so
                // Backspace cannot eat into the prompt or earlier output.
                if (input->popBack())
                    consoleBackspace(view);
            } else if (k->key() == Qt::Key_Escape) {
                // Escape drops the line typed so far and shows a new prompt below it; the run
                // keeps waiting.
                input->clear();
                consoleEcho(view, QStringLiteral("\r\n> "));
            } else if (!typed.isEmpty()) {
                consoleEcho(view, typed);
                input->appendString(typed);
            }
            // Swallowed even when no branch above fitted, as for an arrow key, so that the view
            // does not act on it during input.
            return true;
        }
        if ((st == SST_WAIT_CHAR && console) || st == SST_WAIT_KEY) {
            QString code = typed;
            if (enter)
                code = QStringLiteral("\r");
            else if (k->key() == Qt::Key_Backspace)
                code = QChar(8);
            else if (k->key() == Qt::Key_Escape)
                code = QChar(27);
            // A key without a character, such as Shift or an arrow key, does not end the wait and
            // goes on to the view.
            if (code.isEmpty())
                return false;
            // getch() gets its key without an echo; for getchar() Escape is the one key not
            // echoed.
            if (st == SST_WAIT_CHAR && code != QChar(27))
                consoleEcho(view, enter ? QStringLiteral("\r\n") : code);
            input->appendString(code);
            r->continueRun();
            return true;
        }
        return false;
    }

private:
    // Input-method text committed into the console view of a waiting script.
    static bool consoleCommit(QObject *watched, QInputMethodEvent *e)
    {
        auto *view = qobject_cast<CZnView *>(watched);
        if (!view || e->commitString().isEmpty() || (g_host && g_host->isOutputBarEdit(view)))
            return false;
        CZnDoc *doc = docOfView(view);
        if (!doc || !doc->isConsole || !feedConsoleText(e->commitString()))
            return false;
        // The event ends here, so the view does not get to close its own composition; the width is
        // reset for it.
        view->viewCore().imeCompositionWidth = 0;
        view->viewport()->update();
        return true;
    }
};

// ---------------------------------------------------------------------------
// Extension libraries of the program folder

CScriptExtensionLoader &extensionLoader()
{
    static CScriptExtensionLoader loader;
    return loader;
}

// The libraries named by "-extzns=", as paths against the folder the
// editor started in (a reload later finds the same files).
QStringList &extraExtensions()
{
    static QStringList paths;
    return paths;
}

// The libraries of the program's plugins/extzns folder and those named on the command line go
// through one loader, at the start with verbose off and from the ex command with it on.
void loadExtensions(bool verbose)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/plugins/extzns");
    extensionLoader().loadExtensionDlls(
        folder, extraExtensions(), verbose, [](const QString &text) { appendOutput(text, false); });
}

// ---------------------------------------------------------------------------
// Registered scripts

// The registration dialog over ten titles and ten commands of a settings
// array (a type's when typeName is given); true when they were changed.
bool editRegisteredScripts(QString *strings, int title1, int command1, const QString &typeName)
{
    // The ten titles lie side by side in the array from title1 on and the ten commands from
    // command1 on; a type name switches the dialog to its per-type caption. True means that OK was
    // pressed, even if no text differs, and saving is left to the caller.
    CRegScriptDlg dlg(window());
    dlg.perType = !typeName.isEmpty();
    for (int i = 0; i < 10; ++i) {
        dlg.titles.append(strings[title1 + i]);
        dlg.commands.append(strings[command1 + i]);
    }
    if (dlg.exec() != QDialog::Accepted)
        return false;
    for (int i = 0; i < 10; ++i) {
        strings[title1 + i] = dlg.titles.value(i);
        strings[command1 + i] = dlg.commands.value(i);
    }
    return true;
}

// A registered command: "#" and vi command keys, or a script command line.
void runRegisteredScript(CZnView *view, const QString &command)
{
    if (command.isEmpty())
        return;
    if (command.startsWith(u'#')) {
        // The # itself is cut off: #dd queues dd, which the message then has carried out as vi
        // keys.
        keyCommandQueue.appendString(command.mid(1));
        sendToFrame({EFrameMsg::ViCommandKeys});
        return;
    }
    runScriptFileFor(view, command, false);
}

// "&n title" (the command when the title is empty; control characters as
// ^X), then a tab and the key bound to the command in the current mode.
void updateRegisteredItem(SCmdUIState &st, int n, const QString &title, const QString &command)
{
    // A line feed (10) shows as ^J and ESC (27) as ^[, since 64 is added to the code. Both can
    // stand in a # command typed in the registration dialog.
    QString shown;
    for (QChar c : title.isEmpty() ? command : title) {
        if (c.unicode() < 32)
            shown += u'^' + QChar(char16_t(c.unicode() + 64));
        else
            shown += c;
    }
    st.enable(!shown.isEmpty());
    // n counts from 0: item 0 gets the access key 1 and item 9 gets 0, by (9 + 1) % 10. The shown
    // text is filled in last, so a %1 in a title is not replaced.
    QString text = QStringLiteral("&%1 %2").arg((n + 1) % 10).arg(shown);
    if (g_host)
        if (const SKeyBinding *key = g_host->modeKeyForCommand(st.id))
            text += u'\t' + keyBindingText(*key);
    st.setText(text);
}

// ---------------------------------------------------------------------------
// Ex commands of scripts

// The script commands typed in a text window.
void registerScriptExCommands(CExCommandRegistry &r)
{
    constexpr quint32 serves = ExServesText | ExServesOther;
    constexpr EExStage stage = EExStage::View;
    r.add(EExCommand::Run, serves, stage, [](SExCall &x) {
        CZnView *view;
        if (!textWindowOf(x, view))
            return false;
        if (x.arg.isEmpty()) {
            if (!continueOrStopCurrent())
                runDocumentAsScript(false);
        } else {
            // Entered in the history before the start, so the line is remembered even when the
            // file cannot be opened or a running script is stopped instead.
            if (CHistoryList *history = g_host ? g_host->scriptFileHistory() : nullptr) {
                history->add(x.arg);
                history->saveLater();
            }
            runScriptFileFor(view, x.arg, false, x.args.firstLine, x.args.lastLine);
        }
        return true;
    });
    r.add(EExCommand::Step, serves, stage, [](SExCall &x) {
        CZnView *view;
        if (!textWindowOf(x, view))
            return false;
        if (x.arg.isEmpty()) {
            // Paused: one step over. No run at all: the document starts in stepping mode. A run
            // that is going or waits for input is left alone.
            if (CScriptRunner *paused = findPausedScript()) {
                paused->runToLine = 0;
                paused->request = SR_STEP_OVER;
                paused->continueRun();
            } else if (!currentScriptRun()) {
                runDocumentAsScript(true);
            }
        } else {
            runScriptFileFor(view, x.arg, true, x.args.firstLine, x.args.lastLine);
        }
        return true;
    });
    r.add(EExCommand::ScriptExtensions, serves, stage, [](SExCall &x) {
        CZnView *view;
        if (!textWindowOf(x, view))
            return false;
        CViEngine *vi = viEngine();
        // A script in progress may be using the libraries, so the reload is refused until no run
        // is left.
        if (currentScriptRun()) {
            if (vi)
                vi->printToOutput(QStringLiteral("スクリプトの実行中は再ロードできません。\r\n"));
        } else {
            loadExtensions(true);
        }
        return true;
    });
    r.add(EExCommand::Where, serves, stage, [](SExCall &x) {
        CZnView *view;
        if (!textWindowOf(x, view))
            return false;
        if (CViEngine *vi = viEngine())
            vi->printToOutput(QCoreApplication::applicationFilePath() + QStringLiteral("\r\n"));
        return true;
    });
    r.add(EExCommand::Watch, serves, stage, [](SExCall &x) {
        CZnView *view;
        if (!textWindowOf(x, view))
            return false;
        CViEngine *vi = viEngine();
        QStringList &list = scriptWatchList();
        if (x.arg.isEmpty()) {
            QString text;
            if (list.isEmpty()) {
                text = QStringLiteral("no watch variables.\r\n");
            } else {
                text = QStringLiteral("watch variables:\r\n");
                for (const QString &n : list)
                    text += n + QStringLiteral("\r\n");
            }
            if (vi)
                vi->printToOutput(text);
            return true;
        }
        // The argument a, b,,a adds a and b: blanks are trimmed, empty parts and names already
        // listed are skipped.
        for (const QString &part : x.arg.split(u',')) {
            const QString name = part.trimmed();
            if (!name.isEmpty() && !list.contains(name))
                list.append(name);
        }
        return true;
    });
    r.add(EExCommand::RemoveWatch, serves, stage, [](SExCall &x) {
        CZnView *view;
        if (!textWindowOf(x, view))
            return false;
        QStringList &list = scriptWatchList();
        if (x.arg.isEmpty()) {
            list.clear();
            if (CViEngine *vi = viEngine())
                vi->printToOutput(QStringLiteral("removed all watch variables.\r\n"));
            return true;
        }
        for (const QString &part : x.arg.split(u','))
            list.removeAll(part.trimmed());
        return true;
    });
}

}  // namespace

// ---------------------------------------------------------------------------

CScriptRun::CScriptRun() = default;
CScriptRun::~CScriptRun() = default;

// Body of the run's thread: the runner is created and deleted here, while the CScriptRun itself is
// freed by endRun on the user-interface thread.
void CScriptRun::run()
{
    setScriptHostContext(
        &editorHost(), &scriptOutputQueue, settings() ? settings()->strings[GS::zunoScriptIncludeDir] : QString());
    const bool commas = settings() ? settings()->bools[GB::scripyAllowCommaDigit] != 0 : true;
    // A document run passes its collected text; a file run passes null and is found by its name.
    CScriptRunner *r = createScriptRunner(
        fromDocument ? &text : nullptr, fileName, int(text.size()), viewId, documentId, rangeFrom, rangeTo, commas);
    r->trace = settings() ? settings()->bools[GB::scriptAutoWatch] != 0 : true;
    // From here on the other thread can reach the runner; until then runner() gives null, a case
    // the steering functions test for. The trace flag is set before, so it is in place when the
    // script starts.
    m_runner.store(r);
    r->run(stepFirst);
    // The run's view (unless the script closed it) is redrawn and its undo
    // group closed, on the user-interface thread.
    if (r->view && viewId && editorHost().isView(viewId)) {
        editorHost().viewRequest(viewId, EScriptViewRequest::EndUndoGroup, 0, 0);
        editorHost().viewRequest(viewId, EScriptViewRequest::Redraw, 0, 0);
    }
    editorHost().postFlushOutput();
    // Taken out of reach before the deletion, so that runner() stops handing it out.
    m_runner.store(nullptr);
    delete r;
    // The end of the run is handed to the user-interface thread through our
    // own lock; it joins the thread before freeing the run. Nothing listens
    // to QThread::finished, whose emission would read this object while the
    // other thread frees it.
    postTo(this, [run = this] { endRun(run); });
}

// The first in the host's list. The console keys, the pane and the stop command work on this one,
// while stepping asks findPausedScript.
CScriptRun *currentScriptRun()
{
    if (!g_host || g_host->runningScripts().empty())
        return nullptr;
    return g_host->runningScripts().front();
}

CScriptRunner *findPausedScript()
{
    if (!g_host)
        return nullptr;
    for (CScriptRun *run : g_host->runningScripts())
        if (CScriptRunner *r = run->runner(); r && r->state.load() == SST_PAUSED)
            return r;
    return nullptr;
}

int scriptViewId(CZnView *view)
{
    if (!view)
        return 0;
    // Ids start at 1, so 0 can mean no view. A view keeps the id from its first request, and
    // numbers are not used again: a closed view's entry holds a null pointer that matches no new
    // view, even one at the same address.
    static int next = 1;
    for (auto &[id, v] : viewIds())
        if (v == view)
            return id;
    const int id = next++;
    viewIds()[id] = view;
    return id;
}

CZnView *scriptViewOf(int id)
{
    auto it = viewIds().find(id);
    return it == viewIds().end() ? nullptr : it->second.data();
}

QStringList &scriptWatchList()
{
    static QStringList list;
    return list;
}

void printWatchList()
{
    // Values are taken from a paused run, whose script stands still meanwhile; without one nothing
    // is printed.
    CScriptRunner *r = findPausedScript();
    if (!r || !g_host)
        return;
    QString text;
    for (const QString &name : scriptWatchList()) {
        QString value;
        formatScriptVariables(r, value, &name);
        text += name + QStringLiteral(" : ") + value + QStringLiteral("\r\n");
    }
    if (!text.isEmpty())
        appendOutput(text, false);
}

void runDocumentAsScript(bool stepFirst)
{
    if (continueOrStopCurrent())
        return;
    CZnView *view = activeTextView();
    CZnDoc *doc = docOfView(view);
    if (!doc || !doc->engineLines())
        return;
    if (IZnViewPointerHost *host = CZnView::pointerHost(); host && host->isOutputDocument(view))
        return;
    // Nothing is written here; the call is made for its flush flag, so that earlier output is out
    // before the new run begins.
    appendOutput(QString(), true);
    scriptArgumentList().clear();
    auto *run = new CScriptRun;
    run->stepFirst = stepFirst;
    run->fromDocument = true;
    const CEngineLines *e = doc->engineLines();
    // The text is copied with its newlines, so edits made to the document during the run do not
    // reach the script.
    for (int line = 1; line <= e->lineCount(); ++line)
        run->text += engineLine(e, line, true);
    run->fileName = doc->pathName().isEmpty() ? doc->title() : doc->pathName();
    run->viewId = scriptViewId(view);
    run->documentId = int(doc->id());
    startRun(run);
}

// Splits at blanks and tabs; quotes count at the start of a word alone. "my file.zns" 5 gives the
// words my file.zns and 5, whereas a"b c gives a"b and c. A closing quote ends the word even
// without a blank after it, so "a"b gives a and b.
QStringList splitScriptCommandLine(const QString &text)
{
    QStringList list;
    int i = 0;
    const int n = int(text.size());
    for (;;) {
        while (i < n && (text.at(i) == u' ' || text.at(i) == u'\t'))
            ++i;
        if (i >= n)
            break;
        int end;
        if (text.at(i) == u'"') {
            end = int(text.indexOf(u'"', i + 1));
            if (end >= 0)
                ++end;
        } else {
            end = i;
            while (end < n && text.at(end) != u' ' && text.at(end) != u'\t')
                ++end;
        }
        // No closing quote: the rest of the line is taken as one word, with its opening quote
        // kept.
        if (end < 0) {
            list.append(text.mid(i));
            break;
        }
        QString word = text.mid(i, end - i);
        // A pair of quotes with nothing between, two characters long, stays as it is.
        if (word.size() > 2 && word.startsWith(u'"') && word.endsWith(u'"'))
            word = word.mid(1, word.size() - 2);
        list.append(word);
        i = end;
    }
    return list;
}

void runScriptFile(const QString &commandLine, bool stepFirst, int from, int to)
{
    runScriptFileFor(activeTextView(), commandLine, stepFirst, from, to);
}

void runScriptFileFor(CZnView *view, const QString &commandLine, bool stepFirst, int from, int to)
{
    // The current run comes first: a command line given while a script runs continues or stops
    // that script and is otherwise ignored.
    if (continueOrStopCurrent())
        return;
    QStringList words = splitScriptCommandLine(commandLine);
    if (words.isEmpty())
        return;
    QString name = words.first();
    const QString dir = settings() ? settings()->strings[GS::zunoScriptDir] : QString();
    // Relative names are taken against the script folder if one is set, and a name without an
    // extension gets .zns: tools/sort becomes tools/sort.zns below that folder.
    if (!dir.isEmpty() && QFileInfo(name).isRelative())
        name = QDir(dir).absoluteFilePath(name);
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".zns");
    // Checked here, on the user-interface thread, so that a missing file is reported before the
    // argument list is replaced and a thread started.
    if (!scriptFileReadable(name)) {
        QMessageBox::warning(window(), QStringLiteral("Zuno"), QStringLiteral("'%1' がオープンできません。").arg(name));
        return;
    }
    // The first argument stays the name as typed, without the folder or extension added above.
    scriptArgumentList() = words;
    auto *run = new CScriptRun;
    run->stepFirst = stepFirst;
    run->rangeFrom = from;
    run->rangeTo = to;
    run->fileName = name;
    run->viewId = scriptViewId(view);
    if (CZnDoc *doc = docOfView(view))
        run->documentId = int(doc->id());
    startRun(run);
}

void stopAllScriptsForExit()
{
    if (!g_host)
        return;
    // The list is copied before the waiting, because each endRun handled below takes its run off
    // the host's list.
    std::vector<QPointer<CScriptRun>> runs;
    for (CScriptRun *run : g_host->runningScripts()) {
        runs.emplace_back(run);
        if (CScriptRunner *r = run->runner()) {
            r->request = SR_STOP;
            r->continueRun();
        }
    }
    // Requests still waiting for this thread are answered while we wait (a
    // finished run deletes itself meanwhile).
    for (const QPointer<CScriptRun> &run : runs) {
        // Waits in steps of 10 ms with events handled between: a run that needs an answer from
        // this thread would otherwise block, and both would wait for each other. The QPointer
        // turns null when endRun deletes the run, which ends the loop too.
        while (run && !run->wait(10))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // A run that ended during the last wait may still have its endRun in the queue.
    QCoreApplication::processEvents();
}

void updateScriptStatePane()
{
    CEditorScriptHost::updatePane();
}

IScriptConsole *scriptRunConsole()
{
    return &runConsole();
}

void runStartupScript()
{
    if (CGlobalSettings *gs = settings(); gs && !gs->strings[GS::startupScript].isEmpty())
        runScriptFileFor(activeTextView(), gs->strings[GS::startupScript], false);
}

void scheduleDocumentScript(CZnDoc *doc)
{
    // The script starts from the event loop, after the code that scheduled it has returned; the
    // QPointer covers a document closed before then.
    QPointer<CZnDoc> guard(doc);
    QTimer::singleShot(0, QCoreApplication::instance(), [guard] {
        CTypeSettings *ts = guard && guard->engineLines() ? guard->engineLines()->typeSettings() : nullptr;
        if (!ts || !g_docs)
            return;
        // A document whose path names an existing file gets the open script; any other, untitled
        // or not yet on disk, gets the init script.
        const bool opened = !guard->pathName().isEmpty() && QFileInfo::exists(guard->pathName());
        const QString script = ts->strings[opened ? TS::openScript : TS::initScript];
        if (!script.isEmpty())
            runScriptFileFor(g_docs->firstTextView(guard), script, false);
    });
}

void installScriptRuns(IScriptRunHost *host, IScriptDocumentHost *documents)
{
    // The pointers come first, as the steps below already use them: loadExtensions, for one,
    // writes its messages through g_host.
    g_host = host;
    g_docs = documents;
    g_alive = true;
    installScriptBuiltins();
    setScriptHostContext(&editorHost(), &scriptOutputQueue, QString());
    // The keys and menu items a script placed before this run of the program
    // answer as a script's run does now.
    setSavedScriptJudgeMaker(
        [] { return std::make_shared<CScriptEffectJudge>(QStringLiteral("保存されたキー割り当て・メニュー")); });
    // Installed on the application so that it sees the keys of all text views; qApp owns it.
    qApp->installEventFilter(new CConsoleKeyFilter(qApp));
    CEditOps::consolePasteHook = [](const QString &text) { return feedConsoleText(text); };
    CExCommandRegistry::instance().installOnce("scripts", registerScriptExCommands);
    // A substitution's e replacement is a script expression over the match.
    CViEngine::expressionEvaluator = [](const CSearchPattern &pattern, QString &out, const QString &expression) {
        CSearchPattern &p = const_cast<CSearchPattern &>(pattern);
        // The subject over the searched text itself, not a copy: the match
        // variables are cut out by the match's place in it.
        const QString subject = p.subjectBegin()
                                    ? QString::fromRawData(reinterpret_cast<const QChar *>(p.subjectBegin()),
                                                           qsizetype(p.subjectEnd() - p.subjectBegin()))
                                    : QString();
        // Set before the evaluation, which may read the match variables. The subject does not keep
        // the searched text alive, so that text must stay in place until the expression is done.
        setMatchVariables(p, subject);
        // The expression is evaluated without a runner and without a view or document, as the null
        // and the two zeros say.
        return evaluateScriptExpression(expression.constData(),
                                        expression.constData() + expression.size(),
                                        nullptr,
                                        out,
                                        false,
                                        globalSettingsInstance()
                                            && globalSettingsInstance()->bools[GB::scripyAllowCommaDigit],
                                        0,
                                        0);
    };
    docEnv().runScriptFile = [](const QString &script, CZnDoc *doc) {
        runScriptFileFor(g_docs && doc ? g_docs->firstTextView(doc) : activeTextView(), script, false);
    };
    extraExtensions().clear();
    for (const QString &name : host ? host->extensionLibraries() : QStringList())
        if (!name.isEmpty())
            extraExtensions().append(QDir::cleanPath(QDir::current().absoluteFilePath(name)));
    loadExtensions(false);
    setScriptExtensions(&extensionLoader());
    // The order matters: the runs are stopped while g_alive is still true, so requests they are
    // waiting on get real answers. After that, requests are turned away, and the extensions hear
    // of the exit last, when the scripts that could use them have ended.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        stopAllScriptsForExit();
        g_alive = false;
        extensionLoader().broadcastExtOnExit();
    });
}

void registerScriptCommands(CCommandMap &m)
{
    m.on(ID_SCRIPT_RUN_DOCUMENT, [] { runDocumentAsScript(false); });
    m.on(ID_SCRIPT_RUN_FILE, [] {
        CHistoryList *history = g_host ? g_host->scriptFileHistory() : nullptr;
        if (!history)
            return;
        CExecDlg dlg(window());
        dlg.scriptMode = true;
        dlg.defaultExtension = QStringLiteral("zns");
        dlg.initialFolder = settings() ? settings()->strings[GS::zunoScriptDir] : QString();
        dlg.history = history;
        // Blank input is treated like a cancel, so that it does not enter the history.
        if (dlg.exec() != QDialog::Accepted || dlg.commandText.trimmed().isEmpty())
            return;
        history->add(dlg.commandText);
        history->saveLater();
        runScriptFile(dlg.commandText, dlg.step != 0);
    });
    m.on(ID_SCRIPT_REGISTER, [] {
        if (CGlobalSettings *gs = settings();
            gs && editRegisteredScripts(gs->strings, GS::scriptTitle1, GS::scriptFileName1, QString()))
            gs->saveToRegistry();
    });
    m.on(ID_SCRIPT_REGISTER_TYPE, [] {
        CZnView *v = activeTextView();
        CTypeSettings *ts = v ? v->getTypeSettings() : nullptr;
        if (ts && editRegisteredScripts(ts->strings, TS::scriptTitle1, TS::scriptFileName1, ts->typeName()))
            ts->save();
    });
    m.on(ID_SCRIPT_PAUSE, [] {
        // The same condition as in the update handler below, since the state can change between
        // the menu's update and the choice.
        if (CScriptRun *run = currentScriptRun())
            if (CScriptRunner *r = run->runner(); r && r->state.load() == SST_RUNNING)
                r->request = SR_BREAK;
    });
    m.onUpdate(ID_SCRIPT_PAUSE, [](SCmdUIState &s) {
        CScriptRun *run = currentScriptRun();
        s.enable(run && run->runner() && run->runner()->state.load() == SST_RUNNING);
    });
    m.on(ID_SCRIPT_STOP, [] { stopCurrent(); });
    m.onUpdate(ID_SCRIPT_STOP, [](SCmdUIState &s) {
        CScriptRun *run = currentScriptRun();
        const int st = run && run->runner() ? run->runner()->state.load() : 0;
        // States numbered above SST_PAUSED count as well as the running one; a paused run leaves
        // the item disabled.
        s.enable(st == SST_RUNNING || st > SST_PAUSED);
    });
    m.on(ID_SCRIPT_STEP, [] { stepPaused(SR_STEP_OVER); });
    m.on(ID_SCRIPT_STEP_IN, [] { stepPaused(SR_STEP_IN); });
    auto stepUpdate = [](SCmdUIState &s) {
        // Usable with a paused run, or with no run at all and a text view to start from, the two
        // cases that stepPaused turns into a step.
        s.enable(findPausedScript() != nullptr || (!currentScriptRun() && activeTextView() != nullptr));
    };
    m.onUpdate(ID_SCRIPT_STEP, stepUpdate);
    m.onUpdate(ID_SCRIPT_STEP_IN, stepUpdate);
    // Unlike the two steps above, stepping out starts nothing when no run is paused.
    m.on(ID_SCRIPT_STEP_OUT, [] {
        if (CScriptRunner *r = findPausedScript()) {
            clearBreakArrow();
            r->runToLine = 0;
            r->request = SR_RUN_TO_RETURN;
            r->continueRun();
        }
    });
    m.onUpdate(ID_SCRIPT_STEP_OUT, [](SCmdUIState &s) { s.enable(findPausedScript() != nullptr); });
    m.on(ID_SCRIPT_RUN_TO_CURSOR, [] {
        CScriptRunner *r = findPausedScript();
        CZnView *v = activeTextView();
        // The cursor must be in the document the run is shown in, because runToLine is a bare
        // number without a document.
        if (!r || !v || docOfView(v) == nullptr || int(docOfView(v)->id()) != r->positionDocument)
            return;
        clearBreakArrow();
        r->request = SR_RUN;
        r->runToLine = v->viewCore().getCursorPos().line;
        r->continueRun();
    });
    m.onUpdate(ID_SCRIPT_RUN_TO_CURSOR, [](SCmdUIState &s) {
        CScriptRunner *r = findPausedScript();
        CZnDoc *d = docOfView(activeTextView());
        s.enable(r && d && int(d->id()) == r->positionDocument);
    });
    m.onUpdate(ID_SCRIPT_EVALUATE, [](SCmdUIState &st) {
        CZnView *v = activeTextView();
        st.enable(v && v->sendViewMessage(EViewMsg::IsSelected) != 0);
    });
    m.on(ID_SCRIPT_EVALUATE, [] {
        CZnView *v = activeTextView();
        if (!v)
            return;
        QString text;
        v->viewCore().getSelectedText(text);
        if (text.isEmpty())
            return;
        setScriptHostContext(&editorHost(), &scriptOutputQueue, QString());
        QString out;
        const bool commas = settings() ? settings()->bools[GB::scripyAllowCommaDigit] != 0 : true;
        CZnDoc *doc = docOfView(v);
        // The paused run, if there is one, goes along as the runner, together with the ids of the
        // view and its document; the result lands on the clipboard and in the status line.
        evaluateScriptExpression(text.constData(),
                                 text.constData() + text.size(),
                                 findPausedScript(),
                                 out,
                                 true,
                                 commas,
                                 scriptViewId(v),
                                 doc ? int(doc->id()) : 0);
        QApplication::clipboard()->setText(out);
        if (g_host)
            g_host->setStatusText(out);
    });
    m.onRange(ID_SCRIPT_1, ID_SCRIPT_10, [](int id) {
        // The ids are consecutive, so the distance from the first one is the index: ID_SCRIPT_1 +
        // 3 runs the command at scriptFileName1 + 3.
        if (CGlobalSettings *gs = settings())
            runRegisteredScript(activeTextView(), gs->strings[GS::scriptFileName1 + (id - ID_SCRIPT_1)]);
    });
    m.onUpdateRange(ID_SCRIPT_1, ID_SCRIPT_10, [](SCmdUIState &st) {
        CGlobalSettings *gs = settings();
        const int n = st.id - ID_SCRIPT_1;
        updateRegisteredItem(st,
                             n,
                             gs ? gs->strings[GS::scriptTitle1 + n] : QString(),
                             gs ? gs->strings[GS::scriptFileName1 + n] : QString());
    });
    m.onRange(ID_TYPE_SCRIPT_1, ID_TYPE_SCRIPT_1 + 9, [](int id) {
        CZnView *v = activeTextView();
        // The type's commands come from the settings of the active view, so the same item can run
        // another script after a switch of documents.
        if (CTypeSettings *ts = v ? v->getTypeSettings() : nullptr)
            runRegisteredScript(v, ts->strings[TS::scriptFileName1 + (id - ID_TYPE_SCRIPT_1)]);
    });
    m.onUpdateRange(ID_TYPE_SCRIPT_1, ID_TYPE_SCRIPT_1 + 9, [](SCmdUIState &st) {
        CZnView *v = activeTextView();
        CTypeSettings *ts = v ? v->getTypeSettings() : nullptr;
        const int n = st.id - ID_TYPE_SCRIPT_1;
        updateRegisteredItem(st,
                             n,
                             ts ? ts->strings[TS::scriptTitle1 + n] : QString(),
                             ts ? ts->strings[TS::scriptFileName1 + n] : QString());
    });
}

bool evaluateEditorExpression(const QString &expression, bool withView, QString &result)
{
    setScriptHostContext(
        &editorHost(), &scriptOutputQueue, settings() ? settings()->strings[GS::zunoScriptIncludeDir] : QString());
    const bool commas = settings() ? settings()->bools[GB::scripyAllowCommaDigit] != 0 : true;
    // withView decides whether the expression is tied to the active text view; without it both ids
    // are 0.
    CZnView *v = withView ? activeTextView() : nullptr;
    CZnDoc *doc = v ? docOfView(v) : nullptr;
    return evaluateScriptExpression(expression.constData(),
                                    expression.constData() + expression.size(),
                                    findPausedScript(),
                                    result,
                                    withView,
                                    commas,
                                    v ? scriptViewId(v) : 0,
                                    doc ? int(doc->id()) : 0);
}

QString editorScriptVariables()
{
    QString out;
    formatScriptVariables(findPausedScript(), out, nullptr);
    return out;
}
