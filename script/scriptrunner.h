#pragma once
// CScriptRunner: one compiled script and its run.
//
// Contract:
// - createScriptRunner compiles (errors go to the console output as
//   "%s(%d): %s" with the source line and a caret line); a runner with
//   errors never runs.
// - run() executes on the calling thread (the script thread). The user-
//   interface thread steers it only through request, runToLine, callDepth
//   (atomic words, read relaxed at every node) and continueRun().
// - Everything that touches the editor goes through IScriptHost.
// - Native nesting is capped: a call nests at most kMaxRealCallDepth deep
//   and never closer than a safety margin to the end of the thread's stack;
//   beyond either the run ends with status 255 (the depth warning at 255
//   with its pause stays).
// - Evaluations on the user-interface thread (evaluateScriptExpression)
//   run under a step and time budget and fail when it is spent.

#include "script/scriptcode.h"
#include "script/scriptgate.h"
#include "script/scripthost.h"
#include "script/scriptvalue.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class CScriptLexer;
class CLockedString;

enum EScriptRequest { SR_RUN = 0, SR_STEP_OVER = 1, SR_STEP_IN = 2, SR_RUN_TO_RETURN = 3, SR_BREAK = 4, SR_STOP = 5 };
enum EScriptState {
    SST_IDLE = 0,
    SST_RUNNING = 1,
    SST_PAUSED = 2,
    SST_WAIT_LINE = 3,
    SST_WAIT_CHAR = 4,
    SST_WAIT_KEY = 5,
};

constexpr int kMaxRealCallDepth = 20000;
constexpr int kMaxParseDepth = 256;

class CScriptRunner {
public:
    CScriptRunner();
    ~CScriptRunner();
    CScriptRunner(const CScriptRunner &) = delete;
    CScriptRunner &operator=(const CScriptRunner &) = delete;

    // ---- words steered by the user-interface thread ----
    std::atomic<int> request{0};
    std::atomic<int> state{0};
    std::atomic<int> runToLine{0};
    std::atomic<int> callDepth{0};
    std::atomic<int> currentLine{0};
    bool trace = false;
    int lastPausedLine = 0;
    int rangeFrom = 0;
    int rangeTo = 0;
    int errorCount = 0;

    // The continue event (auto-reset).
    void continueRun();
    void waitContinue();
    // Waits at most ms milliseconds; true when signalled.
    bool waitContinueFor(int ms);

    // ---- the run ----
    void run(bool stepFirst);
    uint8_t pauseAtBreak();
    uint8_t lastStatus() const { return m_lastStatus; }
    QString finalMessage() const { return m_finalMessage; }

    // Answers of the capability gate for this run (-1: not asked yet).
    std::shared_ptr<SScriptCapabilityAnswers> capabilityAnswers = std::make_shared<SScriptCapabilityAnswers>();
    // An evaluation on the user-interface thread (never asks, never waits).
    bool foreground = false;
    // Whether function bodies are compiled on their first call (false: all
    // are walked, which the compiled form must agree with).
    bool compileBodies = true;
    // Console input of a waiting built-in: waits for a line, a character or
    // a key (states 3-5); false when the run was stopped or cannot wait.
    bool waitConsoleInput(int waitState, QString &out);

    // ---- identity ----
    int view = 0;      // view id
    int document = 0;  // document id
    int positionDocument = 0;
    QString documentPath;
    QString scriptFileName;
    QString resultMessage;
    // The source file of the function being executed (the top level's is the
    // script file name).
    const QString &currentFileName() const { return currentFunction ? currentFunction->sourceName : scriptFileName; }

    // ---- compile-time and run-time scopes ----
    CScriptCode *currentCode = nullptr;
    CScriptObject *localScope = nullptr;   // compiling: the function's name table
    CScriptObject *locals = nullptr;       // running: the current call's locals
    CScriptObject *globalScope = nullptr;  // own global object or a paused run's
    CScriptFunction *topLevel = nullptr;
    // Every function this runner compiled keeps one count from it until the
    // runner ends, so a call of one of them needs no count of its own.
    void keepFunction(CScriptFunction *function)
    {
        m_functions.push_back(function);
        ++function->refCount;
    }
    CScriptFunction *currentFunction = nullptr;
    CScriptObject globalObject;
    CScriptObject classTable;
    std::vector<QStringList> memberNameLists;
    CScriptValue thisValue;
    CScriptValue lastContainer;
    QString lastMemberName;

    // ---- compiler (scriptparser.cpp) ----
    void compileProgram(CScriptLexer *lexer);
    uint16_t parseStatement();
    uint16_t parseExpression();
    uint16_t parseExpressionList(QStringList *names);
    uint16_t parseAssignment();
    uint16_t parseConditional();
    bool expect(int token, const char *text);
    void reportError(const QString &message);
    CScriptLexer *lexer = nullptr;

    // ---- call support (scriptevaluate.cpp) ----
    CScriptObject *takeLocals()
    {
        if (m_localsPoolCount > 0)
            return m_localsPool[--m_localsPoolCount];
        return new CScriptObject;
    }
    __attribute__((always_inline)) void returnLocals(CScriptObject *object)
    {
        // One branch for the usual case: held by the call alone, room in the
        // pool, no names, a small capacity.
        if (object
            && ((uint32_t(object->refCount) ^ 1u) | uint32_t(m_localsPoolCount >= kLocalsPoolLimit)
                | uint32_t(object->hasNames()) | uint32_t(object->elements.capacity() > 64))
                   == 0) {
            object->elements.clearKeepingCapacity();
            m_localsPool[m_localsPoolCount++] = object;
            return;
        }
        returnLocalsSlow(object);
    }
    void returnLocalsSlow(CScriptObject *object);
    // Whether another native call level fits; false ends the run.
    bool enterCall()
    {
        if (m_realDepth >= kMaxRealCallDepth)
            return false;
        ++m_realDepth;
        return true;
    }
    void leaveCall() { --m_realDepth; }
    // Budget of an evaluation on the user-interface thread: checked at loop
    // turns and calls. False when spent (the evaluation then stops).
    bool spendBudget()
    {
        if (m_budget < 0)
            return true;
        if (--m_budget == 0 || ((m_budget & 0x3FF) == 0 && m_budgetTimer.elapsed() > m_budgetMs)) {
            m_budget = 0;
            return false;
        }
        return true;
    }
    void setBudget(qint64 steps, qint64 ms)
    {
        m_budget = steps;
        m_budgetMs = ms;
        m_budgetTimer.start();
    }
    bool budgetSpent() const { return m_budget == 0; }
    bool budgeted() const { return m_budget >= 0; }
    // Temporaries of compiled bodies: a stack of values kept null while
    // unused; null when the next count would not fit.
    __attribute__((always_inline)) CScriptValue *takeTemps(int count)
    {
        CScriptValue *const t = m_tempsTop;
        const uintptr_t end = uintptr_t(t) + uintptr_t(count) * sizeof(CScriptValue);
        if (__builtin_expect(end > uintptr_t(m_tempsEnd), 0))
            return growTemps(count);
        m_tempsTop = reinterpret_cast<CScriptValue *>(end);
        return t;
    }
    // The same while they fit in the stack as it is: false leaves t unset.
    __attribute__((always_inline)) bool takeTempsInPlace(int count, CScriptValue *&t)
    {
        CScriptValue *const top = m_tempsTop;
        const uintptr_t end = uintptr_t(top) + uintptr_t(count) * sizeof(CScriptValue);
        if (__builtin_expect(end > uintptr_t(m_tempsEnd), 0))
            return false;
        m_tempsTop = reinterpret_cast<CScriptValue *>(end);
        t = top;
        return true;
    }
    // Gives back the temporaries t taken last.
    void dropTemps(CScriptValue *t) { m_tempsTop = t; }
    void markStackBase();
    // Whether the native stack still has room at frame (false also stops
    // the run with the depth message, once).
    bool stackFits(const void *frame)
    {
        if (static_cast<const char *>(frame) >= m_stackLimit)
            return true;
        return stackExhausted();
    }

private:
    uint8_t m_lastStatus = 0;
    QString m_finalMessage;
    std::mutex m_eventLock;
    std::condition_variable m_event;
    bool m_signalled = false;
    static constexpr int kLocalsPoolLimit = 256;
    CScriptObject *m_localsPool[kLocalsPoolLimit];
    int m_localsPoolCount = 0;
    std::vector<CScriptFunction *> m_functions;
    int m_realDepth = 0;
    std::unique_ptr<CScriptValue[]> m_temps;
    CScriptValue *m_tempsTop = nullptr;
    CScriptValue *m_tempsEnd = nullptr;
    CScriptValue *growTemps(int count);
    const char *m_stackLimit = nullptr;
    qint64 m_budget = -1;
    qint64 m_budgetMs = 0;
    QElapsedTimer m_budgetTimer;
    int m_parseDepth = 0;
    bool stackExhausted();
    friend class CParseDepthGuard;

    // parser helpers
    uint16_t parseBlock();
    // The keyword, then "(" expression ")": the expression node.
    uint16_t parseKeywordCondition();
    uint16_t parseIf();
    uint16_t parseWhile();
    uint16_t parseFor();
    uint16_t parseReturn();
    uint16_t parseStop();
    uint16_t parseVar(bool topLevelStatement);
    bool parseFunction(CScriptObject *memberTable);
    bool parseClass();
    uint16_t parseBinary(int level);
    uint16_t parseUnary();
    uint16_t parsePostfix();
    uint16_t parsePrimary();
    uint16_t parseName(const QString &name);
    uint16_t chainStatements(uint16_t first, uint16_t endToken, bool stopAtEnd);
    uint16_t node(uint8_t kind, uint16_t line, uint16_t c1 = 0, uint16_t c2 = 0, uint16_t c3 = 0);
    uint16_t wrap(uint16_t expr, uint16_t line);
    bool enterParse();
    void leaveParse() { --m_parseDepth; }
    bool m_storeFullReported = false;
    bool m_depthReported = false;
};

// ---- process-wide host context ----
void setScriptHostContext(IScriptHost *host, CLockedString *output, const QString &includeDir);
IScriptHost *scriptHost();
QString scriptIncludeDir();
void scriptOutput(const QString &text);
void postFlushOutput();
// Console input buffer of a waiting script (the view fills it).
CLockedString *scriptInputBuffer();
void setScriptInputBuffer(CLockedString *buffer);
// Script argument list (__argv), filled by the script commands.
QStringList &scriptArgumentList();

// Fills the built-in tables before compiling (installed by the registry).
using ScriptRegistrar = void (*)();
void setScriptBuiltinRegistrar(ScriptRegistrar globals, ScriptRegistrar methods);
CScriptObject &scriptBuiltinSymbols();
void registerScriptTables();

// Compiles a script file (text == nullptr) or a document's text.
CScriptRunner *createScriptRunner(const QString *text, const QString &fileName, int unitCount, int view, int document,
                                  int rangeFrom, int rangeTo, bool allowDigitCommas);
bool evaluateScriptExpression(const QChar *first, const QChar *last, CScriptRunner *paused, QString &out, bool quote,
                              bool allowDigitCommas, int view, int document);
void formatScriptVariables(CScriptRunner *runner, QString &out, const QString *name);
