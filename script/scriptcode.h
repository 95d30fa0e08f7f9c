#pragma once
// Compiled script code: node stores of 16-byte nodes addressed by 16-bit
// indices, script functions and classes, and the tree-walking evaluator.
//
// Contract:
// - Slot 0 of a store is never used: index 0 means "no node"; 0xFFFF is the
//   parser's error result. A store holds at most kMaxScriptNodes nodes; the
//   parser reports a compile error instead of wrapping an index.
// - Strings (literals, member and class names, patterns) live in the store
//   as NUL-terminated units in consecutive slots.
// - evaluate() returns a status: 0 normal, 201 break, 202 continue, 209
//   return, 253 out of memory, 254 stopped at a position by an extension,
//   255 forced stop. It runs on one thread at a time and reads the runner's
//   request word at every node.
// - A function body is compiled on its first call (runBody) into operations
//   that are the walk's fast paths: they read the request word and the
//   run-to line where the walk's next node entry would, hand the node to the
//   walk whenever either is set, and give the walk's values and statuses.
//   The compiled form reads callees from their variables at every call, so
//   a redefinition needs nothing; a function emptied past its script drops
//   it (dropCompiled).

#include "script/scriptvalue.h"

#include <QString>
#include <cstdint>
#include <vector>

class CScriptRunner;
class CScriptCode;

constexpr int kMaxScriptNodes = 65534;
constexpr uint16_t kNoNode = 0;
constexpr uint16_t kErrorNode = 0xFFFF;

enum EScriptStatus : uint8_t {
    SS_NORMAL = 0,
    SS_BREAK = 201,
    SS_CONTINUE = 202,
    SS_RETURN = 209,
    SS_NOMEMORY = 253,
    SS_POSITION = 254,
    SS_STOP = 255,
};

struct SScriptNode {
    uint8_t kind;
    uint8_t spare;
    uint16_t line;
    union {
        struct {
            uint16_t c1;
            uint16_t c2;
        };
        int32_t imm;
    };
    union {
        uint16_t c3;
        double real;
        void *ptr;
    };
};
static_assert(sizeof(SScriptNode) == 16, "script nodes are 16 bytes");

// One operation of a compiled function body (scriptfastcode.cpp). Registers:
// 0 is the body's result value, 1 … n the call's temporaries.
struct SFastOp {
    uint8_t op;
    uint8_t ctx;                      // how the status of the operation's own work is settled
    uint8_t kind;                     // node kind of an operator; nesting slot of a call
    uint8_t guardCtx;                 // the same for the guard's node
    uint8_t entry;                    // the operation, or its guard first (scriptfastcode.cpp)
    uint8_t amode, bmode;             // operand modes
    uint8_t checkedEntry;             // the entry with the guard's checks (the way from a walked guard)
    uint16_t guardNode;               // the outermost node entered here
    uint16_t guardDst;                // register of the guard's node
    uint16_t guardSkip;               // operation after the guard's node
    uint16_t line;                    // the current line after the entries
    uint16_t node;                    // the operation's own node (calls, walked nodes)
    uint16_t dst;                     // the operation's register; a compare jump's inversion
    uint16_t target;                  // jump target; after a call; the line of a call of leaves
    int32_t a, b;                     // operands: register, local slot, literal; argument count
    int32_t c;                        // element of a direct callee's variable; a compare jump's "less than" literal
    void *ptr;                        // scope of a global; of a direct callee's variable (null: the locals)
    mutable CScriptFunction *callee;  // a direct call's last callee, checked at every call
};

class CScriptCode {
public:
    explicit CScriptCode(CScriptRunner *runner, int capacityBytes = 256);
    ~CScriptCode();
    CScriptCode(const CScriptCode &) = delete;
    CScriptCode &operator=(const CScriptCode &) = delete;

    CScriptRunner *runner() const { return m_runner; }
    // The runner that evaluates this store (a function of a paused run may
    // be called by an expression's runner); invoke sets it for the call.
    void setRunner(CScriptRunner *runner) { m_runner = runner; }
    int usedBytes() const { return int(m_used * sizeof(SScriptNode)); }
    int capacityBytes() const { return int(m_slots.capacity() * sizeof(SScriptNode)); }
    int nodeCount() const { return int(m_used) - 1; }

    // A new node, or kErrorNode when the store is full.
    uint16_t newNode(uint8_t kind, uint16_t line = 0);
    // A string in consecutive slots; kErrorNode when the store is full.
    uint16_t newString(const QString &text);
    SScriptNode &node(uint16_t n) { return m_slots[n]; }
    const SScriptNode &node(uint16_t n) const { return m_slots[n]; }
    QString stringAt(uint16_t n) const;
    const char16_t *stringUnits(uint16_t n) const { return reinterpret_cast<const char16_t *>(&m_slots[n]); }

    uint8_t evaluate(CScriptValue &r, uint16_t n);
    // A function body from root on the script thread: compiled on its first
    // run and run compiled from then on; walked during a budgeted evaluation
    // or when it does not compile. The outcome is the walk's in every case.
    uint8_t runBody(CScriptValue &r, uint16_t root);
    // Forgets the compiled body (its function became empty).
    void dropCompiled();
    CScriptValue *resolveTarget(uint16_t n);
    bool evaluateArguments(CScriptObject *locals, int &counter, uint16_t n, std::vector<uint16_t> *targets = nullptr);

private:
    friend class CFastCompiler;
    friend struct SFastRun;
    bool compileBody(uint16_t root);
    uint8_t runCompiled(CScriptValue &r);
    // The same on the runner that runs it (its runner) with the call's
    // locals (R->locals, not null): a lean body (m_fastLean) by the lean
    // loop, any other by the whole one (runWhole).
    uint8_t runCompiled(CScriptValue &r, CScriptRunner *R, CScriptObject *L);
    uint8_t runWhole(CScriptValue &r, CScriptRunner *R, CScriptObject *L);
    uint8_t runOperations(CScriptValue &r, CScriptRunner *R, CScriptObject *L, CScriptValue *T, const SFastOp *op,
                          uint8_t entry);
    uint8_t callSaving(CScriptValue &r, const SScriptNode &nd, CScriptFunction *function, CScriptValue *args,
                       int count);
    uint8_t evaluateKind(CScriptValue &r, const SScriptNode &node, uint16_t n);
    uint8_t call(CScriptValue &r, const SScriptNode &node);
    uint8_t evaluateCall(CScriptValue &r, const SScriptNode &node);
    uint8_t callFunction(CScriptValue &r, const SScriptNode &node, CScriptFunction *function);
    uint8_t evaluateNew(CScriptValue &r, const SScriptNode &node);
    uint8_t evaluateLoop(CScriptValue &r, const SScriptNode &node);
    uint8_t evaluateMatch(CScriptValue &r, const SScriptNode &node);
    uint8_t evaluateCompare(CScriptValue &r, const SScriptNode &node);
    uint8_t evaluateIncrement(CScriptValue &r, const SScriptNode &node);
    uint8_t evaluateAssign(CScriptValue &r, const SScriptNode &node);
    uint8_t evaluateLiteral(CScriptValue &r, const SScriptNode &node);
    uint8_t checkLine(const SScriptNode &node);
    uint8_t enterNode(const SScriptNode &node);
    uint8_t enterRequestedNode(const SScriptNode &node);
    const CScriptValue *variable(const SScriptNode &node) const;
    uint8_t operand(CScriptValue &v, uint16_t n);
    bool leafInt(uint16_t n, int &out) const;
    // The two operands c1 and c2 of a node, in order; the first status that
    // ends the walk stops it.
    uint8_t operandPair(CScriptValue &l, CScriptValue &v, const SScriptNode &nd);
    uint8_t evaluatePair(CScriptValue &l, CScriptValue &v, const SScriptNode &nd);
    uint8_t wrappedValue(CScriptValue &v, uint16_t n);
    uint8_t condition(uint16_t n, bool &truth);
    uint8_t decideIf(const SScriptNode &node, uint16_t &chosen);
    uint8_t returnValue(CScriptValue &r, const SScriptNode &node);
    uint8_t additive(CScriptValue &r, const SScriptNode &node);
    bool argumentLine(const SScriptNode &node);
    bool arguments(CScriptObject *locals, int &counter, uint16_t n, std::vector<uint16_t> *targets);
    static void compareValues(CScriptValue &r, uint8_t kind, const CScriptValue &l, const CScriptValue &v);
    const QString &cachedString(uint16_t n);

    CScriptRunner *m_runner;
    std::vector<SScriptNode> m_slots;
    uint32_t m_used = 1;
    std::vector<std::pair<uint16_t, QString>> m_stringCache;
    CScriptValue m_spare;
    std::vector<SFastOp> m_fast;
    uint8_t m_fastState = 0;  // 0 not compiled yet, 1 compiled, 2 walked
    uint8_t m_fastTemps = 0;
    bool m_fastLean = false;  // every operation is one of the lean loop's
    uint16_t m_fastRoot = 0;
};

class CScriptFunction : public CScriptCounted {
public:
    CScriptFunction(CScriptRunner *runner, const QString &sourceName);
    ~CScriptFunction() override;

    CScriptRunner *runner;
    uint16_t root = 0;
    CScriptObject locals;  // names only: parameters first, then var names
    QString sourceName;
    CScriptCode code;

    uint8_t invoke(CScriptRunner *runner, CScriptValue &result, CScriptObject *localsObject);
};

class CScriptClass : public CScriptCounted {
public:
    CScriptClass(CScriptRunner *runner, const QString &name) : runner(runner), name(name) {}
    CScriptRunner *runner;
    QString name;
    QString baseName;
    CScriptObject members;
};

// Sets $&, $`, $', $1 … $9 after a successful search of subject.
void setMatchVariables(CSearchPattern &pattern, const QString &subject);
// The process-wide table of $-variables.
CScriptObject &scriptDollarTable();
