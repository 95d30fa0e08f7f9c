// Compiled function bodies: a function's node tree flattened once into a
// list of operations with their operands resolved (local slots, literals,
// temporaries) and run by one loop per call.
//
// The compiled form is the walk's fast paths and nothing else. An operation
// first makes the checks of the nodes it enters (the outermost of them is
// its guard). While nothing is requested those checks come down to the
// current line; when anything is (a break, a step, a run to a line) the
// guard's whole node goes to the walk, which makes every check itself, and
// the run goes on after it. Node kinds without an operation of their own
// (loops, assignments, members …) are walked as well, so every body
// compiles and the statuses, values and checks are the walk's.

#include "script/scriptcallframe.h"
#include "script/scriptcode.h"
#include "script/scriptrunner.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr int kFastMaxTemps = 16;
constexpr int kFastMaxNesting = 8;  // calls in the arguments of calls
constexpr size_t kFastMaxOps = 60000;

enum EFastOp : uint8_t {
    FO_NOP,         // the guard only
    FO_LITERAL,     // dst = a
    FO_LOCAL,       // dst = local slot a (0 when missing)
    FO_GLOBAL,      // dst = element a of scope ptr (0 when missing)
    FO_ARITH,       // dst = a + b or a - b (kind 115, 113), operands by mode
    FO_ARITHLK,     // the same of local slot a and literal b
    FO_ARITHRR,     // the same of registers a and b
    FO_COMPARE,     // dst = a < b … (kind 122 … 125), operands by mode
    FO_JUMPCMP,     // to target unless a < b …, operands by mode
    FO_JUMPCMPLK,   // the same of local slot a and literal b
    FO_JUMPFALSE,   // to target unless register a is true (released)
    FO_JUMP,        // to target
    FO_RETURN,      // status 209
    FO_RETURNZERO,  // result 0, status 209
    FO_END,         // status 0
    FO_EVAL,        // the walk of node into dst
    FO_WALKCALL,    // the walk's call of node into dst (entered already)
    FO_CALLEE,      // a script function of this runner in a plain variable, or the walk's call
    FO_CALL,        // the call of the callee with the arguments in registers a …
    FO_CALLLEAVES,  // CALLEE and CALL of b arguments read in place, described by the b entries after it
    FO_COUNT,
};

// How a status ends the body: any status of a statement, a stopping status
// of an operand, a stopping status of an argument (then as a stop).
// An operation's entry: the operation itself, or first the checks of the
// nodes it enters while anything may have been requested since the last
// checks (with or without their line), or their line alone.
enum EFastEntry : uint8_t { FE_PLAIN, FE_CHECK, FE_CHECKLINE, FE_LINE };

enum EFastContext : uint8_t { FC_STATEMENT, FC_OPERAND, FC_ARGUMENT };

enum EFastMode : uint8_t { FM_REGISTER, FM_LOCAL, FM_LITERAL };

// What + (kind 115) or - (113) of a literal b adds, wrapping.
inline int32_t addend(uint8_t kind, int32_t b)
{
    return kind == 115 ? b : int32_t(0u - uint32_t(b));
}

// A value that holds an integer made null (nothing to release).
__attribute__((always_inline)) inline void dropInt(CScriptValue &v)
{
    memset(static_cast<void *>(&v), 0, sizeof(CScriptValue));  // a null value is all zero bits
}

__attribute__((always_inline)) inline bool settle(uint8_t context, uint8_t &st)
{
    if (context == FC_STATEMENT)
        return st != 0;
    if (st < SS_POSITION)
        return false;
    if (context == FC_ARGUMENT)
        st = SS_STOP;
    return true;
}

// The temporaries of one run of a body: null whenever they hold nothing.
struct SFastTemps {
    alignas(CScriptValue) unsigned char raw[kFastMaxTemps * sizeof(CScriptValue)];
    int count;
    explicit SFastTemps(int n) : count(n)
    {
        for (int i = 0; i < n; ++i)
            new (values() + i) CScriptValue;
    }
    ~SFastTemps()
    {
        for (int i = 0; i < count; ++i)
            values()[i].~CScriptValue();
    }
    CScriptValue *values() { return reinterpret_cast<CScriptValue *>(raw); }
};
}  // namespace

// ---------------------------------------------------------------------------
// Compilation

class CFastCompiler {
public:
    CFastCompiler(CScriptCode &code, std::vector<SFastOp> &ops) : m_code(code), m_ops(ops) {}

    bool ok = true;
    int maxTemps = 0;

    void statement(uint16_t n);
    void emitEnd() { emit(FO_END); }

private:
    struct SGuard {
        uint16_t node, dst, line;
        uint8_t context;
        int op;
    };
    CScriptCode &m_code;
    std::vector<SFastOp> &m_ops;
    std::vector<SGuard> m_guards;
    int m_pending = -1;
    // Nothing can have been requested since the last checks but by another
    // thread: no code ran on any way that leads here. The way from a walked
    // guard to the operation after it (its guardSkip) enters that operation
    // with its guard's checks (checkedEntry); an operation there without a
    // guard of its own is taken as not clean.
    bool m_clean = false;
    bool m_skipLanding = false;  // the next operation is a guard's guardSkip
    bool m_reachable = true;     // the next operation can be reached by falling through
    int m_temps = 0;
    int m_nesting = 0;

    const SScriptNode &node(uint16_t n) const { return m_code.node(n); }
    bool valid(uint16_t n) const { return n != kNoNode && n != kErrorNode; }
    // The entry of node n: a new guard, or joined to the guard of the
    // entries still pending (-1).
    int open(uint16_t n, uint16_t dst, uint8_t context)
    {
        const uint16_t line = node(n).line;
        if (m_pending >= 0) {
            if (line)
                m_guards[size_t(m_pending)].line = line;
            return -1;
        }
        m_guards.push_back({n, dst, line, context, -1});
        m_pending = int(m_guards.size()) - 1;
        return m_pending;
    }
    // The end of the node whose entry opened guard h.
    void close(int h)
    {
        if (h < 0)
            return;
        if (m_pending == h)
            emit(FO_NOP);
        m_ops[size_t(m_guards[size_t(h)].op)].guardSkip = uint16_t(m_ops.size());
        m_skipLanding = true;
    }
    // The index of the next operation as the target of a jump made while
    // the checks were clean (edgeClean) or not.
    uint16_t land(bool edgeClean)
    {
        m_clean = (m_reachable ? m_clean : true) && edgeClean;
        m_reachable = true;
        return uint16_t(m_ops.size());
    }
    size_t emit(uint8_t op)
    {
        SFastOp o;
        memset(&o, 0, sizeof o);
        o.op = op;
        o.entry = op;
        o.checkedEntry = op;
        if (!m_reachable || (m_skipLanding && m_pending < 0))
            m_clean = false;
        m_reachable = true;
        m_skipLanding = false;
        bool checked = false;
        if (m_pending >= 0) {
            SGuard &g = m_guards[size_t(m_pending)];
            o.guardNode = g.node;
            o.guardDst = g.dst;
            o.guardCtx = g.context;
            o.line = g.line;
            o.checkedEntry = uint8_t(op + int(g.line ? FE_CHECKLINE : FE_CHECK) * int(FO_COUNT));
            if (!m_clean) {
                o.entry = o.checkedEntry;
                checked = true;
            } else if (g.line) {
                o.entry = uint8_t(op + int(FE_LINE) * int(FO_COUNT));
            }
            g.op = int(m_ops.size());
            m_pending = -1;
        }
        // Only calls and walked nodes run code (that may pause or change
        // the request).
        const bool quiet = op != FO_EVAL && op != FO_WALKCALL && op != FO_CALL && op != FO_CALLLEAVES;
        m_clean = (m_clean || checked) && quiet;
        m_reachable = op != FO_JUMP && op != FO_RETURN && op != FO_RETURNZERO && op != FO_END;
        if (m_ops.size() >= kFastMaxOps)
            ok = false;
        m_ops.push_back(o);
        return m_ops.size() - 1;
    }
    uint16_t allocTemp()
    {
        ++m_temps;
        maxTemps = std::max(maxTemps, m_temps);
        if (m_temps > kFastMaxTemps)
            ok = false;
        return uint16_t(m_temps);
    }
    // A literal or a local variable read in place.
    bool leaf(uint16_t n, uint8_t &mode, int32_t &value) const
    {
        const SScriptNode &nd = node(n);
        if (nd.line)
            return false;
        if (nd.kind == 1) {
            mode = FM_LITERAL;
            value = nd.imm;
            return true;
        }
        if (nd.kind == 7 && !nd.ptr) {
            mode = FM_LOCAL;
            value = nd.imm;
            return true;
        }
        return false;
    }
    void expression(uint16_t n, uint16_t dst, uint8_t context);
    void binary(uint16_t n, uint8_t op, uint16_t dst, uint8_t context);
    void call(uint16_t n, uint16_t dst, uint8_t context);
    bool argumentItems(uint16_t n, std::vector<uint16_t> &items) const;
    bool leafArguments(uint16_t n, uint16_t dst, uint8_t context, const std::vector<uint16_t> &items);
    size_t condition(uint16_t n);
    void walk(uint16_t n, uint16_t dst, uint8_t context)
    {
        const size_t i = emit(FO_EVAL);
        m_ops[i].node = n;
        m_ops[i].dst = dst;
        m_ops[i].ctx = context;
    }
};

void CFastCompiler::statement(uint16_t n)
{
    if (!valid(n)) {
        ok = ok && n == kNoNode;
        return;
    }
    const SScriptNode nd = node(n);
    switch (nd.kind) {
    case 9:
    case 10: {
        // Each link of the chain is entered before its item; the guard of a
        // link stands for the rest of the chain.
        std::vector<int> links;
        uint16_t at = n;
        for (;;) {
            const SScriptNode link = node(at);
            links.push_back(open(at, 0, FC_STATEMENT));
            if (!link.c2) {
                at = link.c1;
                break;
            }
            statement(link.c1);
            at = link.c2;
            if (!valid(at) || (node(at).kind != 9 && node(at).kind != 10))
                break;
        }
        statement(at);
        for (auto it = links.rbegin(); it != links.rend(); ++it)
            close(*it);
        return;
    }
    case 206: {
        const int h = open(n, 0, FC_STATEMENT);
        const size_t jumpFalse = condition(nd.c1);
        const bool falseClean = m_clean;
        statement(nd.c2);
        if (nd.c3) {
            const size_t jump = emit(FO_JUMP);
            const bool jumpClean = m_clean;
            m_ops[jumpFalse].target = land(falseClean);
            statement(nd.c3);
            m_ops[jump].target = land(jumpClean);
        } else {
            m_ops[jumpFalse].target = land(falseClean);
        }
        close(h);
        return;
    }
    case 209: {
        const int h = open(n, 0, FC_STATEMENT);
        if (nd.c1) {
            expression(nd.c1, 0, FC_OPERAND);
            emit(FO_RETURN);
        } else {
            emit(FO_RETURNZERO);
        }
        close(h);
        return;
    }
    default:
        expression(n, 0, FC_STATEMENT);
        return;
    }
}

// An if's condition: the jump taken when it is false (target to be set).
// The if's entry is pending, so the condition's entries join its guard.
size_t CFastCompiler::condition(uint16_t n)
{
    if (m_pending < 0 || !valid(n)) {
        ok = false;
        return emit(FO_JUMP);
    }
    uint16_t e = n;
    if (node(n).kind == 98) {
        open(n, 0, FC_OPERAND);
        e = node(n).c1;
    }
    const SScriptNode c = valid(e) ? node(e) : SScriptNode{};
    uint8_t am, bm;
    int32_t a, b;
    if (valid(e) && c.kind >= 122 && c.kind <= 125 && !c.line && leaf(c.c1, am, a) && leaf(c.c2, bm, b)) {
        // A local against a literal as one "less than" (c) and whether its
        // truth is inverted (dst): x <= K is x < K + 1, x > K is not
        // x < K + 1, x >= K is not x < K.
        const bool lk = am == FM_LOCAL && bm == FM_LITERAL && (b != INT32_MAX || c.kind == 122 || c.kind == 125);
        const size_t i = emit(lk ? FO_JUMPCMPLK : FO_JUMPCMP);
        SFastOp &o = m_ops[i];
        o.kind = c.kind;
        o.amode = am;
        o.a = a;
        o.bmode = bm;
        o.b = b;
        o.c = c.kind == 123 || c.kind == 124 ? b + 1 : b;
        o.dst = c.kind == 124 || c.kind == 125;
        return i;
    }
    if (!valid(e)) {
        ok = false;
        return emit(FO_JUMP);
    }
    const uint16_t t = allocTemp();
    expression(e, t, FC_OPERAND);
    const size_t i = emit(FO_JUMPFALSE);
    m_ops[i].amode = FM_REGISTER;
    m_ops[i].a = t;
    --m_temps;
    return i;
}

void CFastCompiler::expression(uint16_t n, uint16_t dst, uint8_t context)
{
    if (!valid(n)) {
        ok = ok && n == kNoNode;
        return;
    }
    const SScriptNode nd = node(n);
    if (nd.line && nd.kind != 98 && nd.kind != 205) {
        walk(n, dst, context);
        return;
    }
    switch (nd.kind) {
    case 98: {
        const int h = open(n, dst, context);
        expression(nd.c1, dst, context);
        close(h);
        return;
    }
    case 1: {
        const int h = open(n, dst, context);
        const size_t i = emit(FO_LITERAL);
        m_ops[i].dst = dst;
        m_ops[i].a = nd.imm;
        close(h);
        return;
    }
    case 7: {
        const int h = open(n, dst, context);
        const size_t i = emit(nd.ptr ? FO_GLOBAL : FO_LOCAL);
        m_ops[i].dst = dst;
        m_ops[i].a = nd.imm;
        m_ops[i].ptr = nd.ptr;
        close(h);
        return;
    }
    case 113:
    case 115:
        binary(n, FO_ARITH, dst, context);
        return;
    case 122:
    case 123:
    case 124:
    case 125:
        binary(n, FO_COMPARE, dst, context);
        return;
    case 205:
        call(n, dst, context);
        return;
    default:
        walk(n, dst, context);
        return;
    }
}

// Two literals or locals are read in place by the operation; anything else
// goes to temporaries first, left then right, as the walk evaluates them.
void CFastCompiler::binary(uint16_t n, uint8_t op, uint16_t dst, uint8_t context)
{
    const SScriptNode nd = node(n);
    const int h = open(n, dst, context);
    uint8_t am, bm;
    int32_t a, b;
    size_t i;
    if (leaf(nd.c1, am, a) && leaf(nd.c2, bm, b)) {
        i = emit(op == FO_ARITH && am == FM_LOCAL && bm == FM_LITERAL ? uint8_t(FO_ARITHLK) : op);
    } else {
        am = bm = FM_REGISTER;
        a = allocTemp();
        expression(nd.c1, uint16_t(a), FC_OPERAND);
        b = allocTemp();
        expression(nd.c2, uint16_t(b), FC_OPERAND);
        i = emit(op == FO_ARITH ? uint8_t(FO_ARITHRR) : op);
        m_temps -= 2;
    }
    SFastOp &o = m_ops[i];
    o.dst = dst;
    o.kind = nd.kind;
    o.amode = am;
    o.a = a;
    o.bmode = bm;
    o.b = b;
    if (o.op == FO_ARITHLK)
        o.c = addend(nd.kind, b);
    else if (o.op == FO_ARITHRR)
        o.c = nd.kind == 115 ? 0 : -1;  // the sign mask of the right operand
    close(h);
}

// The items of an argument list in order, as the walk's argument list reads
// them; false for the lists it spreads differently (a wrapped item).
bool CFastCompiler::argumentItems(uint16_t n, std::vector<uint16_t> &items) const
{
    if (!valid(n))
        return false;
    const SScriptNode &nd = node(n);
    if (nd.kind == 98)
        return false;
    if (nd.kind == 147)
        return argumentItems(nd.c1, items) && argumentItems(nd.c2, items);
    items.push_back(n);
    return true;
}

void CFastCompiler::call(uint16_t n, uint16_t dst, uint8_t context)
{
    const SScriptNode nd = node(n);
    const int h = open(n, dst, context);
    std::vector<uint16_t> items;
    bool direct = valid(nd.c1) && node(nd.c1).kind == 7 && !node(nd.c1).line && m_nesting < kFastMaxNesting;
    if (direct && nd.c2) {
        const SScriptNode &w = node(nd.c2);
        direct = w.kind == 98 && (!w.c1 || argumentItems(w.c1, items)) && items.size() < 256;
    }
    if (!direct) {
        const size_t i = emit(FO_WALKCALL);
        m_ops[i].node = n;
        m_ops[i].dst = dst;
        m_ops[i].ctx = context;
        close(h);
        return;
    }
    if (leafArguments(n, dst, context, items)) {
        close(h);
        return;
    }
    const uint8_t slot = uint8_t(m_nesting++);
    const size_t callee = emit(FO_CALLEE);
    m_ops[callee].node = n;
    m_ops[callee].dst = dst;
    m_ops[callee].ctx = context;
    m_ops[callee].kind = slot;
    // The argument list's line: its checks are the call's, made just now
    // or not needed.
    m_ops[callee].b = nd.c2 ? node(nd.c2).line : 0;
    m_ops[callee].c = node(nd.c1).imm;
    m_ops[callee].ptr = node(nd.c1).ptr;
    const int first = m_temps + 1;
    for (uint16_t item : items)
        expression(item, allocTemp(), FC_ARGUMENT);
    const size_t i = emit(FO_CALL);
    m_ops[i].node = n;
    m_ops[i].dst = dst;
    m_ops[i].ctx = context;
    m_ops[i].kind = slot;
    m_ops[i].a = first;
    m_ops[i].b = int32_t(items.size());
    m_temps -= int(items.size());
    --m_nesting;
    m_ops[callee].target = land(false);  // after the walk's call
    close(h);
}

// A call whose arguments are all literals, locals or a local plus or minus a
// literal: one operation reads them in place into the callee's locals (the
// checks of their nodes are the call's, made just now or not needed).
bool CFastCompiler::leafArguments(uint16_t n, uint16_t dst, uint8_t context, const std::vector<uint16_t> &items)
{
    std::vector<SFastOp> leaves;
    for (uint16_t item : items) {
        SFastOp d;
        memset(&d, 0, sizeof d);
        const SScriptNode &nd = node(item);
        int32_t value;
        if (leaf(item, d.amode, value)) {
            d.op = d.amode == FM_LITERAL ? FO_LITERAL : FO_LOCAL;
            d.a = value;
        } else if ((nd.kind == 113 || nd.kind == 115) && !nd.line && leaf(nd.c1, d.amode, d.a)
                   && leaf(nd.c2, d.bmode, d.b) && d.amode == FM_LOCAL && d.bmode == FM_LITERAL) {
            d.op = FO_ARITHLK;
            d.kind = nd.kind;
            d.c = addend(nd.kind, d.b);
        } else {
            return false;
        }
        leaves.push_back(d);
    }
    const size_t i = emit(FO_CALLLEAVES);
    m_ops[i].node = n;
    m_ops[i].dst = dst;
    m_ops[i].ctx = context;
    m_ops[i].a = node(n).c2 ? node(node(n).c2).line : 0;
    m_ops[i].b = int32_t(leaves.size());
    m_ops[i].c = node(node(n).c1).imm;
    m_ops[i].ptr = node(node(n).c1).ptr;
    m_ops[i].target = node(n).line;
    m_ops.insert(m_ops.end(), leaves.begin(), leaves.end());
    ok = ok && m_ops.size() < kFastMaxOps;
    return true;
}

bool CScriptCode::compileBody(uint16_t root)
{
    m_fast.clear();
    CFastCompiler compiler(*this, m_fast);
    compiler.statement(root);
    compiler.emitEnd();
    if (!compiler.ok) {
        m_fast.clear();
        m_fast.shrink_to_fit();
        return false;
    }
    m_fastTemps = uint8_t(compiler.maxTemps);
    m_fastRoot = root;
    m_fastLean = true;
    for (size_t i = 0; i < m_fast.size(); ++i) {
        const uint8_t op = m_fast[i].op;
        if (op == FO_ARITH || op == FO_EVAL || op == FO_WALKCALL || op == FO_CALLEE || op == FO_CALL)
            m_fastLean = false;
        if (op == FO_CALLLEAVES)
            i += size_t(m_fast[i].b);  // its argument entries
    }
    return true;
}

// ---------------------------------------------------------------------------
// Running

uint8_t CScriptCode::runBody(CScriptValue &r, uint16_t root)
{
    if (m_runner->budgeted() || !m_runner->compileBodies)
        return evaluate(r, root);
    if (__builtin_expect(m_fastState != 1, 0)) {
        if (m_fastState == 0)
            m_fastState = compileBody(root) ? 1 : 2;
        if (m_fastState != 1)
            return evaluate(r, root);
    }
    return runCompiled(r);
}

namespace {
// An operand's integer, read in place; false when it is no integer.
__attribute__((always_inline)) inline bool fastInt(uint8_t mode, int32_t a, CScriptValue *temps,
                                                   const CScriptObject *locals, int &out)
{
    if (mode == FM_LITERAL) {
        out = a;
        return true;
    }
    const CScriptValue *v;
    if (mode == FM_LOCAL) {
        v = locals->elements.at(a);
        if (!v) {
            out = 0;
            return true;
        }
    } else {
        v = temps + a - 1;
    }
    if (v->tag != ST_INT)
        return false;
    out = v->i;
    return true;
}

// An operand's value as the walk copies it (a temporary is taken).
void fastValue(uint8_t mode, int32_t a, CScriptValue *temps, const CScriptObject *locals, CScriptValue &out)
{
    if (mode == FM_LITERAL) {
        out.setInt(a);
    } else if (mode == FM_LOCAL) {
        const CScriptValue *v = locals->elements.at(a);
        if (v)
            out = *v;
        else
            out.setInt(0);
    } else {
        out = std::move(temps[a - 1]);
    }
}

// An argument read in place into a null slot: a literal, a local, or a
// local plus or minus a literal (described as those operations are).
__attribute__((always_inline)) inline void leafValue(CScriptValue &out, const SFastOp &d, const CScriptObject *locals)
{
    if (d.op == FO_LITERAL) {
        out.initInt(d.a);
        return;
    }
    const CScriptValueVector &v = locals->elements;
    const bool present = uint32_t(d.a) < uint32_t(v.count());
    if (d.op == FO_LOCAL) {
        if (present)
            new (&out) CScriptValue(v.data()[d.a]);
        else
            out.initInt(0);
        return;
    }
    const CScriptValue *e = present ? v.data() + d.a : nullptr;
    if (!present || e->tag == ST_INT) {
        const int a = present ? e->i : 0;
        out.initInt(int(uint32_t(a) + uint32_t(d.c)));
        return;
    }
    const CScriptValue l(*e), r(d.b);
    if (d.kind == 115)
        scriptAdd(out, l, r);
    else
        scriptSubtract(out, l, r);
}

// A direct call's callee when its variable holds a script function of this
// runner, else null; the operation keeps the last one.
__attribute__((noinline)) CScriptFunction *directCalleeSlow(const SFastOp &o, const CScriptValue *e,
                                                            const CScriptRunner *R)
{
    if (!e || e->tag != ST_FUNCTION || !e->f || e->f->runner != R)
        return nullptr;
    o.callee = e->f;
    return e->f;
}
// The same while the variable holds the kept function: the call goes on
// from the operation's copy while the variable is read and compared.
__attribute__((always_inline)) inline CScriptFunction *directCallee(const SFastOp &o, const CScriptObject *locals,
                                                                    const CScriptRunner *R)
{
    CScriptFunction *const f = o.callee;
    const CScriptValueVector &v = (o.ptr ? static_cast<const CScriptObject *>(o.ptr) : locals)->elements;
    if (__builtin_expect(uint32_t(o.c) >= uint32_t(v.count()), 0))
        return directCalleeSlow(o, nullptr, R);
    const CScriptValue &e = v.data()[o.c];
    // The kept function, still in the variable, in one branch.
    if (__builtin_expect(((uint32_t(e.tag) ^ ST_FUNCTION) | uint32_t(e.f != f) | uint32_t(f == nullptr)) == 0, 1)
        && __builtin_expect(f->runner == R, 1))
        return f;
    return directCalleeSlow(o, &e, R);
}

__attribute__((always_inline)) inline void releaseTemp(uint8_t mode, int32_t a, CScriptValue *temps)
{
    if (mode == FM_REGISTER)
        temps[a - 1].release();
}
}  // namespace

namespace {
// The temporaries of one run of a body, null again however it ends.
struct STempFrame {
    CScriptRunner *R;
    CScriptValue *values;
    int count;
    bool clean = false;
    ~STempFrame()
    {
        if (!clean)
            for (int i = 0; i < count; ++i)
                values[i].release();
        R->dropTemps(values);
    }
};

__attribute__((always_inline)) inline int addOrSubtract(uint8_t kind, int a, int b)
{
    return int(kind == 115 ? uint32_t(a) + uint32_t(b) : uint32_t(a) - uint32_t(b));
}

// The integer of local slot a (0 when it is missing); false when it holds
// anything else.
__attribute__((always_inline)) inline bool localInt(const CScriptObject *L, int32_t a, int &out)
{
    const CScriptValueVector &v = L->elements;
    if (uint32_t(a) >= uint32_t(v.count())) {
        out = 0;
        return true;
    }
    const CScriptValue &e = v.data()[a];
    out = e.i;
    return e.tag == ST_INT;
}
}  // namespace

namespace {
// The arguments into a new call's locals (null elements), leaving the
// registers null.
__attribute__((always_inline)) inline void moveArguments(CScriptObject *locals, CScriptValue *args, int count)
{
    if (count <= 0)
        return;
    CScriptValue *slots = locals->elements.ensure(count - 1) - (count - 1);
    for (int i = 0; i < count; ++i)
        slots[i].swapWithNull(args[i]);
}

// callFunction's frame and function entry in one, for a callee of this
// runner (no count of its own, its code already on this runner: only a
// paused run lends it to another) called without a receiver while the
// caller's this is null; made once the native call level is entered
// (enterCall), undone however the call ends.
struct SFastCall {
    CScriptRunner *R;
    CScriptObject *locals;
    CScriptObject *callerLocals;
    CScriptFunction *callerFunction;

    __attribute__((always_inline)) SFastCall(CScriptRunner *runner, CScriptObject *caller)
        : R(runner), locals(runner->takeLocals()), callerLocals(caller), callerFunction(runner->currentFunction)
    {
    }
    // After the arguments: the call depth with its warning and the
    // function entry; a status that ends the call, else 0. containerChecked:
    // the caller found no pending receiver (lastContainer null) just before,
    // and nothing ran since.
    __attribute__((always_inline)) uint8_t enter(CScriptFunction *function, bool containerChecked)
    {
        const int depth = R->callDepth.load(kRelaxed) + 1;
        R->callDepth.store(depth, kRelaxed);
        if (depth > 255) {
            if (const uint8_t st = scriptCallDepthWarning(R))
                return st;
        }
        R->lastPausedLine = 0;
        R->locals = locals;
        R->currentFunction = function;
        if (!containerChecked && R->lastContainer.tag != ST_NULL)
            R->lastContainer.release();
        return 0;
    }
    __attribute__((always_inline)) ~SFastCall()
    {
        R->currentFunction = callerFunction;
        R->locals = callerLocals;
        if (__builtin_expect((R->lastContainer.tag | R->thisValue.tag) != ST_NULL, 0)) {
            R->lastContainer.release();
            R->thisValue.release();  // the callee made its null this an object
        }
        R->leaveCall();
        R->returnLocals(locals);
    }
};
}  // namespace

// The parts of an operation both loops run (the lean loop of runCompiled
// and the whole one of runOperations).
struct SFastRun {
    // The callee of a call of leaves when it is a script function of this
    // runner and no receiver is pending or set, else null (the walk's call).
    __attribute__((always_inline)) static CScriptFunction *leavesCallee(const SFastOp *op, const CScriptObject *L,
                                                                        const CScriptRunner *R)
    {
        // One branch for the three.
        if (((uint64_t(R->lastContainer.tag) | uint64_t(R->thisValue.tag)) | uint64_t(R->lastMemberName.size())) == 0)
            return directCallee(*op, L, R);
        return nullptr;
    }
    // The call of a call of leaves to function into d: its arguments read in
    // place into the callee's locals, the frame entered, the body run and
    // the frame left; the call's status.
    __attribute__((always_inline)) static uint8_t callLeaves(const SFastOp *op, CScriptFunction *function,
                                                             CScriptValue &d, CScriptRunner *R, CScriptObject *L)
    {
        if (op->a)
            R->currentLine.store(uint16_t(op->a), kRelaxed);
        if (!R->enterCall())
            return scriptCallTooDeep(R);
        SFastCall call(R, L);
        const int count = op->b;
        if (count == 1) {
            leafValue(*call.locals->elements.startWith(1), op[1], L);
        } else if (count > 0) {
            CScriptValue *slots = call.locals->elements.startWith(count);
            for (int i = 0; i < count; ++i)
                leafValue(slots[i], op[1 + i], L);
        }
        uint8_t st = call.enter(function, true);
        if (!st) {
            st = runCallee(d, function, R, call.locals);
            st = scriptCallLeave(R, op->target, d, st == SS_RETURN ? 0 : st);
        }
        return st;
    }
    // A callee's body with its entry made.
    __attribute__((always_inline)) static uint8_t runCallee(CScriptValue &d, CScriptFunction *function,
                                                            CScriptRunner *R, CScriptObject *locals)
    {
        CScriptCode &code = function->code;
        if (code.m_fastState == 1)
            return code.m_fastLean ? code.runCompiled(d, R, locals) : code.runWhole(d, R, locals);
        return code.runBody(d, function->root);
    }
};

// The call of a compiled body's direct callee while the caller's this is
// set: callFunction's own frame, which saves it.
uint8_t CScriptCode::callSaving(CScriptValue &r, const SScriptNode &nd, CScriptFunction *function, CScriptValue *args,
                                int count)
{
    SCallFrame frame(m_runner, nullptr);
    moveArguments(frame.locals, args, count);
    return scriptRunCallee(frame, r, nd, function);
}

uint8_t CScriptCode::runCompiled(CScriptValue &r)
{
    CScriptObject *const L = m_runner->locals;
    if (!L)
        return evaluate(r, m_fastRoot);
    return m_fastLean ? runCompiled(r, m_runner, L) : runWhole(r, m_runner, L);
}

// The whole loop from its first operation, with the body's temporaries.
uint8_t CScriptCode::runWhole(CScriptValue &r, CScriptRunner *const R, CScriptObject *const L)
{
    if (!R->stackFits(__builtin_frame_address(0)))
        return SS_STOP;
    const int tempCount = m_fastTemps;
    CScriptValue *T;
    if (__builtin_expect(!R->takeTempsInPlace(tempCount, T), 0)) {
        T = R->takeTemps(tempCount);  // allocates the stack the first time
        if (!T)
            return evaluate(r, m_fastRoot);
    }
    STempFrame frame{R, T, tempCount};
    return runOperations(r, R, L, T, m_fast.data(), m_fast.data()->entry);
}

// The lean loop: the operations whose common case needs nothing but the
// call's registers (literals, locals, integer arithmetic and comparisons,
// jumps, returns and calls of leaves), a body made of nothing else. Any
// other case of them (a request, a value of another type, a callee that is
// no function of this runner) goes on in the whole loop at the same
// operation and entry, which makes the same decision from there.
// What both dispatch loops below share: a register of the frame (0 is the
// result), the test of the request word and the run-to line, and an
// operation's labels after its entries with checks (a request leaves for
// `away`), with checks and line, and with the line alone.
static_assert(SR_RUN == 0, "one test of the request word and the run-to line");
#define ZN_REG(i) ((i) ? T[(i)-1] : r)
#define ZN_REQUESTED() __builtin_expect((R->request.load(kRelaxed) | R->runToLine.load(kRelaxed)) != 0, 0)
#define ZN_ENTRIES(loop, name, away)                                                                                   \
    loop##_##name##_check : if (ZN_REQUESTED()) goto away;                                                             \
    goto loop##_##name;                                                                                                \
    loop##_##name##_checkline : if (ZN_REQUESTED()) goto away;                                                         \
    loop##_##name##_line : R->currentLine.store(op->line, kRelaxed);                                                   \
    loop##_##name

uint8_t CScriptCode::runCompiled(CScriptValue &r, CScriptRunner *const R, CScriptObject *const L)
{
    static const void *const kLean[(FE_LINE + 1) * FO_COUNT] = {
        // plain entries
        &&lean_nop,
        &&lean_literal,
        &&lean_local,
        &&lean_global,
        &&whole,
        &&lean_arithlk,
        &&lean_arithrr,
        &&lean_compare,
        &&lean_jumpcmp,
        &&lean_jumpcmplk,
        &&lean_jumpfalse,
        &&lean_jump,
        &&lean_return,
        &&lean_returnzero,
        &&lean_end,
        &&whole,
        &&whole,
        &&whole,
        &&whole,
        &&lean_callleaves,
        // with checks
        &&lean_nop_check,
        &&lean_literal_check,
        &&lean_local_check,
        &&lean_global_check,
        &&whole,
        &&lean_arithlk_check,
        &&lean_arithrr_check,
        &&lean_compare_check,
        &&lean_jumpcmp_check,
        &&lean_jumpcmplk_check,
        &&lean_jumpfalse_check,
        &&lean_jump_check,
        &&lean_return_check,
        &&lean_returnzero_check,
        &&lean_end_check,
        &&whole,
        &&whole,
        &&whole,
        &&whole,
        &&lean_callleaves_check,
        // with checks and line
        &&lean_nop_checkline,
        &&lean_literal_checkline,
        &&lean_local_checkline,
        &&lean_global_checkline,
        &&whole,
        &&lean_arithlk_checkline,
        &&lean_arithrr_checkline,
        &&lean_compare_checkline,
        &&lean_jumpcmp_checkline,
        &&lean_jumpcmplk_checkline,
        &&lean_jumpfalse_checkline,
        &&lean_jump_checkline,
        &&lean_return_checkline,
        &&lean_returnzero_checkline,
        &&lean_end_checkline,
        &&whole,
        &&whole,
        &&whole,
        &&whole,
        &&lean_callleaves_checkline,
        // with the line
        &&lean_nop_line,
        &&lean_literal_line,
        &&lean_local_line,
        &&lean_global_line,
        &&whole,
        &&lean_arithlk_line,
        &&lean_arithrr_line,
        &&lean_compare_line,
        &&lean_jumpcmp_line,
        &&lean_jumpcmplk_line,
        &&lean_jumpfalse_line,
        &&lean_jump_line,
        &&lean_return_line,
        &&lean_returnzero_line,
        &&lean_end_line,
        &&whole,
        &&whole,
        &&whole,
        &&whole,
        &&lean_callleaves_line,
    };
    if (!R->stackFits(__builtin_frame_address(0)))
        return SS_STOP;
    const int tempCount = m_fastTemps;
    CScriptValue *T;
    if (__builtin_expect(!R->takeTempsInPlace(tempCount, T), 0)) {
        T = R->takeTemps(tempCount);  // allocates the stack the first time
        if (!T)
            return evaluate(r, m_fastRoot);
    }
    STempFrame frame{R, T, tempCount};
    const SFastOp *op = m_fast.data();
    uint8_t st;
// An operation's labels: with checks (a request goes to the whole loop at
// the same entry, which takes it), with checks and line, with the line.
#define ZN_LEAN(name) ZN_ENTRIES(lean, name, whole)
#define ZN_NEXT()                                                                                                      \
    do {                                                                                                               \
        ++op;                                                                                                          \
        goto *kLean[op->entry];                                                                                        \
    } while (0)
#define ZN_JUMP()                                                                                                      \
    do {                                                                                                               \
        op = m_fast.data() + op->target;                                                                               \
        goto *kLean[op->entry];                                                                                        \
    } while (0)
    goto *kLean[op->entry];
whole:
    // The operation's entry as dispatched, checks included.
    return runOperations(r, R, L, T, op, op->entry);
plain:
    // The operation itself, its checks made.
    return runOperations(r, R, L, T, op, op->op);

    ZN_LEAN(nop) : ZN_NEXT();
    ZN_LEAN(literal) : ZN_REG(op->dst).setInt(op->a);
    ZN_NEXT();
    ZN_LEAN(local) :
    {
        const CScriptValueVector &v = L->elements;
        if (uint32_t(op->a) < uint32_t(v.count()))
            ZN_REG(op->dst) = v.data()[op->a];
        else
            ZN_REG(op->dst).setInt(0);
        ZN_NEXT();
    }
    ZN_LEAN(global) :
    {
        const CScriptValueVector &v = static_cast<CScriptObject *>(op->ptr)->elements;
        if (uint32_t(op->a) < uint32_t(v.count()))
            ZN_REG(op->dst) = v.data()[op->a];
        else
            ZN_REG(op->dst).setInt(0);
        ZN_NEXT();
    }
    ZN_LEAN(arithlk) :
    {
        int a;
        if (!localInt(L, op->a, a))
            goto plain;
        ZN_REG(op->dst).setInt(int(uint32_t(a) + uint32_t(op->c)));
        ZN_NEXT();
    }
    ZN_LEAN(arithrr) :
    {
        CScriptValue &l = T[op->a - 1], &v = T[op->b - 1];
        if ((l.tag ^ ST_INT) | (v.tag ^ ST_INT))
            goto plain;
        const uint32_t mask = uint32_t(op->c);
        const int sum = int(uint32_t(l.i) + ((uint32_t(v.i) ^ mask) - mask));
        dropInt(l);
        dropInt(v);
        ZN_REG(op->dst).setInt(sum);
        ZN_NEXT();
    }
    ZN_LEAN(jumpcmplk) :
    {
        int a;
        if (!localInt(L, op->a, a))
            goto plain;
        if ((a < op->c) != bool(op->dst))
            ZN_NEXT();
        ZN_JUMP();
    }
    ZN_LEAN(compare) : goto lean_jumpcmp;
    ZN_LEAN(jumpcmp) :
    {
        int a, b;
        if (!fastInt(op->amode, op->a, T, L, a) || !fastInt(op->bmode, op->b, T, L, b))
            goto plain;
        const bool truth = scriptCompareInts(op->kind, a, b);
        releaseTemp(op->amode, op->a, T);
        releaseTemp(op->bmode, op->b, T);
        if (op->op == FO_COMPARE)
            ZN_REG(op->dst).setInt(truth ? 1 : 0);
        else if (!truth)
            ZN_JUMP();
        ZN_NEXT();
    }
    ZN_LEAN(jumpfalse) :
    {
        CScriptValue &v = T[op->a - 1];
        const bool truth = v.isTrue();
        v.release();
        if (truth)
            ZN_NEXT();
        ZN_JUMP();
    }
    ZN_LEAN(jump) : ZN_JUMP();
    ZN_LEAN(return ) : frame.clean = true;
    return SS_RETURN;
    ZN_LEAN(returnzero) : frame.clean = true;
    r.setInt(0);
    return SS_RETURN;
    ZN_LEAN(end) : frame.clean = true;
    return 0;
    ZN_LEAN(callleaves) :
    {
        CScriptFunction *const function = SFastRun::leavesCallee(op, L, R);
        if (!function)
            goto plain;
        st = SFastRun::callLeaves(op, function, ZN_REG(op->dst), R, L);
        if (settle(op->ctx, st))
            return st;
        op += 1 + op->b;
        goto *kLean[op->entry];
    }
#undef ZN_NEXT
#undef ZN_JUMP
#undef ZN_LEAN
}

// The whole loop: every operation from op, entered at entry, with the
// body's temporaries T (taken by the caller, which releases what they hold
// afterwards).
uint8_t CScriptCode::runOperations(CScriptValue &r, CScriptRunner *const R, CScriptObject *const L,
                                   CScriptValue *const T, const SFastOp *op, uint8_t entry)
{
    static const void *const kHandlers[(FE_LINE + 1) * FO_COUNT] = {
        &&op_nop,
        &&op_literal,
        &&op_local,
        &&op_global,
        &&op_arith,
        &&op_arithlk,
        &&op_arithrr,
        &&op_compare,
        &&op_jumpcmp,
        &&op_jumpcmplk,
        &&op_jumpfalse,
        &&op_jump,
        &&op_return,
        &&op_returnzero,
        &&op_end,
        &&op_eval,
        &&op_walkcall,
        &&op_callee,
        &&op_call,
        &&op_callleaves,
        &&op_nop_check,
        &&op_literal_check,
        &&op_local_check,
        &&op_global_check,
        &&op_arith_check,
        &&op_arithlk_check,
        &&op_arithrr_check,
        &&op_compare_check,
        &&op_jumpcmp_check,
        &&op_jumpcmplk_check,
        &&op_jumpfalse_check,
        &&op_jump_check,
        &&op_return_check,
        &&op_returnzero_check,
        &&op_end_check,
        &&op_eval_check,
        &&op_walkcall_check,
        &&op_callee_check,
        &&op_call_check,
        &&op_callleaves_check,
        &&op_nop_checkline,
        &&op_literal_checkline,
        &&op_local_checkline,
        &&op_global_checkline,
        &&op_arith_checkline,
        &&op_arithlk_checkline,
        &&op_arithrr_checkline,
        &&op_compare_checkline,
        &&op_jumpcmp_checkline,
        &&op_jumpcmplk_checkline,
        &&op_jumpfalse_checkline,
        &&op_jump_checkline,
        &&op_return_checkline,
        &&op_returnzero_checkline,
        &&op_end_checkline,
        &&op_eval_checkline,
        &&op_walkcall_checkline,
        &&op_callee_checkline,
        &&op_call_checkline,
        &&op_callleaves_checkline,
        &&op_nop_line,
        &&op_literal_line,
        &&op_local_line,
        &&op_global_line,
        &&op_arith_line,
        &&op_arithlk_line,
        &&op_arithrr_line,
        &&op_compare_line,
        &&op_jumpcmp_line,
        &&op_jumpcmplk_line,
        &&op_jumpfalse_line,
        &&op_jump_line,
        &&op_return_line,
        &&op_returnzero_line,
        &&op_end_line,
        &&op_eval_line,
        &&op_walkcall_line,
        &&op_callee_line,
        &&op_call_line,
        &&op_callleaves_line,
    };
    CScriptFunction *callees[kFastMaxNesting];
    const SFastOp *const ops = m_fast.data();
    uint8_t st;
#define ZN_OP(name) ZN_ENTRIES(op, name, fallback)
#define ZN_NEXT()                                                                                                      \
    do {                                                                                                               \
        ++op;                                                                                                          \
        goto *kHandlers[op->entry];                                                                                    \
    } while (0)
    goto *kHandlers[entry];
fallback:
    st = evaluate(ZN_REG(op->guardDst), op->guardNode);
    if (settle(op->guardCtx, st))
        return st;
    op = ops + op->guardSkip;
    goto *kHandlers[op->checkedEntry];

    ZN_OP(nop) : ZN_NEXT();
    ZN_OP(literal) : ZN_REG(op->dst).setInt(op->a);
    ZN_NEXT();
    ZN_OP(local) : if (const CScriptValue *e = L->elements.at(op->a)) ZN_REG(op->dst) = *e;
    else ZN_REG(op->dst).setInt(0);
    ZN_NEXT();
    ZN_OP(global)
        : if (const CScriptValue *e = static_cast<CScriptObject *>(op->ptr)->elements.at(op->a)) ZN_REG(op->dst) = *e;
    else ZN_REG(op->dst).setInt(0);
    ZN_NEXT();
    ZN_OP(arithlk) :
    {
        const CScriptValue *e = L->elements.at(op->a);
        if (!e) {
            ZN_REG(op->dst).setInt(addOrSubtract(op->kind, 0, op->b));
            ZN_NEXT();
        }
        if (e->tag == ST_INT) {
            ZN_REG(op->dst).setInt(addOrSubtract(op->kind, e->i, op->b));
            ZN_NEXT();
        }
        goto op_arith;
    }
    ZN_OP(arithrr) :
    {
        CScriptValue &l = T[op->a - 1], &v = T[op->b - 1];
        if (l.tag == ST_INT && v.tag == ST_INT) {
            ZN_REG(op->dst).setInt(addOrSubtract(op->kind, l.i, v.i));
            l.release();
            v.release();
            ZN_NEXT();
        }
        goto op_arith;
    }
    ZN_OP(arith) :
    {
        int a, b;
        CScriptValue &d = ZN_REG(op->dst);
        if (fastInt(op->amode, op->a, T, L, a) && fastInt(op->bmode, op->b, T, L, b)) {
            d.setInt(addOrSubtract(op->kind, a, b));
            releaseTemp(op->amode, op->a, T);
            releaseTemp(op->bmode, op->b, T);
        } else {
            CScriptValue l, v;
            fastValue(op->amode, op->a, T, L, l);
            fastValue(op->bmode, op->b, T, L, v);
            if (op->kind == 115)
                scriptAdd(d, l, v);
            else
                scriptSubtract(d, l, v);
        }
        ZN_NEXT();
    }
    ZN_OP(jumpcmplk) :
    {
        const CScriptValue *e = L->elements.at(op->a);
        const int a = e ? (e->tag == ST_INT ? e->i : 0) : 0;
        if (!e || e->tag == ST_INT) {
            if ((a < op->c) != bool(op->dst))
                ZN_NEXT();
            op = ops + op->target;
            goto *kHandlers[op->entry];
        }
        goto op_jumpcmp;
    }
    ZN_OP(compare) : goto op_jumpcmp;
    ZN_OP(jumpcmp) :
    {
        int a, b;
        bool truth;
        if (fastInt(op->amode, op->a, T, L, a) && fastInt(op->bmode, op->b, T, L, b)) {
            truth = scriptCompareInts(op->kind, a, b);
            releaseTemp(op->amode, op->a, T);
            releaseTemp(op->bmode, op->b, T);
        } else {
            CScriptValue l, v, result;
            fastValue(op->amode, op->a, T, L, l);
            fastValue(op->bmode, op->b, T, L, v);
            compareValues(result, op->kind, l, v);
            truth = result.isTrue();
        }
        if (op->op == FO_COMPARE) {
            ZN_REG(op->dst).setInt(truth ? 1 : 0);
        } else if (!truth) {
            op = ops + op->target;
            goto *kHandlers[op->entry];
        }
        ZN_NEXT();
    }
    ZN_OP(jumpfalse) :
    {
        CScriptValue &v = T[op->a - 1];
        const bool truth = v.isTrue();
        v.release();
        if (truth)
            ZN_NEXT();
        op = ops + op->target;
        goto *kHandlers[op->entry];
    }
    ZN_OP(jump) : op = ops + op->target;
    goto *kHandlers[op->entry];
    ZN_OP(return ) : return SS_RETURN;
    ZN_OP(returnzero) : r.setInt(0);
    return SS_RETURN;
    ZN_OP(end) : return 0;
    ZN_OP(eval) : st = evaluate(ZN_REG(op->dst), op->node);
    if (settle(op->ctx, st))
        return st;
    ZN_NEXT();
    ZN_OP(walkcall) : st = call(ZN_REG(op->dst), m_slots[op->node]);
    if (settle(op->ctx, st))
        return st;
    ZN_NEXT();
    ZN_OP(callee) :
    {
        // The walk's call() with the callee held until the arguments are in: a
        // function of this runner needs no count of its own.
        const SScriptNode &nd = m_slots[op->node];
        if (R->lastContainer.tag == ST_NULL && R->lastMemberName.isEmpty()) {
            if (CScriptFunction *f = directCallee(*op, L, R)) {
                callees[op->kind] = f;
                if (op->b)
                    R->currentLine.store(uint16_t(op->b), kRelaxed);
                ZN_NEXT();
            }
        }
        st = call(ZN_REG(op->dst), nd);
        if (settle(op->ctx, st))
            return st;
        op = ops + op->target;
        goto *kHandlers[op->entry];
    }
    ZN_OP(call) :
    {
        // callFunction after its arguments, which the registers hold.
        CScriptFunction *const function = callees[op->kind];
        CScriptValue &d = ZN_REG(op->dst);
        CScriptValue *const args = T + op->a - 1;
        if (__builtin_expect(R->thisValue.tag != ST_NULL, 0)) {
            st = callSaving(d, m_slots[op->node], function, args, op->b);
        } else {
            if (!R->enterCall()) {
                for (int i = 0; i < op->b; ++i)
                    args[i].release();
                st = scriptCallTooDeep(R);
                if (settle(op->ctx, st))
                    return st;
                ZN_NEXT();
            }
            SFastCall call(R, L);
            moveArguments(call.locals, args, op->b);
            st = call.enter(function, false);
            if (!st) {
                st = SFastRun::runCallee(d, function, R, call.locals);
                st = scriptCallLeave(R, m_slots[op->node].line, d, st == SS_RETURN ? 0 : st);
            }
        }
        if (settle(op->ctx, st))
            return st;
        ZN_NEXT();
    }
    ZN_OP(callleaves) :
    {
        // CALLEE, the arguments and CALL in one: the walk's call() when the
        // callee is no function of this runner or this is set.
        CScriptValue &d = ZN_REG(op->dst);
        if (CScriptFunction *const function = SFastRun::leavesCallee(op, L, R))
            st = SFastRun::callLeaves(op, function, d, R, L);
        else
            st = call(d, m_slots[op->node]);
        if (settle(op->ctx, st))
            return st;
        op += 1 + op->b;
        goto *kHandlers[op->entry];
    }
#undef ZN_REG
#undef ZN_NEXT
#undef ZN_OP
#undef ZN_REQUESTED
#undef ZN_ENTRIES
}

void CScriptCode::dropCompiled()
{
    m_fast.clear();
    m_fast.shrink_to_fit();
    m_fastState = 0;
}
