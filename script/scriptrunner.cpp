/*
 * Keeps the process-wide script context (host, output, input, extensions, built-in tables) and
 * drives a CScriptRunner from creation to its final message. createScriptRunner compiles a
 * program; run executes its top level and then its main function. While it runs, pauseAtBreak and
 * waitConsoleInput block the calling thread until continueRun signals, or for console input until
 * a short timeout. Expressions are evaluated in a temporary runner that borrows the scopes of a
 * paused one, and formatScriptVariables turns those scopes into text.
 */
#include "script/scriptrunner.h"

#include "engine/lockedstring.h"
#include "script/scriptgate.h"
#include "script/scriptlexer.h"

#include <mutex>
#include <pthread.h>

namespace {
constexpr auto relaxed = std::memory_order_relaxed;

struct SHostContext {
    IScriptHost *host = nullptr;
    CLockedString *output = nullptr;
    // Points at the shared queue until setScriptInputBuffer replaces it; setScriptHostContext
    // leaves it alone.
    CLockedString *input = &scriptInputQueue;
    QString includeDir;
};
SHostContext &context()
{
    static SHostContext c;
    return c;
}

// Null when no extension is set, so the calls through it test it first.
IScriptExtensions *g_extensions = nullptr;
ScriptRegistrar g_registerGlobals = nullptr;
ScriptRegistrar g_registerMethods = nullptr;
// Steps and milliseconds an evaluation on the user-interface thread may use.
constexpr qint64 kForegroundSteps = 2000000;
constexpr qint64 kForegroundMs = 2000;
}  // namespace

void setScriptExtensions(IScriptExtensions *extensions)
{
    g_extensions = extensions;
}
IScriptExtensions *scriptExtensions()
{
    return g_extensions;
}

// Stores bare pointers and deletes neither, so host and output must stay valid until they are
// replaced here.
void setScriptHostContext(IScriptHost *host, CLockedString *output, const QString &includeDir)
{
    SHostContext &c = context();
    c.host = host;
    c.output = output;
    c.includeDir = includeDir;
}

IScriptHost *scriptHost()
{
    return context().host;
}
QString scriptIncludeDir()
{
    return context().includeDir;
}

// Text is dropped when no output is set.
void scriptOutput(const QString &text)
{
    if (CLockedString *out = context().output)
        out->appendString(text);
}

void postFlushOutput()
{
    if (IScriptHost *host = context().host)
        host->postFlushOutput();
}

CLockedString *scriptInputBuffer()
{
    return context().input;
}
void setScriptInputBuffer(CLockedString *buffer)
{
    context().input = buffer;
}

QStringList &scriptArgumentList()
{
    static QStringList list;
    return list;
}

void setScriptBuiltinRegistrar(ScriptRegistrar globals, ScriptRegistrar methods)
{
    g_registerGlobals = globals;
    g_registerMethods = methods;
}

CScriptObject &scriptBuiltinSymbols()
{
    static CScriptObject *table = new CScriptObject;  // kept to the end of the process
    return *table;
}

// Each registrar runs at most once per process. A flag is used up only when its registrar is set,
// so a call made too early does not block the later fill, while a registrar replaced after its
// fill is not run.
void registerScriptTables()
{
    static std::once_flag globalsOnce, methodsOnce;
    if (g_registerGlobals)
        std::call_once(globalsOnce, g_registerGlobals);
    if (g_registerMethods)
        std::call_once(methodsOnce, g_registerMethods);
}

// ---------------------------------------------------------------------------

CScriptRunner::CScriptRunner()
{
    topLevel = new CScriptFunction(this, QString());
    // Normally the runner's own globals; evaluateScriptExpression points it at those of a paused
    // runner.
    globalScope = &globalObject;
}

CScriptRunner::~CScriptRunner()
{
    // The runner's own values go first, so that the counts tested below no longer include the
    // references they held.
    thisValue.release();
    lastContainer.release();
    globalObject.clear();
    classTable.clear();
    if (topLevel && --topLevel->refCount <= 0)
        delete topLevel;
    // The list itself holds one reference to each function. With a count of 2 the function is
    // emptied, drops to 1 and lives on with its other holder; with a count of 1 it drops to 0 and
    // is deleted.
    for (CScriptFunction *f : m_functions) {
        if (f->refCount > 1) {
            // A value outlives the runner (a $-variable): its body reads the
            // globals ending here, so it becomes empty, and its calls count it.
            f->root = 0;
            f->runner = nullptr;
            f->code.dropCompiled();
        }
        if (--f->refCount <= 0)
            delete f;
    }
    for (int i = 0; i < m_localsPoolCount; ++i)
        delete m_localsPool[i];
}

// The flag is set under the lock, so a signal sent before the other thread starts to wait is not
// lost. Two signals before one wait count as one.
void CScriptRunner::continueRun()
{
    {
        std::lock_guard<std::mutex> lock(m_eventLock);
        m_signalled = true;
    }
    m_event.notify_all();
}

void CScriptRunner::waitContinue()
{
    std::unique_lock<std::mutex> lock(m_eventLock);
    // The predicate ignores spurious wake-ups, and clearing the flag afterwards makes the next
    // wait need a new signal.
    m_event.wait(lock, [this] { return m_signalled; });
    m_signalled = false;
}

// Returns false on a timeout and true when a signal came, which it then uses up.
bool CScriptRunner::waitContinueFor(int ms)
{
    std::unique_lock<std::mutex> lock(m_eventLock);
    const bool got = m_event.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_signalled; });
    if (got)
        m_signalled = false;
    return got;
}

void CScriptRunner::returnLocalsSlow(CScriptObject *object)
{
    if (!object)
        return;
    // Only an object that nobody else holds, that has no named members and that finds room in the
    // pool may be reused. Otherwise a captured object would change under its holder, or names
    // would leak into a later call.
    if (object->refCount != 1 || m_localsPoolCount >= kLocalsPoolLimit || object->hasNames()) {
        releaseScriptObject(object);
        return;
    }
    object->elements.clear(false);
    m_localsPool[m_localsPoolCount++] = object;
}

CScriptValue *CScriptRunner::growTemps(int count)
{
    // One block for the whole run, since the frames below point into it;
    // beyond it bodies are walked.
    if (m_temps)
        return nullptr;
    // 16384 values, allocated on first need.
    constexpr int kCapacity = 1 << 14;
    m_temps.reset(new CScriptValue[size_t(kCapacity)]);
    m_tempsTop = m_temps.get();
    m_tempsEnd = m_tempsTop + kCapacity;
    return takeTemps(count);
}

// Must run on the thread that will evaluate, since it asks for the stack of the calling thread. If
// the query fails, m_stackLimit keeps its earlier value.
void CScriptRunner::markStackBase()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return;
    void *address = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &address, &size) == 0 && address && size) {
        // Leave room for what runs on top of the deepest evaluation
        // (built-ins, message boxes, the host's requests).
        const size_t margin = std::min<size_t>(size / 2, std::max<size_t>(size / 8, 512 * 1024));
        // The address is the low end of the stack, which grows down towards it. An 8 MiB stack
        // keeps a margin of 1 MiB (an eighth); a 512 KiB stack keeps 256 KiB, because half the
        // size caps the 512 KiB minimum.
        m_stackLimit = static_cast<const char *>(address) + margin;
    }
    pthread_attr_destroy(&attr);
}

bool CScriptRunner::stackExhausted()
{
    // The stop request doubles as a marker: frames that reach the limit again while it stands do
    // not repeat the message.
    if (request.load(relaxed) != SR_STOP) {
        request.store(SR_STOP, relaxed);
        if (IScriptHost *host = scriptHost())
            host->messageBox(QStringLiteral("関数コールのネストが深すぎます。"));
        else
            scriptOutput(QStringLiteral("関数コールのネストが深すぎます。\r\n"));
    }
    return false;
}

// Blocks until input arrives, and returns false on a stop, a dead host or a missing queue. A
// foreground evaluation also gets false at once, because it must not block the user-interface
// thread.
bool CScriptRunner::waitConsoleInput(int waitState, QString &out)
{
    out.clear();
    CLockedString *input = scriptInputBuffer();
    if (foreground || !input)
        return false;
    for (;;) {
        if (request.load() == SR_STOP)
            return false;
        // A line wait takes a complete line; any other wait state takes one character.
        if (waitState == SST_WAIT_LINE) {
            if (input->takeLine(out))
                return true;
        } else {
            QChar c;
            if (input->popFront(c)) {
                out = c;
                return true;
            }
        }
        if (IScriptHost *host = scriptHost(); host && !host->alive())
            return false;
        state.store(waitState);
        if (IScriptHost *host = scriptHost())
            host->scriptStateChanged(this);
        // The timeout makes the loop look again at the queue, the stop request and the host five
        // times a second, even if nobody calls continueRun.
        waitContinueFor(200);
        state.store(SST_RUNNING);
    }
}

// Holds the script's thread at a break until continueRun. Returns SS_STOP when a stop was
// requested meanwhile, otherwise 0 to go on.
uint8_t CScriptRunner::pauseAtBreak()
{
    IScriptHost *host = scriptHost();
    state.store(SST_PAUSED);
    if (host) {
        host->flushOutput();
        positionDocument = host->showScriptPosition(this);
        host->statusText(QStringLiteral("スクリプトの実行を一旦停止しました。"));
        host->printWatches(this);
    }
    if (g_extensions)
        g_extensions->onStop(this);
    waitContinue();
    state.store(SST_RUNNING);
    if (host)
        host->statusText(QString());
    // Tested before onContinued, so a stopped script reports no continuation to the extension; run
    // calls onEnd for SS_STOP instead.
    if (request.load() == SR_STOP)
        return SS_STOP;
    // Depth is counted afresh from 1 for this request, whatever it was at the pause.
    if (request.load() == SR_RUN_TO_RETURN)
        callDepth.store(1);
    positionDocument = 0;
    if (g_extensions)
        g_extensions->onContinued(this);
    return 0;
}

// Runs on the caller's thread and returns only when the script has ended. A program with compile
// errors is left untouched: no state change and no message.
void CScriptRunner::run(bool stepFirst)
{
    if (errorCount != 0)
        return;
    IScriptHost *host = scriptHost();
    markStackBase();
    m_realDepth = 0;
    resultMessage.clear();
    // Input left from before must not answer this run's first read.
    if (CLockedString *input = scriptInputBuffer())
        input->clear();
    state.store(SST_RUNNING);
    if (host) {
        host->scriptStateChanged(this);
        if (view)
            host->activateView(view);
    }
    if (g_extensions)
        g_extensions->onInit(this);
    request.store(stepFirst ? SR_STEP_OVER : SR_RUN);
    topLevel->sourceName = scriptFileName;
    uint8_t st = 0;
    try {
        {
            CScriptValue result;
            CScriptObject *topLocals = takeLocals();
            // The destructor hands the locals back to the pool even when bad_alloc passes through
            // invoke.
            struct Lease {
                CScriptRunner *R;
                CScriptObject *o;
                ~Lease() { R->returnLocals(o); }
            } lease{this, topLocals};
            st = topLevel->invoke(this, result, topLocals);
        }
        // The top level must end with status 0 first, since it may assign main. A script without a
        // function of that name is finished here.
        if (st == 0) {
            const CScriptValue *mainValue = globalObject.memberPtr(QStringLiteral("main"));
            if (mainValue && mainValue->tag == ST_FUNCTION) {
                // Copied out because mainValue points into globalObject, whose members the running
                // script can change.
                CScriptValue function(*mainValue);
                CScriptValue result;
                CScriptObject *mainLocals = takeLocals();
                struct Lease {
                    CScriptRunner *R;
                    CScriptObject *o;
                    ~Lease() { R->returnLocals(o); }
                } lease{this, mainLocals};
                // Drops what the top level left as this, so main starts without it.
                thisValue.release();
                st = function.f->invoke(this, result, mainLocals);
            }
        }
    } catch (const std::bad_alloc &) {
        st = SS_NOMEMORY;
    }
    m_lastStatus = st;
    QString message;
    switch (st) {
    case SS_BREAK:
        message = QStringLiteral("不正な break 文を実行しました。");
        break;
    case SS_NOMEMORY:
        message = QStringLiteral("メモリ不足例外が発生しました。");
        break;
    case SS_POSITION:
        message =
            QStringLiteral("スクリプトの実行を一旦停止しました。\n%1(%2)").arg(scriptFileName).arg(currentLine.load());
        break;
    case SS_STOP:
        if (g_extensions)
            g_extensions->onEnd(this);
        message = QStringLiteral("スクリプトの実行を強制終了しました。");
        break;
    default:
        if (g_extensions)
            g_extensions->onEnd(this);
        // A message set during the run takes the place of the normal ending. The normal one also
        // goes to the output when the run began by stepping.
        if (!resultMessage.isEmpty()) {
            message = resultMessage;
        } else {
            message = QStringLiteral("正常に終了しました。");
            if (stepFirst)
                scriptOutput(message + u'\n');
        }
        break;
    }
    m_finalMessage = message;
    if (host) {
        host->postFlushOutput();
        if (!message.isEmpty())
            host->statusText(message);
    }
    // Set last, after the status and final message are stored and the host has been told.
    state.store(SST_IDLE);
}

// ---------------------------------------------------------------------------

namespace {
// Reads view and document, so both must be set before the call. It comes before compiling or
// parsing, so these names already exist as globals then.
void predefine(CScriptRunner *runner)
{
    CScriptValue v;
    v.setId(ST_VIEW, runner->view);
    runner->globalObject.setMember(QStringLiteral("thisView"), v);
    v.setId(ST_DOCUMENT, runner->document);
    runner->globalObject.setMember(QStringLiteral("thisDocument"), v);
    v.setTagged(ST_MATH, nullptr);
    runner->globalObject.setMember(QStringLiteral("Math"), v);
}
}  // namespace

// Returns a new runner even when compiling failed, and the caller must delete it. Errors show in
// errorCount, which makes run return at once.
CScriptRunner *createScriptRunner(const QString *text, const QString &fileName, int unitCount, int view, int document,
                                  int rangeFrom, int rangeTo, bool allowDigitCommas)
{
    auto *runner = new CScriptRunner;
    runner->scriptFileName = fileName;
    runner->view = view;
    runner->document = document;
    runner->documentPath = text ? fileName : QString();
    predefine(runner);
    runner->rangeFrom = rangeFrom;
    runner->rangeTo = rangeTo;
    CScriptLexer lexer(text, unitCount, fileName, allowDigitCommas);
    try {
        runner->compileProgram(&lexer);
    } catch (const std::bad_alloc &) {
        // The lexer is a local of this function, so its address must not stay in the runner after
        // an exception.
        runner->lexer = nullptr;
        runner->reportError(QStringLiteral("メモリ不足例外が発生しました。"));
    }
    return runner;
}

// Parses and evaluates one expression for a paused runner, or on its own when paused is null.
// Returns true with the text of the value; on every failure it returns false and out keeps the
// placeholder.
bool evaluateScriptExpression(const QChar *first, const QChar *last, CScriptRunner *paused, QString &out, bool quote,
                              bool allowDigitCommas, int view, int document)
{
    // The backslashes keep a compiler from reading two question marks and a parenthesis as a
    // trigraph.
    out = QStringLiteral("(?\?\?)");
    if (!first || first >= last)
        return false;
    CScriptRunner temp;
    temp.view = view;
    temp.document = document;
    predefine(&temp);
    registerScriptTables();
    // Names resolve against the paused runner's globals and the locals of its current function.
    // Without one, only the temporary runner's predefined globals are there.
    temp.globalScope = paused ? paused->globalScope : &temp.globalObject;
    temp.localScope = (paused && paused->currentFunction) ? &paused->currentFunction->locals : nullptr;
    // The parser must write its nodes into the code that evaluate reads below, where n is the
    // index of the root node.
    temp.currentCode = &temp.topLevel->code;
    CScriptLexer lexer;
    lexer.initFromText(first, last, allowDigitCommas);
    temp.lexer = &lexer;
    uint16_t n = kErrorNode;
    try {
        n = temp.parseAssignment();
    } catch (const std::bad_alloc &) {
        n = kErrorNode;
    }
    // The lexer is declared after temp and so is destroyed before it.
    temp.lexer = nullptr;
    if (n == kErrorNode || temp.errorCount)
        return false;
    // The paused frame's locals are shared, not copied, so the expression sees their current
    // values. An empty object stands in when there is no frame.
    temp.locals = paused ? paused->locals : nullptr;
    CScriptObject *ownLocals = nullptr;
    if (!temp.locals)
        temp.locals = ownLocals = new CScriptObject;
    if (paused)
        temp.thisValue = paused->thisValue;
    temp.markStackBase();
    // Makes waitConsoleInput fail instead of blocking; the budget limits the evaluation to 2000000
    // steps or 2000 ms.
    temp.foreground = true;
    temp.setBudget(kForegroundSteps, kForegroundMs);
    CScriptValue value;
    uint8_t st;
    // Whatever the expression reaches on this thread is refused its effects.
    CEffectJudgeScope judged(std::make_shared<CScriptEffectJudge>(&temp));
    if (g_extensions)
        g_extensions->onInit(&temp);
    try {
        st = temp.topLevel->code.evaluate(value, n);
    } catch (const std::bad_alloc &) {
        st = SS_NOMEMORY;
    }
    if (g_extensions)
        g_extensions->onEnd(&temp);
    temp.locals = nullptr;
    temp.thisValue.release();
    if (ownLocals)
        releaseScriptObject(ownLocals);
    if (st != 0)
        return false;
    out = value.toString(quote);
    return true;
}

// With a name, writes the value of that one variable; without, lists the local, script and global
// scopes. The runner may be null, which leaves only the $-variables.
void formatScriptVariables(CScriptRunner *runner, QString &out, const QString *name)
{
    CScriptObject &dollars = scriptDollarTable();
    if (name) {
        out.clear();
        if (name->startsWith(u'$')) {
            const QString rest = name->mid(1);
            // Asking for a $-variable that does not exist creates it with the value 0. The table
            // stores names without the sign, so $total is kept as total.
            if (dollars.indexOf(rest) < 0)
                dollars.setMember(rest, CScriptValue(0));
            out = dollars.memberPtr(rest)->toString(true);
            return;
        }
        if (!runner) {
            out = QStringLiteral("宣言されていません");
            return;
        }
        if (runner->currentFunction && runner->locals) {
            // The function maps a name to a slot and the runner's locals hold the value in that
            // slot. Locals are searched before globals, so a local hides a global of the same
            // name. An empty slot shows as 0.
            const int index = runner->currentFunction->locals.indexOf(*name);
            if (index >= 0) {
                const CScriptValue *v = runner->locals->elements.at(index);
                out = v ? v->toString(true) : CScriptValue(0).toString(true);
                return;
            }
        }
        if (runner->globalScope) {
            if (const CScriptValue *v = runner->globalScope->memberPtr(*name)) {
                out = v->toString(true);
                return;
            }
        }
        out = QStringLiteral("宣言されていません");
        return;
    }
    out.clear();
    if (runner) {
        if (runner->currentFunction && runner->locals) {
            out += QStringLiteral("local scope:\r\n");
            for (const auto &entry : runner->currentFunction->locals.namesInOrder()) {
                // Unlike the lookup by name, the listing leaves out slots that hold no value yet.
                const CScriptValue *v = runner->locals->elements.at(entry.first);
                if (!v)
                    continue;
                out += QStringLiteral("  ") + entry.second + QStringLiteral(" = ") + v->toString(true)
                       + QStringLiteral("\r\n");
            }
            out += QStringLiteral("\r\n");
        }
        if (runner->globalScope) {
            QString lines;
            // Collected apart first, so the heading appears only when there is at least one member
            // to show.
            if (runner->globalScope->dumpSimpleMembers(lines, false) > 0)
                out += QStringLiteral("script scope:\r\n") + lines + QStringLiteral("\r\n");
        }
    }
    out += QStringLiteral("global scope:\r\n");
    dollars.dumpSimpleMembers(out, true);
    out += QStringLiteral("\r\n");
}
