// The evaluator: walks a node tree of one store.
//
// Memory safety rule: no pointer into a script object (an assignment
// target, an element) is held across an evaluation that could run script
// code, since that code may grow, unshare or free the object. Values are
// therefore evaluated before targets are resolved.

#include "engine/lockedstring.h"
#include "script/scriptcallframe.h"
#include "script/scriptcode.h"
#include "script/scriptrunner.h"
#include "search/searchpattern.h"

#include <cmath>

namespace {
// Relaxed order keeps each load or store whole but orders no other memory around it, so a request
// stored from another thread takes effect at some later node rather than at a fixed point.
constexpr auto relaxed = std::memory_order_relaxed;

// Returns a locals object to its runner's pool however the call ends.
struct SLocalsLease {
    CScriptRunner *runner;
    CScriptObject *object;
    ~SLocalsLease() { runner->returnLocals(object); }
};
}  // namespace

// The table is one per process, not one per runner: a match replaces what an earlier match stored,
// whichever runner made it.
CScriptObject &scriptDollarTable()
{
    // A pointer rather than a static object, so no destructor runs at exit and code still running
    // then finds the table in place.
    static CScriptObject *table = new CScriptObject;  // kept to the end of the process
    return *table;
}

// ---------------------------------------------------------------------------
// Node store

CScriptCode::CScriptCode(CScriptRunner *runner, int capacityBytes) : m_runner(runner)
{
    // The capacity comes in bytes and is turned into a number of nodes, at least 2. It only
    // reserves room; the store still grows past it when nodes are added.
    m_slots.reserve(size_t(qMax(2, capacityBytes / int(sizeof(SScriptNode)))));
    // Links between nodes use index 0 for "nothing here", which is why no real node may get it.
    m_slots.emplace_back();  // slot 0 is never used
    memset(&m_slots[0], 0, sizeof(SScriptNode));
}

CScriptCode::~CScriptCode() = default;

// Appends a node and returns its index, or kErrorNode when the store is full. m_used has to stay
// equal to the number of slots, since it is handed out as the index of the slot just pushed. The
// walk keeps references to nodes while it evaluates others, and appending may move the slots, so
// nodes must not be added to a store that is being walked.
uint16_t CScriptCode::newNode(uint8_t kind, uint16_t line)
{
    // m_used counts slot 0 too, so kMaxScriptNodes is itself the last index given out: with m_used
    // equal to it the node still fits, one more and it is refused.
    if (m_used + 1 > uint32_t(kMaxScriptNodes) + 1)
        return kErrorNode;
    SScriptNode nd;
    // Clears the fields the caller does not fill in, so that unset links read as 0, meaning none.
    memset(&nd, 0, sizeof nd);
    nd.kind = kind;
    nd.line = line;
    m_slots.push_back(nd);
    return uint16_t(m_used++);
}

// Stores the UTF-16 units of the text directly in consecutive slots of the node array and returns
// the index of the first. No length is kept; a zero unit after the text marks its end.
uint16_t CScriptCode::newString(const QString &text)
{
    // Room for the text and its end mark, in pairs of slots. Counting 16 bytes a slot, 15 units
    // give 31 / 16 * 2 = 2 slots, exactly 30 bytes of text and 2 of end mark, while 16 units
    // already need 32 / 16 * 2 = 4.
    const size_t slots = size_t((text.size() + 16) / 16 * 2);
    if (m_used + slots > uint32_t(kMaxScriptNodes) + 1)
        return kErrorNode;
    const uint16_t first = uint16_t(m_used);
    SScriptNode zero;
    memset(&zero, 0, sizeof zero);
    // The slots are zeroed before the copy, and the part the text does not cover serves as the end
    // mark that stringAt relies on.
    m_slots.insert(m_slots.end(), slots, zero);
    memcpy(static_cast<void *>(&m_slots[first]), text.constData(), size_t(text.size()) * sizeof(char16_t));
    m_used += uint32_t(slots);
    return first;
}

// Index 0 and indexes past the used slots give a null string. Within the used range the index must
// be one that newString returned, because an ordinary node would be read as characters without
// notice.
QString CScriptCode::stringAt(uint16_t n) const
{
    if (n == 0 || n >= m_used)
        return QString();
    return QString::fromUtf16(stringUnits(n));
}

// Entries are keyed by node index, not by text, and found by a linear search. A later miss appends
// to the cache, so callers take the reference after their last nested evaluation, or copy the
// string as evaluateNew does.
const QString &CScriptCode::cachedString(uint16_t n)
{
    for (auto &entry : m_stringCache) {
        if (entry.first == n)
            return entry.second;
    }
    m_stringCache.emplace_back(n, stringAt(n));
    return m_stringCache.back().second;
}

// ---------------------------------------------------------------------------
// Functions

CScriptFunction::CScriptFunction(CScriptRunner *owner, const QString &source)
    : runner(owner), sourceName(source), code(owner, 256)
{
}

CScriptFunction::~CScriptFunction() = default;

// Runs the body with the given locals while the entry object is alive. The status comes back as
// evaluate gave it, so a return statement shows up as SS_RETURN here, whereas evaluateCall turns
// it into 0.
uint8_t CScriptFunction::invoke(CScriptRunner *R, CScriptValue &result, CScriptObject *localsObject)
{
    SFunctionEntry entry(R, this, localsObject);
    return code.evaluate(result, root);
}

// ---------------------------------------------------------------------------
// $-variables after a match

void setMatchVariables(CSearchPattern &pattern, const QString &subject)
{
    CScriptObject &table = scriptDollarTable();
    const QChar *base = subject.constData();
    // The match is given as pointers, so the pattern must have been run on this very string's
    // buffer for the differences to be offsets. For "abcde" with "cd" matched, begin is 2 and end
    // is 4, which gives "cd" for &, "ab" for the text before and "e" for the text after.
    const qsizetype begin = pattern.matchBeginChar() - base;
    const qsizetype end = pattern.matchEndChar() - base;
    table.setMember(QStringLiteral("&"), CScriptValue(subject.mid(begin, end - begin)));
    table.setMember(QStringLiteral("`"), CScriptValue(subject.left(begin)));
    table.setMember(QStringLiteral("'"), CScriptValue(subject.mid(end)));
    // Group index 0 is stored under "1" and index 8 under "9". All nine names are written after
    // every match, so none keeps a value from an earlier one.
    for (int k = 0; k < 9; ++k)
        table.setMember(QString::number(k + 1), CScriptValue(pattern.groupText(k)));
}

// ---------------------------------------------------------------------------
// The walk

uint8_t CScriptCode::checkLine(const SScriptNode &nd)
{
    // Decides whether a node's line is a place to pause, and pauses there. The result is 0 to go
    // on, or the status pauseAtBreak returned, which the callers pass up to end the walk.
    CScriptRunner *R = m_runner;
    const int req = R->request.load(relaxed);
    const int line = nd.line;
    bool want;
    // While running freely only the run-to line counts. Otherwise a step over wants lines at call
    // depth 0 and a step in wants a line at any depth; other requests want none.
    if (req == SR_RUN)
        want = R->runToLine.load(relaxed) == line;
    else
        want = (req == SR_STEP_OVER && R->callDepth.load(relaxed) == 0) || req == SR_STEP_IN;
    // Several nodes can carry the same line. Remembering the last one paused at keeps a single
    // step from stopping again at the next node of that line.
    if (!want || line == R->lastPausedLine)
        return 0;
    // A refusal leaves lastPausedLine as it was, so a later node of the same line asks again.
    if (IScriptExtensions *ext = scriptExtensions(); ext && !ext->canStop(R))
        return 0;
    R->lastPausedLine = line;
    // Depth is counted afresh from this pause, so that a following step over skips the calls made
    // from here and stops again at this level.
    R->callDepth.store(0, relaxed);
    return R->pauseAtBreak();
}

// The element a variable node reads: in its scope object, or in the current
// call's locals when it has none; null when the element does not exist.
__attribute__((always_inline)) inline const CScriptValue *CScriptCode::variable(const SScriptNode &nd) const
{
    // A plain read that never creates the element, unlike resolveTarget. The pointer goes into the
    // scope object, so it has to be used or copied before script code runs.
    CScriptObject *scope = nd.ptr ? static_cast<CScriptObject *>(nd.ptr) : m_runner->locals;
    return scope ? scope->elements.at(nd.imm) : nullptr;
}

// The checks made at every node before it is evaluated: a break or stop
// request, the run-to-return switch, the current line and the line check.
uint8_t CScriptCode::enterRequestedNode(const SScriptNode &nd)
{
    CScriptRunner *R = m_runner;
    const int req = R->request.load(relaxed);
    if (req != SR_RUN) {
        // A break request pauses at whatever node comes next, with or without a line, and without
        // asking checkLine.
        if (req == SR_BREAK) {
            if (const uint8_t st = R->pauseAtBreak())
                return st;
        } else if (req == SR_RUN_TO_RETURN && R->callDepth.load(relaxed) == 0) {
            // Back at depth 0, the request turns into a step in. The request is loaded again
            // below, so this same node's line can already be the one that pauses.
            R->request.store(SR_STEP_IN, relaxed);
        } else if (req == SR_STOP) {
            return SS_STOP;
        }
    }
    if (nd.line) {
        R->currentLine.store(nd.line, relaxed);
        // Kinds 9 and 10 are statement sequences. They set the current line but do not pause,
        // since pausing is left to the items they hold. The request is read anew because a pause
        // above may have changed it.
        if (nd.kind != 9 && nd.kind != 10 && (R->request.load(relaxed) != SR_RUN || R->runToLine.load(relaxed) != 0)) {
            if (const uint8_t st = checkLine(nd))
                return st;
        }
    }
    return 0;
}

// The same checks while nothing is requested come down to one load and one
// branch, then the current line and the run-to line for a node with a line.
__attribute__((always_inline)) inline uint8_t CScriptCode::enterNode(const SScriptNode &nd)
{
    CScriptRunner *R = m_runner;
    // The slow path does the whole set of checks, line included, so its result is returned and the
    // code below must not run as well.
    if (__builtin_expect(R->request.load(relaxed) != SR_RUN, 0))
        return enterRequestedNode(nd);
    if (nd.line) {
        R->currentLine.store(nd.line, relaxed);
        if (__builtin_expect(R->runToLine.load(relaxed) != 0, 0) && nd.kind != 9 && nd.kind != 10)
            return checkLine(nd);
    }
    return 0;
}

// An integer literal, or a variable holding an integer, read in place after
// its node's request check; false for anything else (nothing is changed).
__attribute__((always_inline)) inline bool CScriptCode::leafInt(uint16_t n, int &out) const
{
    const SScriptNode &c = m_slots[n];
    // A node with a line has to set the current line and may pause, and a pending request has to
    // be honoured, so both are left to the general walk. Since nothing has been changed on false,
    // the caller can evaluate the node from the start.
    if (c.line || m_runner->request.load(relaxed) != SR_RUN)
        return false;
    if (c.kind == 1) {
        out = c.imm;
        return true;
    }
    if (c.kind == 7) {
        const CScriptValue *e = variable(c);
        // The tag is compared as it stands, without deref, so a variable that refers to another
        // value takes the slower path that follows references.
        if (e && e->tag == ST_INT) {
            out = e->i;
            return true;
        }
    }
    return false;
}

// An operand: while nothing is requested (the same one load as any node's
// check), literals and variables are read in place and "+", "-" and calls
// skip the general walk; everything else is evaluated.
__attribute__((always_inline)) inline uint8_t CScriptCode::operand(CScriptValue &v, uint16_t n)
{
    const SScriptNode &c = m_slots[n];
    CScriptRunner *R = m_runner;
    if (R->request.load(relaxed) == SR_RUN) {
        if (!c.line) {
            if (c.kind == 1) {
                v.setInt(c.imm);
                return 0;
            }
            // A variable that does not exist reads as 0, just as it does in evaluate.
            if (c.kind == 7) {
                if (const CScriptValue *e = variable(c))
                    v = *e;
                else
                    v.setInt(0);
                return 0;
            }
            if (c.kind == 113 || c.kind == 115) {
                int a, b;
                // If only one side is a plain integer, additive starts over with both. Reading a
                // literal or a variable has no effect, so nothing is done twice.
                if (leafInt(c.c1, a) && leafInt(c.c2, b)) {
                    // Unsigned arithmetic makes overflow wrap instead of being undefined:
                    // 2147483647 + 1 gives -2147483648.
                    v.setInt(int(c.kind == 115 ? uint32_t(a) + uint32_t(b) : uint32_t(a) - uint32_t(b)));
                    return 0;
                }
                return additive(v, c);
            }
        } else if (c.kind == 205 && R->runToLine.load(relaxed) == 0) {
            // A call while nothing is requested: its node's checks come
            // down to setting the current line.
            R->currentLine.store(c.line, relaxed);
            return call(v, c);
        }
    }
    return evaluate(v, n);
}

__attribute__((always_inline)) inline uint8_t CScriptCode::operandPair(CScriptValue &l, CScriptValue &v,
                                                                       const SScriptNode &nd)
{
    // The left side is evaluated first, and the right side is left alone when the left ended with
    // SS_POSITION or above. Lower statuses do not stop the pair.
    const uint8_t st = operand(l, nd.c1);
    return st >= SS_POSITION ? st : operand(v, nd.c2);
}

uint8_t CScriptCode::evaluatePair(CScriptValue &l, CScriptValue &v, const SScriptNode &nd)
{
    const uint8_t st = evaluate(l, nd.c1);
    return st >= SS_POSITION ? st : evaluate(v, nd.c2);
}

// A wrapped expression's value: the wrapper's checks, then the operand.
__attribute__((always_inline)) inline uint8_t CScriptCode::wrappedValue(CScriptValue &v, uint16_t n)
{
    const SScriptNode &w = m_slots[n];
    if (w.kind != 98)
        return operand(v, n);
    // The wrapper's checks come before its content, so the current line is already set when an
    // error inside is reported.
    if (const uint8_t st = enterNode(w))
        return st;
    // An empty wrapper leaves v as the caller had it and still reports success.
    if (!w.c1 || w.c1 == kErrorNode)
        return 0;
    return operand(v, w.c1);
}

namespace {
// The arithmetic and bit operations of two values by the node kind of the
// binary operator ("<<" as a shift, "&" on integers).
void arithmetic(CScriptValue &r, uint8_t kind, const CScriptValue &l, const CScriptValue &v)
{
    switch (kind) {
    case 113:
        scriptSubtract(r, l, v);
        break;
    case 115:
        scriptAdd(r, l, v);
        break;
    case 116:
        scriptMultiply(r, l, v);
        break;
    case 117:
        scriptDivide(r, l, v);
        break;
    case 118:
        r.setInt(scriptIntModulo(l.toInt(), v.toInt()));
        break;
    case 119:
        // The count is cut to 0 through 31, because a larger shift of a 32-bit value is undefined:
        // a shift by 33 moves by 1, so 1 becomes 2. The unsigned operand lets bits run into the
        // sign and out of the top.
        r.setInt(int(uint32_t(l.toInt()) << (v.toInt() & 31)));
        break;
    case 120:
        // This shift keeps the sign and the next one fills with zeros: -8 shifted by 1 is -4 here
        // and 2147483644 there.
        r.setInt(l.toInt() >> (v.toInt() & 31));
        break;
    case 121:
        r.setInt(int(uint32_t(l.toInt()) >> (v.toInt() & 31)));
        break;
    case 128:
        r.setInt(l.toInt() & v.toInt());
        break;
    case 129:
        r.setInt(l.toInt() ^ v.toInt());
        break;
    // Kind 130 lands here, and so does any kind without a case of its own; evaluateAssign uses 130
    // as its fallback too.
    default:
        r.setInt(l.toInt() | v.toInt());
        break;
    }
}
}  // namespace

// "+" and "-" after their node's checks; integers in place.
uint8_t CScriptCode::additive(CScriptValue &r, const SScriptNode &nd)
{
    // Both operands go into local values and r is written only once both have succeeded. Code run
    // by the right side therefore cannot disturb the left value, and r keeps its content when an
    // operand ends the run.
    CScriptValue l, v;
    if (const uint8_t st = operandPair(l, v, nd); st >= SS_POSITION)
        return st;
    if (l.tag == ST_INT && v.tag == ST_INT) {
        const uint32_t a = uint32_t(l.i), b = uint32_t(v.i);
        r.setInt(int(nd.kind == 115 ? a + b : a - b));
    } else if (nd.kind == 115) {
        scriptAdd(r, l, v);
    } else {
        scriptSubtract(r, l, v);
    }
    return 0;
}

// A condition (wrapped): comparisons of two integers are decided in place.
__attribute__((always_inline)) inline uint8_t CScriptCode::condition(uint16_t n, bool &truth)
{
    const SScriptNode &w = m_slots[n];
    uint16_t e = n;
    if (w.kind == 98) {
        if (const uint8_t st = enterNode(w))
            return st;
        // For an empty wrapper e becomes 0. Slot 0 is all zero, so its kind matches no comparison,
        // and evaluate returns at once, leaving the fresh value to decide the truth.
        e = w.c1;
    }
    const SScriptNode &c = m_slots[e];
    // With a request pending the comparison goes through evaluate instead, so that the checks for
    // that request are made at the comparison's own node.
    if (c.kind >= 122 && c.kind <= 125 && m_runner->request.load(relaxed) == SR_RUN) {
        int a, b;
        if (leafInt(c.c1, a) && leafInt(c.c2, b)) {
            truth = scriptCompareInts(c.kind, a, b);
            return 0;
        }
        CScriptValue l, v;
        if (const uint8_t st = operandPair(l, v, c); st >= SS_POSITION)
            return st;
        if (l.tag == ST_INT && v.tag == ST_INT) {
            truth = scriptCompareInts(c.kind, l.i, v.i);
            return 0;
        }
        CScriptValue result;
        // Mixed or non-integer operands follow the general rules; the 0 or 1 that comes back is
        // turned into the truth value.
        compareValues(result, c.kind, l, v);
        truth = result.isTrue();
        return 0;
    }
    CScriptValue value;
    const uint8_t st = evaluate(value, e);
    if (st >= SS_POSITION)
        return st;
    truth = value.isTrue();
    return 0;
}

// A return statement, after the checks of its node: its value (0 without
// one) and status 209.
__attribute__((always_inline)) inline uint8_t CScriptCode::returnValue(CScriptValue &r, const SScriptNode &nd)
{
    // SS_RETURN is nonzero, so sequences stop at it and loops hand it on until the call that runs
    // the body turns it into 0. A value that ended with SS_POSITION or above keeps its own status
    // instead.
    if (nd.c1) {
        const uint8_t st = wrappedValue(r, nd.c1);
        if (st >= SS_POSITION)
            return st;
    } else {
        r.setInt(0);
    }
    return SS_RETURN;
}

// An if statement, after the checks of its node: its condition and the
// statement it chooses (0: none).
__attribute__((always_inline)) inline uint8_t CScriptCode::decideIf(const SScriptNode &nd, uint16_t &chosen)
{
    bool truth = false;
    if (const uint8_t st = condition(nd.c1, truth); st >= SS_POSITION)
        return st;
    // An if without an else has c3 as 0, which callers read as nothing to run.
    chosen = truth ? nd.c2 : nd.c3;
    return 0;
}

// Evaluates one node into r and returns 0 or a status that ends the surrounding statements. Last
// items, wrappers and chosen branches are followed by changing n in the loop rather than by
// recursion, so a long statement list needs no deeper native stack. Kinds without a case here go
// to evaluateKind.
uint8_t CScriptCode::evaluate(CScriptValue &r, uint16_t n)
{
    // No node means nothing to do: r is left unchanged, so callers that need a definite value have
    // to set it beforehand.
    if (n == kNoNode || n == kErrorNode)
        return 0;
    CScriptRunner *R = m_runner;
    // Nested expressions and script calls recurse through here, so the address of the current
    // frame is tested before going deeper. Running out of room ends the script instead of the
    // process.
    if (!R->stackFits(__builtin_frame_address(0)))
        return SS_STOP;
    for (;;) {  // a stop request ends the walk at enterNode
        const SScriptNode &nd = m_slots[n];
        // Made once per round, so nodes reached by changing n get the same checks as nodes reached
        // by a call.
        if (const uint8_t st = enterNode(nd))
            return st;
        switch (nd.kind) {
        case 1:
            r.setInt(nd.imm);
            return 0;
        case 7: {
            if (const CScriptValue *e = variable(nd))
                r = *e;
            else
                r.setInt(0);
            return 0;
        }
        case 9:
        case 10: {
            // The last item is followed in the loop: its status is the
            // sequence's either way.
            if (nd.c2) {
                const SScriptNode &item = m_slots[nd.c1];
                if (item.kind == 206) {
                    // An if statement is decided here; only the chosen
                    // statement is a nested evaluation.
                    uint16_t chosen = 0;
                    // Deciding the if here skips the nested evaluate for it, so the checks of its
                    // node have to be made by hand, and likewise for a return statement below.
                    if (const uint8_t st = enterNode(item))
                        return st;
                    if (const uint8_t st = decideIf(item, chosen))
                        return st;
                    if (chosen && chosen != kErrorNode) {
                        const SScriptNode &statement = m_slots[chosen];
                        if (statement.kind == 209) {
                            if (const uint8_t st = enterNode(statement))
                                return st;
                            return returnValue(r, statement);
                        }
                        // Any nonzero status ends the sequence, including those of break, continue
                        // and return, so the items after it do not run.
                        if (const uint8_t st = evaluate(r, chosen))
                            return st;
                    }
                } else if (const uint8_t st = evaluate(r, nd.c1)) {
                    return st;
                }
                n = nd.c2;
            } else {
                n = nd.c1;
                if (!n || n == kErrorNode)
                    return 0;
            }
            continue;
        }
        case 98:
            n = nd.c1;
            if (!n || n == kErrorNode)
                return 0;
            continue;
        case 113:
        case 115:
            return additive(r, nd);
        case 122:
        case 123:
        case 124:
        case 125: {
            CScriptValue l, v;
            // Same result as evaluateCompare, with a shortcut for two integers. Other types need
            // the conversion rules of compareValues.
            if (const uint8_t st = operandPair(l, v, nd); st >= SS_POSITION)
                return st;
            if (l.tag == ST_INT && v.tag == ST_INT)
                r.setInt(scriptCompareInts(nd.kind, l.i, v.i) ? 1 : 0);
            else
                compareValues(r, nd.kind, l, v);
            return 0;
        }
        case 205:
            return call(r, nd);
        case 206: {
            uint16_t chosen = 0;
            if (const uint8_t st = decideIf(nd, chosen))
                return st;
            n = chosen;
            if (!n)
                return 0;
            continue;  // the chosen statement's status is the if's
        }
        case 209:
            return returnValue(r, nd);
        default:
            return evaluateKind(r, nd, n);
        }
    }
}

uint8_t CScriptCode::evaluateKind(CScriptValue &r, const SScriptNode &nd, uint16_t n)
{
    CScriptRunner *R = m_runner;
    switch (nd.kind) {
    case 1:
        r.setInt(nd.imm);
        return 0;
    case 2:
        r.setReal(nd.real);
        return 0;
    case 3:
        r.setString(cachedString(nd.c1));
        return 0;
    case 7: {
        if (const CScriptValue *e = variable(nd))
            r = *e;
        else
            r.setInt(0);
        return 0;
    }
    case 11:
        return evaluateLoop(r, nd);
    case 13: {
        // A new object is made at each evaluation of the literal. It is deleted here only when the
        // pattern is not accepted, as it has then never been handed to r, which is released.
        CScriptRegexp *re = new CScriptRegexp;
        uint32_t flags = 0x1 | 0x10000;
        if (cachedString(nd.c2).contains(u'i'))
            flags |= 0x2;
        if (!re->pattern->setPattern(cachedString(nd.c1), flags)) {
            delete re;
            r.release();
        } else {
            r.setRegexp(re);
        }
        return 0;
    }
    case 104: {
        CScriptValue container, index;
        if (const uint8_t st = evaluatePair(container, index, nd); st >= SS_POSITION)
            return st;
        const int it = index.tagOf();
        // Numbers select an element by position and strings a member by name. An index of another
        // type reads as 0.
        if (it == ST_INT || it == ST_REAL) {
            container.getElement(index.toInt(), r);
        } else if (it == ST_STRING) {
            container.getMemberOrMethod(index.text(), r);
        } else {
            r.setInt(0);
        }
        // Left for a call that may follow: in a[i](x) this node is the callee, and evaluateCall
        // takes the container as the receiver. It is moved last because the reads above still need
        // it.
        R->lastContainer = std::move(container);
        return 0;
    }
    case 106:
    case 107:
    case 112: {
        CScriptValue v;
        const uint8_t st = evaluate(v, nd.c1);
        if (st >= SS_POSITION)
            return st;
        if (nd.kind == 106)
            r.setInt(v.isTrue() ? 0 : 1);
        else if (nd.kind == 107)
            r.setInt(~v.toInt());
        else if (v.tagOf() == ST_REAL)
            r.setReal(-v.toReal());
        else
            r.setInt(int(0u - uint32_t(v.toInt())));
        return 0;
    }
    case 108:
    case 109:
    case 110:
    case 111:
        return evaluateIncrement(r, nd);
    case 113:
    case 115:
    case 116:
    case 117:
    case 118:
    case 119:
    case 120:
    case 121:
    case 128:
    case 129:
    case 130: {
        CScriptValue l, v;
        if (const uint8_t st = evaluatePair(l, v, nd); st >= SS_POSITION)
            return st;
        // "<<" on a value with a built-in write member writes the right side instead of shifting.
        // The result is the left value, so s << a << b writes a, then b, to the same s.
        const CScriptValue *write = nd.kind == 119 ? l.memberPtr(QStringLiteral("write")) : nullptr;
        if (write && write->tag == ST_BUILTIN) {
            CScriptObject args;
            args.elements.set(0, v);
            CScriptValue scratch;
            write->fn(R, scratch, args.elements);
            CScriptValue copy(l);
            r = std::move(copy);
        } else if (nd.kind == 128 && l.tagOf() == ST_STRING && v.tagOf() == ST_STRING) {
            // The combined length is checked before the joined string is built. "&" joins only
            // when both sides are strings; otherwise it works on integers.
            checkScriptStringLength(l.textLength() + v.textLength());
            r.setString(l.text() + v.text());
        } else {
            arithmetic(r, nd.kind, l, v);
        }
        return 0;
    }
    case 122:
    case 123:
    case 124:
    case 125:
        return evaluateCompare(r, nd);
    case 126:
    case 127: {
        CScriptValue l, v;
        if (const uint8_t st = evaluatePair(l, v, nd); st >= SS_POSITION)
            return st;
        const bool eq = CScriptValue::equals(l, v);
        // One test for both operators: with unequal values eq is false, so kind 126 gives 0 and
        // kind 127 gives 1.
        r.setInt((nd.kind == 126) == eq ? 1 : 0);
        return 0;
    }
    case 131:
    case 132: {
        // The result is the value of the operand that decided, not 0 or 1: for kind 131, 5 and 7
        // give 7 while 0 and 7 give 0; for kind 132, 5 and 7 give 5. The second operand is not
        // evaluated when the first settles it.
        evaluate(r, nd.c1);
        const bool truth = r.isTrue();
        if ((nd.kind == 131) == truth)
            evaluate(r, nd.c2);
        return 0;
    }
    case 133: {
        CScriptValue cond;
        const uint8_t st = evaluate(cond, nd.c1);
        if (st >= SS_POSITION)
            return st;
        evaluate(r, cond.isTrue() ? nd.c2 : nd.c3);
        return 0;
    }
    case 135:
    case 136:
    case 137:
    case 138:
    case 139:
    case 140:
    case 141:
    case 142:
    case 143:
    case 144:
    case 145:
    case 146:
        return evaluateAssign(r, nd);
    case 147:
        // Both sides write to r, so the value of the right one remains.
        evaluate(r, nd.c1);
        evaluate(r, nd.c2);
        return 0;
    case 149: {
        CScriptValue container;
        const uint8_t st = evaluate(container, nd.c1);
        if (st >= SS_POSITION)
            return st;
        const QString &name = cachedString(nd.c2);
        // evaluateCall reads this name after evaluating its callee, for its length test and for
        // its message about a missing method.
        R->lastMemberName = name;
        const CScriptValue *c = container.deref();
        const int tag = c ? int(c->tag) : int(ST_NULL);
        if (tag == ST_MATH && name == u"PI") {
            r.setReal(3.141592653589793);
        } else if (name == u"length") {
            // An object gives its element count and a string its number of UTF-16 units. Any other
            // value counts as a single item, so the length of 12 is 1.
            if (tag == ST_OBJECT)
                r.setInt(c->o->count());
            else if (tag == ST_STRING)
                r.setInt(int(c->s->size()));
            else
                r.setInt(1);
        } else {
            container.getMemberOrMethod(name, r);
        }
        // c may point into container, so the move has to wait until the result has been taken.
        R->lastContainer = std::move(container);
        return 0;
    }
    case 150:
        return evaluateMatch(r, nd);
    case 199:
        r.setExtensionFunction(nd.imm, nd.ptr);
        return 0;
    case 200:
        return evaluateLiteral(r, nd);
    case 201:
    case 202:
        r.setInt(0);
        // The node kind doubles as the status. Loops look for SS_BREAK and take another low status
        // as the end of this round only, so they go on with the next one.
        return nd.kind;
    case 204:
    case 212:
        return evaluateLoop(r, nd);
    case 205:
        return evaluateCall(r, nd);
    case 206: {
        CScriptValue cond;
        const uint8_t st = evaluate(cond, nd.c1);
        if (st >= SS_POSITION)
            return st;
        return evaluate(r, cond.isTrue() ? nd.c2 : nd.c3);
    }
    case 208:
        return evaluateNew(r, nd);
    case 209:
        if (nd.c1) {
            const uint8_t st = evaluate(r, nd.c1);
            if (st >= SS_POSITION)
                return st;
        } else {
            r.setInt(0);
        }
        return SS_RETURN;
    case 210:
        r = R->thisValue;
        return 0;
    case 214: {
        // An optional condition guards the pause. Once it holds, the run pauses without the tests
        // of checkLine, so the same line pauses again each time it is reached.
        if (nd.c1) {
            CScriptValue cond;
            const uint8_t st = evaluate(cond, nd.c1);
            if (st >= SS_POSITION)
                return st;
            if (!cond.isTrue()) {
                r.setInt(0);
                return 0;
            }
        }
        R->currentLine.store(nd.line, relaxed);
        return R->pauseAtBreak();
    }
    default:
        (void)n;
        r.setInt(0);
        return 0;
    }
}

uint8_t CScriptCode::evaluateCompare(CScriptValue &r, const SScriptNode &nd)
{
    CScriptValue l, v;
    if (const uint8_t st = evaluatePair(l, v, nd); st >= SS_POSITION)
        return st;
    compareValues(r, nd.kind, l, v);
    return 0;
}

void CScriptCode::compareValues(CScriptValue &r, uint8_t kind, const CScriptValue &l, const CScriptValue &v)
{
    int cmp;
    const int tl = l.tagOf(), tv = v.tagOf();
    // One string is enough to compare both sides as text: 10 against "9" compares "10" with "9",
    // and 10 counts as less because '1' comes before '9'.
    if (tl == ST_STRING || tv == ST_STRING) {
        const QString a = l.toString(), b = v.toString();
        cmp = QStringView(a).compare(QStringView(b), Qt::CaseSensitive);
        // The cases below test for exactly -1, 0 and 1, so the sign of the comparison is reduced
        // to these.
        cmp = cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
    } else if (tl == ST_DATE && tv == ST_DATE) {
        const qint64 a = l.asTime(), b = v.asTime();
        cmp = a < b ? -1 : (a > b ? 1 : 0);
    } else if (tl == ST_REAL || tv == ST_REAL) {
        const double a = l.toReal(), b = v.toReal();
        // With 2 none of the four tests below holds, so each comparison with NaN gives 0, "<=" and
        // ">=" included.
        cmp = a < b ? -1 : (a > b ? 1 : (a == b ? 0 : 2));  // 2: unordered (NaN)
    } else {
        const int a = l.toInt(), b = v.toInt();
        cmp = a < b ? -1 : (a > b ? 1 : 0);
    }
    bool result;
    switch (kind) {
    case 122:
        result = cmp == -1;
        break;
    case 123:
        result = cmp == -1 || cmp == 0;
        break;
    case 124:
        result = cmp == 1;
        break;
    default:
        result = cmp == 1 || cmp == 0;
        break;
    }
    r.setInt(result ? 1 : 0);
}

// Finds the place an assignment writes to and makes missing elements and members on the way. Null
// means the node is not assignable, or an index failed. The pointer goes into a script object, so
// callers write through it at once and resolve again after running script code.
CScriptValue *CScriptCode::resolveTarget(uint16_t n)
{
    if (n == kNoNode || n == kErrorNode)
        return nullptr;
    CScriptRunner *R = m_runner;
    const SScriptNode &nd = m_slots[n];
    switch (nd.kind) {
    case 98:
        return resolveTarget(nd.c1);
    case 7: {
        CScriptObject *scope = nd.ptr ? static_cast<CScriptObject *>(nd.ptr) : R->locals;
        if (!scope)
            return nullptr;
        return scope->elements.ensure(nd.imm);
    }
    case 104: {
        // The index first: no script code runs once a target is held.
        CScriptValue index;
        // In a[f()][g()] this runs g for the outer node, then f for the inner one, and only then
        // looks up a, so no pointer is held while either runs.
        if (evaluate(index, nd.c2) >= SS_POSITION)
            return nullptr;
        CScriptValue *container = resolveTarget(nd.c1);
        if (!container)
            return nullptr;
        container = const_cast<CScriptValue *>(container->deref());
        if (!container)
            return nullptr;
        const int it = index.tagOf();
        if (it == ST_INT) {
            const int i = index.toInt();
            // A negative index has no element and so no target; nothing is converted or created
            // for it.
            if (i < 0)
                return nullptr;
            if (container->tag != ST_OBJECT)
                container->makeObject();
            // The object may be shared with other values. It is separated before a pointer into it
            // is given out, so that the write does not show through them.
            container->unshare();
            return container->o->elements.ensure(i);
        }
        if (it == ST_STRING) {
            const QString name = index.text();
            if (container->tag != ST_OBJECT)
                container->makeObject();
            container->unshare();
            if (CScriptValue *member = container->o->memberPtr(name))
                return member;
            return container->o->setMember(name, CScriptValue());
        }
        return nullptr;
    }
    case 149: {
        CScriptValue *container = resolveTarget(nd.c1);
        if (!container)
            return nullptr;
        // Compared before deref, which may lead to another value. A member of this is written
        // without unsharing, because the change has to reach the object that the other holders of
        // this see; evaluateNew depends on it.
        const bool isThis = container == &R->thisValue;
        container = const_cast<CScriptValue *>(container->deref());
        if (!container)
            return nullptr;
        if (container->tag != ST_OBJECT)
            container->makeObject();
        else if (!isThis)
            container->unshare();
        const QString &name = cachedString(nd.c2);
        if (CScriptValue *member = container->o->memberPtr(name))
            return member;
        return container->o->setMember(name, CScriptValue());
    }
    case 210:
        return &R->thisValue;
    default:
        return nullptr;
    }
}

// The line of an argument list's wrapper: the current line and its check
// (false: the run ends).
__attribute__((always_inline)) inline bool CScriptCode::argumentLine(const SScriptNode &nd)
{
    // The other half of the node checks is not needed here: a break or stop request is seen at the
    // argument's own node right after.
    if (nd.line) {
        CScriptRunner *R = m_runner;
        R->currentLine.store(nd.line, relaxed);
        if ((R->request.load(relaxed) != SR_RUN || R->runToLine.load(relaxed) != 0) && checkLine(nd))
            return false;
    }
    return true;
}

// evaluateArguments with the common case in place: one argument (not a
// list, not a wrapper) of a call that needs no targets.
__attribute__((always_inline)) inline bool CScriptCode::arguments(CScriptObject *localsObject, int &counter, uint16_t n,
                                                                  std::vector<uint16_t> *targets)
{
    if (n != kNoNode && n != kErrorNode && !targets) {
        const SScriptNode &w = m_slots[n];
        // Lists and doubled wrappers need the recursion of evaluateArguments. An empty wrapper
        // goes there as well and takes up no slot.
        if (w.kind == 98 && w.c1 && w.c1 != kErrorNode && m_slots[w.c1].kind != 147 && m_slots[w.c1].kind != 98) {
            if (!argumentLine(w))
                return false;
            // The slot lies in the callee's locals. Variables in the argument still resolve
            // through the caller's locals, since the arguments are evaluated before the function
            // is entered.
            CScriptValue *slot = localsObject->elements.ensure(counter);
            ++counter;
            return operand(*slot, w.c1) < SS_POSITION;
        }
    }
    return evaluateArguments(localsObject, counter, n, targets);
}

bool CScriptCode::evaluateArguments(CScriptObject *localsObject, int &counter, uint16_t n,
                                    std::vector<uint16_t> *targets)
{
    if (n == kNoNode || n == kErrorNode)
        return true;
    const SScriptNode *nd = &m_slots[n];
    if (nd->kind == 98) {
        if (!argumentLine(*nd))
            return false;
        n = nd->c1;
        if (n == kNoNode || n == kErrorNode)
            return true;
        nd = &m_slots[n];
    }
    if (nd->kind == 147) {
        // A list node is flattened left to right. The shared counter gives the next free slot, so
        // f(a, b, c) fills 0, 1 and 2 however the list nodes are nested.
        if (!evaluateArguments(localsObject, counter, nd->c1, targets))
            return false;
        return evaluateArguments(localsObject, counter, nd->c2, targets);
    }
    CScriptValue *slot = localsObject->elements.ensure(counter);
    ++counter;
    const uint8_t st = operand(*slot, n);
    // One entry for each slot filled, in step with the counter, so that targets[k] is the node of
    // argument k for a count that began at 0.
    if (targets)
        targets->push_back(n);  // resolved again when the call writes back
    return st < SS_POSITION;
}

uint8_t CScriptCode::evaluateIncrement(CScriptValue &r, const SScriptNode &nd)
{
    CScriptValue *target = resolveTarget(nd.c1);
    if (!target) {
        r.setInt(0);
        return 0;
    }
    // Kinds 108 and 109 add and 110 and 111 subtract; 108 and 110 yield the new value. From an
    // integer 5, kind 109 leaves 6 and yields 5, while kind 110 leaves 4 and yields 4.
    const int delta = (nd.kind == 108 || nd.kind == 109) ? 1 : -1;
    const bool prefix = nd.kind == 108 || nd.kind == 110;
    CScriptValue before(*target);
    if (target->tagOf() == ST_REAL)
        target->assignThrough(CScriptValue(target->toReal() + delta));
    else
        target->assignThrough(CScriptValue(int(uint32_t(target->toInt()) + uint32_t(delta))));
    if (prefix) {
        const CScriptValue *now = target->deref();
        r = now ? CScriptValue(*now) : CScriptValue();
    } else {
        r = std::move(before);
    }
    return 0;
}

uint8_t CScriptCode::evaluateAssign(CScriptValue &r, const SScriptNode &nd)
{
    CScriptRunner *R = m_runner;
    CScriptValue value;
    // The right side may run script code that moves or frees the target, so its value is complete
    // before the target is looked up.
    const uint8_t st = evaluate(value, nd.c2);
    if (nd.kind == 135 && st)
        return st;
    // A stop that came up during the evaluation ends the assignment before the target is created
    // or changed.
    if (R->request.load(relaxed) == SR_STOP)
        return SS_STOP;
    CScriptValue *target = resolveTarget(nd.c1);
    if (!target) {
        r.setInt(0);
        return 0;
    }
    if (nd.kind == 135) {
        target->assignThrough(value);
        // The value is moved out only after it has been stored; the other order would store an
        // emptied value.
        r = std::move(value);
    } else {
        CScriptValue result;
        const CScriptValue *cur = target->deref();
        // A copy, because cur points into the target that is about to be overwritten. A target
        // that leads nowhere counts as an empty value.
        const CScriptValue current = cur ? *cur : CScriptValue();
        // x op= y is x = x op y with the plain operation: "&=" never joins
        // strings and "<<=" never writes to a stream object.
        static constexpr uint8_t kBinaryOf[] = {115, 113, 116, 117, 118, 119, 120, 121, 128, 129, 130};
        // The kinds 136 to 146 follow the order of the table: 136 is index 0 and means 115,
        // addition; 144 is index 8 and means 128, the bitwise and.
        const int index = nd.kind - 136;
        arithmetic(result, index >= 0 && index < 11 ? kBinaryOf[index] : 130, current, value);
        target->assignThrough(result);
        r = std::move(result);
    }
    // With tracing on, the assigned value is written out while stepping, at the level of the last
    // pause only. A run to the return shows plain assignments and leaves out compound ones.
    if (R->trace && R->callDepth.load(relaxed) == 0) {
        const int req = R->request.load(relaxed);
        if (req == SR_STEP_OVER || req == SR_STEP_IN || (req == SR_RUN_TO_RETURN && nd.kind == 135)) {
            scriptOutput(QStringLiteral("代入値：") + r.toString(true) + QStringLiteral("\r\n"));
            postFlushOutput();
        }
    }
    return 0;
}

uint8_t CScriptCode::evaluateMatch(CScriptValue &r, const SScriptNode &nd)
{
    CScriptValue l, v;
    if (const uint8_t st = evaluatePair(l, v, nd); st >= SS_POSITION)
        return st;
    const bool lr = l.tagOf() == ST_REGEXP, vr = v.tagOf() == ST_REGEXP;
    // Exactly one side must be a regular expression, in either position. Two of them, or none,
    // count as no match.
    if (lr == vr) {
        r.setInt(0);
        return 0;
    }
    const CScriptValue *re = (lr ? l : v).deref();
    // The subject is held here for the whole match, because the pattern's positions point into its
    // buffer and setMatchVariables turns them into offsets.
    const QString subject = (lr ? v : l).toString();
    CSearchPattern &pattern = *static_cast<CScriptRegexp *>(re->counted)->pattern;
    const QChar *b = subject.constData();
    if (pattern.find(b, b + subject.size(), b)) {
        setMatchVariables(pattern, subject);
        r.setInt(1);
    } else {
        // A failed match leaves the $-variables of the last successful one in place.
        r.setInt(0);
    }
    return 0;
}

uint8_t CScriptCode::evaluateLiteral(CScriptValue &r, const SScriptNode &nd)
{
    CScriptRunner *R = m_runner;
    // A literal without items is the integer 0, not an empty object.
    if (!nd.c2) {
        r.setInt(0);
        return 0;
    }
    CScriptValue object;
    object.makeObject();
    int counter = 0;
    if (!evaluateArguments(object.o, counter, nd.c2))
        return SS_STOP;
    // c1 selects the list of member names, with 0xFFFF for none. Names are bound to elements by
    // position as far as both go: with two names and three values the third value has only its
    // index.
    if (nd.c1 != 0xFFFF && nd.c1 < R->memberNameLists.size()) {
        const QStringList &names = R->memberNameLists[nd.c1];
        for (int k = 0; k < names.size() && k < object.o->count(); ++k)
            object.o->mapName(names.at(k), k);
    }
    r = std::move(object);
    return 0;
}

uint8_t CScriptCode::evaluateLoop(CScriptValue &r, const SScriptNode &nd)
{
    CScriptRunner *R = m_runner;
    if (nd.kind == 11) {
        CScriptValue collection;
        const uint8_t st = evaluate(collection, nd.c2);
        if (st >= SS_POSITION)
            return st;
        // Tried once before the first round, so a loop whose variable cannot be assigned ends
        // without running the body.
        if (!resolveTarget(nd.c1))
            return 0;
        CScriptObject *object = collection.asObject();
        if (!object)
            return 0;
        // The collection is evaluated once and held by its own value here, while the count is read
        // again in each round.
        for (int i = 0; i < object->count(); ++i) {
            if (!R->spendBudget())
                return SS_STOP;
            QString name;
            object->nameOfIndex(i, name);
            CScriptValue *target = resolveTarget(nd.c1);  // again: the body may have moved it
            if (!target)
                return 0;
            // The loop variable receives the name belonging to the index, not the element's value.
            target->assignThrough(CScriptValue(name));
            const uint8_t bs = evaluate(r, nd.c3);
            // Break ends the loop with status 0, so the statements after it go on. A return or a
            // higher status is passed up, and any other status leads to the next round.
            if (bs == SS_BREAK)
                break;
            if (bs == SS_RETURN || bs >= SS_POSITION)
                return bs;
        }
        return 0;
    }
    if (nd.kind == 204) {
        CScriptValue scratch;
        evaluate(scratch, nd.c1);
        // The loop's clauses sit in a node of their own: c1 is the condition, c2 the step and c3
        // the body.
        const SScriptNode &clauses = m_slots[nd.c2];
        for (;;) {
            // Charged in every round, so even a loop with an empty body and no condition comes to
            // an end when the budget runs out.
            if (!R->spendBudget())
                return SS_STOP;
            if (clauses.c1) {
                CScriptValue cond;
                const uint8_t cs = evaluate(cond, clauses.c1);
                if (cs >= SS_POSITION)
                    return cs;
                if (!cond.isTrue())
                    return 0;
            }
            const uint8_t bs = evaluate(r, clauses.c3);
            if (bs == SS_BREAK)
                return 0;
            if (bs == SS_RETURN || bs >= SS_POSITION)
                return bs;
            // The step has its own value, so r keeps what the body left. A continue also gets
            // here, since its status is not among those tested above.
            CScriptValue stepValue;
            const uint8_t ss = evaluate(stepValue, clauses.c2);
            if (ss >= SS_POSITION)
                return ss;
        }
    }
    // while
    for (;;) {
        if (!R->spendBudget())
            return SS_STOP;
        CScriptValue cond;
        const uint8_t cs = evaluate(cond, nd.c1);
        if (cs >= SS_POSITION)
            return cs;
        if (!cond.isTrue())
            return 0;
        const uint8_t bs = evaluate(r, nd.c2);
        if (bs == SS_BREAK)
            return 0;
        if (bs == SS_RETURN || bs >= SS_POSITION)
            return bs;
    }
}

// A call of a script function read from a plain variable while no receiver
// is pending: no callee copy, no receiver and no dispatch on the kind.
uint8_t CScriptCode::callFunction(CScriptValue &r, const SScriptNode &nd, CScriptFunction *function)
{
    CScriptRunner *R = m_runner;
    if (!R->spendBudget())
        return SS_STOP;
    // A function of this runner is kept by the runner to its end; any other
    // is held by its count for the call.
    SCallFrame frame(R, function->runner == R ? nullptr : function);
    int counter = 0;
    // The arguments are evaluated before the callee is run, so they see the caller's variables. A
    // failure ends the run without running the callee.
    if (!arguments(frame.locals, counter, nd.c2, nullptr))
        return SS_STOP;
    return scriptRunCallee(frame, r, nd, function);
}

// A call: a script function in a plain variable, while no receiver is
// pending, goes straight to callFunction; everything else to evaluateCall.
__attribute__((always_inline)) inline uint8_t CScriptCode::call(CScriptValue &r, const SScriptNode &nd)
{
    CScriptRunner *R = m_runner;
    const SScriptNode &callee = m_slots[nd.c1];
    // A leftover container or member name belongs to a method call, which needs the receiver
    // handling and the clearing of the name in evaluateCall.
    if (callee.kind == 7 && !callee.line && R->request.load(relaxed) == SR_RUN && R->lastContainer.tag == ST_NULL
        && R->lastMemberName.isEmpty()) {
        const CScriptValue *e = variable(callee);
        if (e && e->tag == ST_FUNCTION && e->f)
            return callFunction(r, nd, e->f);
    }
    return evaluateCall(r, nd);
}

uint8_t CScriptCode::evaluateCall(CScriptValue &r, const SScriptNode &nd)
{
    CScriptRunner *R = m_runner;
    // Cleared before the callee is evaluated, so that a name found afterwards comes from this
    // callee and not from an earlier member read.
    if (!R->lastMemberName.isEmpty())
        R->lastMemberName.clear();
    // A variable callee is read in place, after the same request check as
    // any node, rather than copied through a nested evaluation.
    const SScriptNode &callee = m_slots[nd.c1];
    const bool plain = callee.kind == 7 && !callee.line && R->request.load(relaxed) == SR_RUN;
    const CScriptValue *e = plain ? variable(callee) : nullptr;
    if (e && e->tag == ST_FUNCTION && e->f && R->lastContainer.tag == ST_NULL)
        return callFunction(r, nd, e->f);
    CScriptValue f;  // the callee's value when it is not a plain variable
    const CScriptValue *fv;
    if (plain) {
        fv = e ? e->deref() : nullptr;
    } else {
        // For a member or element callee this also sets lastContainer, from which the receiver is
        // taken below.
        if (const uint8_t st = evaluate(f, nd.c1); st >= SS_POSITION)
            return st;
        fv = f.deref();
    }
    const int tag = fv ? int(fv->tag) : int(ST_NULL);
    // Reading length already gave the number, so x.length() simply returns it. A plain variable
    // callee cannot get here, because the name was cleared and nothing has set it since.
    if (tag == ST_INT && R->lastMemberName == u"length") {
        r = std::move(f);
        return 0;
    }
    // A function value without a function behind it is treated like one that cannot be called.
    // Both end the run after a message that names the method if there is one.
    if ((tag != ST_FUNCTION && tag != ST_BUILTIN && tag != ST_EXTFUNCTION) || (tag == ST_FUNCTION && !fv->f)) {
        if (!R->lastMemberName.isEmpty())
            scriptHostMessage(QStringLiteral("'%1' はオブジェクトのメソッドではありません。").arg(R->lastMemberName));
        else
            scriptHostMessage(QStringLiteral("関数以外をコールしようとしました。"));
        return SS_STOP;
    }
    if (!R->spendBudget())
        return SS_STOP;
    // What the dispatch needs, taken before the arguments run code that may
    // overwrite the value the callee came from; a script function is held
    // by its count for the call.
    const BuiltinFunction builtin = tag == ST_BUILTIN ? fv->fn : nullptr;
    const int library = fv->aux;
    void *const address = fv->p;
    SCallFrame frame(R, tag == ST_FUNCTION ? fv->f : nullptr);
    CScriptValue receiver;
    // Copied before the arguments are evaluated, because a member read inside them replaces
    // lastContainer.
    if (R->lastContainer.tag != ST_NULL)
        receiver = R->lastContainer;
    int counter = 0;
    // Filled for extension functions only, as these are the ones that can hand changed arguments
    // back.
    std::vector<uint16_t> targets;
    if (!arguments(frame.locals, counter, nd.c2, tag == ST_EXTFUNCTION ? &targets : nullptr))
        return SS_STOP;
    if (const uint8_t st = frame.enter(&receiver))
        return st;
    uint8_t st;
    switch (tag) {
    case ST_FUNCTION: {
        SFunctionEntry entry(R, frame.function, frame.locals);
        st = frame.function->code.runBody(r, frame.function->root);
        // A return ends at the function it belongs to; passed on, it would end the caller's
        // statements too.
        if (st == SS_RETURN)
            st = 0;
        break;
    }
    case ST_BUILTIN:
        builtin(R, r, frame.locals->elements);
        st = 0;
        break;
    default:
        if (IScriptExtensions *ext = scriptExtensions()) {
            std::vector<SExtWriteBack> writes;
            st = ext->call(R, frame.locals, &writes, r, library, address);
            // Changed arguments go back to the variables, elements and
            // members they came from; a literal has no target.
            for (const SExtWriteBack &w : writes)
                if (w.index >= 0 && size_t(w.index) < targets.size())
                    if (CScriptValue *target = resolveTarget(targets[size_t(w.index)]))
                        target->assignThrough(w.value);
        } else {
            st = 0;
        }
        break;
    }
    return frame.leave(nd, r, st);
}

uint8_t CScriptCode::evaluateNew(CScriptValue &r, const SScriptNode &nd)
{
    CScriptRunner *R = m_runner;
    // A copy rather than the cache's reference, since the name is used again later on.
    const QString name = cachedString(nd.c1);
    const CScriptValue *cv = R->classTable.memberPtr(name);
    if (!cv || cv->tag != ST_CLASS) {
        scriptHostMessage(QStringLiteral("new の直後にクラス名が指定されていません。"));
        return SS_STOP;
    }
    CScriptClass *cls = cv->c;
    // Members of the bases first (outermost base first), then the class's own.
    std::vector<CScriptClass *> chain{cls};
    for (CScriptClass *c = cls; !c->baseName.isEmpty();) {
        const CScriptValue *bv = R->classTable.memberPtr(c->baseName);
        // A base that is not in the class table ends the chain without a message; the object then
        // has the members of the classes found so far.
        if (!bv || bv->tag != ST_CLASS)
            break;
        c = bv->c;
        if (std::find(chain.begin(), chain.end(), c) != chain.end())
            break;  // a class that extends itself through a redefinition
        chain.push_back(c);
    }
    CScriptValue object;
    object.makeObject();
    // Walked from the far end so that nearer classes overwrite: for C on B on A the chain is C, B,
    // A and the members are set from A, then B, then C.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (const auto &entry : (*it)->members.namesInOrder()) {
            if (const CScriptValue *m = (*it)->members.elements.at(entry.first))
                object.o->setMember(entry.second, *m);
        }
    }
    r = object;
    // The constructor is the class's own member with the class's name; constructors of the bases
    // are not called. Without one the arguments are not evaluated at all.
    const CScriptValue *ctor = cls->members.memberPtr(name);
    if (ctor && ctor->tag == ST_FUNCTION) {
        // Holding the function's value here keeps it for the call even if the constructor changes
        // the class's member.
        CScriptValue ctorValue(*ctor);
        SLocalsLease lease{R, R->takeLocals()};
        int counter = 0;
        if (!evaluateArguments(lease.object, counter, nd.c2))
            return SS_STOP;
        if (!R->enterCall()) {
            scriptHostMessage(scriptTooDeepMessage());
            // The stop request makes the whole run end at the next node check, not just this
            // expression.
            R->request.store(SR_STOP, relaxed);
            return SS_STOP;
        }
        // Saved and put back around the call, because the runner has one this for all levels. The
        // arguments above were evaluated with the caller's.
        CScriptValue savedThis = std::move(R->thisValue);
        R->thisValue = r;
        CScriptValue scratch;
        ctorValue.f->invoke(R, scratch, lease.object);
        // The constructor changed the object in place through this.
        r = R->thisValue;
        R->thisValue = std::move(savedThis);
        R->leaveCall();
    }
    // The status of the constructor's body is not used, so a stop raised inside it is recognised
    // by the request.
    return R->request.load(relaxed) == SR_STOP ? SS_STOP : 0;
}
