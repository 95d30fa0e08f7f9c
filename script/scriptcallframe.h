#pragma once
// What a call of a script function changes in its runner, shared by the
// tree walk and the compiled bodies: the function entry (code, locals,
// current function) and the call frame (locals object, native depth, call
// depth with its warning, the caller's this). Both undo their changes
// however the call ends.

#include "script/scriptcode.h"
#include "script/scriptrunner.h"

// A message of the run: a message box, or the console without a host.
inline void scriptHostMessage(const QString &text)
{
    if (IScriptHost *host = scriptHost())
        host->messageBox(text);
    else
        scriptOutput(text + QStringLiteral("\r\n"));
}
inline QString scriptDeepCallMessage()
{
    return QStringLiteral(
        "関数コールのネストが深すぎます。\r\n実行を継続するとスタックオーバーフローが発生する可能性があります。");
}
inline QString scriptTooDeepMessage()
{
    return QStringLiteral("関数コールのネストが深すぎます。");
}

// An integer comparison by the node kind of its operator.
__attribute__((always_inline)) inline bool scriptCompareInts(uint8_t kind, int a, int b)
{
    switch (kind) {
    case 122:
        return a < b;
    case 123:
        return a <= b;
    case 124:
        return a > b;
    default:
        return a >= b;
    }
}

// The run ends: no native call level is left.
__attribute__((noinline, cold)) inline uint8_t scriptCallTooDeep(CScriptRunner *R)
{
    scriptHostMessage(scriptTooDeepMessage());
    R->request.store(SR_STOP, std::memory_order_relaxed);
    return SS_STOP;
}
// The warning past 255 nested calls, with its pause; SS_STOP when stopped there.
__attribute__((noinline, cold)) inline uint8_t scriptCallDepthWarning(CScriptRunner *R)
{
    scriptHostMessage(scriptDeepCallMessage());
    if (R->pauseAtBreak()) {
        R->callDepth.store(qMax(0, R->callDepth.load(std::memory_order_relaxed) - 1), std::memory_order_relaxed);
        return SS_STOP;
    }
    R->callDepth.store(0, std::memory_order_relaxed);
    return 0;
}
// The trace line of a returned value while stepping.
__attribute__((noinline, cold)) inline void scriptTraceReturn(CScriptRunner *R, const CScriptValue &r)
{
    const int req = R->request.load(std::memory_order_relaxed);
    if (req == SR_STEP_OVER || req == SR_STEP_IN
        || (req == SR_RUN_TO_RETURN && R->callDepth.load(std::memory_order_relaxed) == 0)) {
        scriptOutput(QStringLiteral("リターン値：") + r.toString(true) + QStringLiteral("\r\n"));
        postFlushOutput();
    }
}

// After a call's dispatch: the call depth, the trace line of a call node
// with a line and the call's status.
__attribute__((always_inline)) inline uint8_t scriptCallLeave(CScriptRunner *R, uint16_t line, const CScriptValue &r,
                                                              uint8_t st)
{
    const int depth = R->callDepth.load(std::memory_order_relaxed) - 1;
    R->callDepth.store(depth < 0 ? 0 : depth, std::memory_order_relaxed);
    if (__builtin_expect(R->trace, 0) && line)
        scriptTraceReturn(R, r);
    if (st)
        return st;
    return R->request.load(std::memory_order_relaxed) == SR_STOP ? SS_STOP : 0;
}

// What entering a script function changes in the runner, restored when the
// body's evaluation ends however it ends.
struct SFunctionEntry {
    CScriptRunner *R;
    CScriptCode *code;
    CScriptFunction *function;
    CScriptObject *locals;
    CScriptRunner *owner;
    __attribute__((always_inline))
    SFunctionEntry(CScriptRunner *runner, CScriptFunction *called, CScriptObject *localsObject)
        : R(runner), code(&called->code), function(runner->currentFunction), locals(runner->locals),
          owner(called->code.runner())
    {
        code->setRunner(R);
        R->lastPausedLine = 0;
        R->locals = localsObject;
        R->currentFunction = called;
        if (R->lastContainer.tag != ST_NULL)
            R->lastContainer.release();
    }
    __attribute__((always_inline)) ~SFunctionEntry()
    {
        code->setRunner(owner);
        R->currentFunction = function;
        R->locals = locals;
        if (R->lastContainer.tag != ST_NULL)
            R->lastContainer.release();
    }
};

// Everything a call changes in the runner, undone however the call ends:
// the held function, the locals object, the native depth, the call depth
// and the caller's this.
struct SCallFrame {
    CScriptRunner *R;
    CScriptFunction *function;  // counted up for the call (none for built-ins)
    CScriptObject *locals;
    uint8_t stage = 0;  // 1 entered, 2 entered with the caller's this saved
    CScriptValue savedThis;

    __attribute__((always_inline)) SCallFrame(CScriptRunner *runner, CScriptFunction *called)
        : R(runner), function(called), locals(runner->takeLocals())
    {
        if (function)
            ++function->refCount;
    }
    // After the arguments: the native depth, the receiver as this and the
    // call depth with its warning; a status that ends the call, else 0.
    __attribute__((always_inline)) uint8_t enter(CScriptValue *receiver)
    {
        if (!R->enterCall())
            return scriptCallTooDeep(R);
        stage = 1;
        if (R->thisValue.tag != ST_NULL || (receiver && receiver->tag != ST_NULL)) {
            stage = 2;
            savedThis.swap(R->thisValue);
            if (receiver)
                R->thisValue.swap(*receiver);
        }
        const int depth = R->callDepth.load(std::memory_order_relaxed) + 1;
        R->callDepth.store(depth, std::memory_order_relaxed);
        return depth > 255 ? scriptCallDepthWarning(R) : 0;
    }
    // After the dispatch: the call depth, the trace line of a call node with
    // a line and the call's status.
    __attribute__((always_inline)) uint8_t leave(const SScriptNode &nd, const CScriptValue &r, uint8_t st)
    {
        return scriptCallLeave(R, nd.line, r, st);
    }
    __attribute__((always_inline)) ~SCallFrame()
    {
        if (stage) {
            if (stage == 2)
                R->thisValue.swap(savedThis);  // savedThis then releases the callee's this
            else if (R->thisValue.tag != ST_NULL)
                R->thisValue.release();  // the callee made its null this an object
            R->leaveCall();
        }
        R->returnLocals(locals);
        if (function && --function->refCount <= 0)
            delete function;
    }
};

// A script function's call after its arguments: the frame entered, the body
// run with its function entry, the frame left.
__attribute__((always_inline)) inline uint8_t scriptRunCallee(SCallFrame &frame, CScriptValue &r, const SScriptNode &nd,
                                                              CScriptFunction *function)
{
    if (const uint8_t st = frame.enter(nullptr))
        return st;
    uint8_t st;
    {
        SFunctionEntry entry(frame.R, function, frame.locals);
        st = function->code.runBody(r, function->root);
    }
    return frame.leave(nd, r, st == SS_RETURN ? 0 : st);
}
