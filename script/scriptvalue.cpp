/*
 * Implements the value type the script language works with, its growable element array, its
 * objects with numbered and named members, and the arithmetic and number text built on them. A
 * value owns its string alone, while objects, functions, classes, files and regexps are shared by
 * count. Assigning an object therefore just raises a count, and the writers copy a shared object
 * before they change it. A reference holds an object and an index and is resolved again at each
 * use. Because source, target and result may overlap, or sit in storage that is about to move, the
 * code takes copies before it releases or grows.
 */
#include "script/scriptvalue.h"

#include "script/scriptcode.h"
#include "search/searchpattern.h"

#include <QDateTime>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>

// ---------------------------------------------------------------------------
// Shared payloads

CScriptRegexp::CScriptRegexp() : pattern(new CSearchPattern) {}
CScriptRegexp::~CScriptRegexp()
{
    delete pattern;
}

CScriptObject &scriptMethodTable()
{
    static CScriptObject *table = new CScriptObject;  // kept to the end of the process
    return *table;
}

// A length equal to the limit still passes. Callers check the size, and the exception unwinds
// through their guards just like a failed allocation.
void checkScriptStringLength(qsizetype length)
{
    if (length > kMaxScriptStringLength)
        throw std::bad_alloc();
}

// ---------------------------------------------------------------------------
// Releasing objects without deep recursion: an object freed while another
// is being freed joins a work list that the outermost release drains.

namespace {
// One pair per thread, so releases on different threads do not queue into each other's list. The
// list is created at the first nested release and then reused.
thread_local bool t_releasing = false;
thread_local std::vector<CScriptObject *> *t_pending = nullptr;

void destroyObject(CScriptObject *object)
{
    delete object;
}
}  // namespace

// Drops one count and frees the object at zero. For a chain a -> b -> c, deleting a releases b,
// which is queued; the loop then deletes b, which queues c. The native stack stays equally shallow
// for a chain of any length.
void releaseScriptObject(CScriptObject *object)
{
    if (!object || --object->refCount > 0)
        return;
    // We get here from the destructor of an element of the object being deleted further up the
    // stack. Deleting at once would nest one level per link of the chain.
    if (t_releasing) {
        if (!t_pending)
            t_pending = new std::vector<CScriptObject *>;
        t_pending->push_back(object);
        return;
    }
    t_releasing = true;
    destroyObject(object);
    while (t_pending && !t_pending->empty()) {
        // Take the entry off before destroying it: the destructor may push more objects onto this
        // same vector.
        CScriptObject *next = t_pending->back();
        t_pending->pop_back();
        destroyObject(next);
    }
    t_releasing = false;
}

// ---------------------------------------------------------------------------
// CScriptValue

void CScriptValue::copyFromSlow(const CScriptValue &other)
{
    // Overwrites the fields without releasing them, so this value must own nothing yet. The raw
    // copy comes first; the switch then gives the new value its own string or its own count.
    tag = other.tag;
    flags = other.flags;
    aux = other.aux;
    bits = other.bits;
    switch (tag) {
    case ST_STRING:
        // Replaces the pointer copied with the bits; otherwise both values would delete the same
        // string.
        s = new QString(*other.s);
        break;
    case ST_OBJECT:
        // Flag 0x01 marks an object value that holds no count. The copy inherits the flag, and
        // releaseSlow tests it too, so count and release stay balanced; someone else must keep the
        // object alive meanwhile.
        if (!(flags & 0x01) && o)
            ++o->refCount;
        break;
    case ST_FUNCTION:
    case ST_CLASS:
    case ST_FILE:
    case ST_REGEXP:
        if (counted)
            ++counted->refCount;
        break;
    default:
        break;
    }
}

// Copies first and swaps afterwards, because other may live inside the object this value is
// holding. The old content goes away with the local copy, when nothing needs it any more.
void CScriptValue::assignSlow(const CScriptValue &other)
{
    CScriptValue copy(other);
    swap(copy);
}

// Gives up what the tag says is owned, then resets the value to null so that a second release does
// nothing. References, built-ins and ids fall to the default case because they hold no count.
void CScriptValue::releaseSlow()
{
    switch (tag) {
    case ST_STRING:
        delete s;
        break;
    case ST_OBJECT:
        if (!(flags & 0x01))
            releaseScriptObject(o);
        break;
    case ST_FUNCTION:
    case ST_CLASS:
    case ST_FILE:
    case ST_REGEXP:
        if (counted && --counted->refCount <= 0)
            delete counted;
        break;
    default:
        break;
    }
    tag = ST_NULL;
    flags = 0;
    aux = 0;
    bits = 0;
}

void CScriptValue::setString(const QString &text)
{
    // text may be the very string this value owns, so it is copied before the release deletes it.
    QString *copy = new QString(text);
    release();
    tag = ST_STRING;
    s = copy;
}

void CScriptValue::setDate(qint64 seconds)
{
    release();
    tag = ST_DATE;
    t = seconds;
}

// No count is raised here, yet releaseSlow lowers one for the counted tags. For those the caller
// has to hand over a count of its own together with the pointer.
void CScriptValue::setTagged(uint8_t newTag, void *pointer)
{
    release();
    tag = newTag;
    p = pointer;
}

void CScriptValue::setId(uint8_t newTag, int id)
{
    release();
    tag = newTag;
    i = id;
}

// Takes over the caller's count of re instead of adding one; setFile below does the same.
void CScriptValue::setRegexp(CScriptRegexp *re)
{
    release();
    tag = ST_REGEXP;
    counted = re;
}

void CScriptValue::setFile(CScriptFileBase *file)
{
    release();
    tag = ST_FILE;
    counted = file;
}

// Two fields carry this type: aux the library index and p the address. Neither is owned, so a
// release just forgets them.
void CScriptValue::setExtensionFunction(int libraryIndex, void *address)
{
    release();
    tag = ST_EXTFUNCTION;
    aux = libraryIndex;
    p = address;
}

void CScriptValue::setBuiltin(BuiltinFunction function)
{
    release();
    tag = ST_BUILTIN;
    flags = 0x01;
    fn = function;
}

// Stores object and index without raising the count, so the object has to outlive the reference.
// An index, unlike an element pointer, stays valid when the element array is reallocated.
void CScriptValue::setReference(CScriptObject *object, int index)
{
    release();
    tag = ST_REFERENCE;
    o = object;
    aux = index;
}

// Looks the element up anew on each call and yields null when the object or the element is
// missing. The pointer holds until the array grows, so it should not be kept across a write.
const CScriptValue *CScriptValue::derefSlow() const
{
    if (!o)
        return nullptr;
    return o->elements.at(aux);
}

// This accessor and the ones after it follow a reference but do not convert: a value of another
// type gives null, 0 or an empty string. An integer 5 asked for its time gives 0, not 5.
CScriptObject *CScriptValue::asObject() const
{
    const CScriptValue *v = deref();
    return v && v->tag == ST_OBJECT ? v->o : nullptr;
}

CScriptFunction *CScriptValue::asFunction() const
{
    const CScriptValue *v = deref();
    return v && v->tag == ST_FUNCTION ? v->f : nullptr;
}

qint64 CScriptValue::asTime() const
{
    const CScriptValue *v = deref();
    return v && v->tag == ST_DATE ? v->t : 0;
}

int CScriptValue::asView() const
{
    const CScriptValue *v = deref();
    return v && v->tag == ST_VIEW ? v->i : 0;
}

int CScriptValue::asDocument() const
{
    const CScriptValue *v = deref();
    return v && v->tag == ST_DOCUMENT ? v->i : 0;
}

int CScriptValue::asOutlineBar() const
{
    const CScriptValue *v = deref();
    return v && v->tag == ST_OUTLINEBAR ? v->i : 0;
}

QString CScriptValue::text() const
{
    const CScriptValue *v = deref();
    return v && v->tag == ST_STRING ? *v->s : QString();
}

namespace {
// Reads the longest leading number and ignores the rest: "12ab" gives 12, "0x1F" gives 1 * 16 + 15
// = 31, and "abc" or " 5" gives 0. The hex prefix is recognised at the very start, so "-0x10"
// stops at the x and gives 0.
int parseIntText(const QString &text)
{
    const QChar *p = text.constData();
    const QChar *e = p + text.size();
    // Unsigned, so that too many digits wrap modulo 2^32 instead of overflowing a signed int:
    // "4294967297" gives 1.
    uint32_t acc = 0;
    if (e - p >= 2 && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
        p += 2;
        for (; p < e; ++p) {
            const char16_t c = p->unicode();
            int digit;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            else
                break;
            acc = acc * 16 + uint32_t(digit);
        }
        return int(acc);
    }
    bool negative = false;
    if (p < e && *p == u'-') {
        negative = true;
        ++p;
    }
    for (; p < e && p->unicode() >= u'0' && p->unicode() <= u'9'; ++p)
        acc = acc * 10 + uint32_t(p->unicode() - u'0');
    return int(negative ? 0u - acc : acc);
}

// Cuts toward zero (-2.9 gives -2) and clamps to the int range. NaN and out-of-range values must
// be caught before the cast, which is undefined for them.
int realToInt(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return 2147483647;
    if (d <= -2147483648.0)
        return int(0x80000000u);
    return int(d);
}
}  // namespace

// Strings go through the integer reader, so "2.9" gives 2 and "1e3" gives 1, where toReal gives
// 1000 for the latter. Types without a number, null included, count as 0.
int CScriptValue::toIntSlow() const
{
    const CScriptValue *v = deref();
    if (!v)
        return 0;
    switch (v->tag) {
    case ST_INT:
        return v->i;
    case ST_REAL:
        return realToInt(v->d);
    case ST_STRING:
        return parseIntText(*v->s);
    default:
        return 0;
    }
}

// A string converts by its leading number, so " 1.5kg" gives 1.5; text that starts with no number
// gives 0.
double CScriptValue::toReal() const
{
    const CScriptValue *v = deref();
    if (!v)
        return 0;
    switch (v->tag) {
    case ST_INT:
        return v->i;
    case ST_REAL:
        return v->d;
    case ST_STRING:
        return scriptParseReal(v->s->constData(), v->s->constData() + v->s->size());
    default:
        return 0;
    }
}

namespace {
// Objects are printed up to this depth; deeper ones print as {...}.
constexpr int kMaxPrintDepth = 200;
thread_local int t_printDepth = 0;
// The objects on the path from the outermost one down to the current one, not everything printed
// so far. A sibling that occurs twice is printed in full twice; an object met again inside itself
// prints as {...}.
thread_local std::vector<const CScriptObject *> t_printing;

// Counts seconds since the epoch and shows them in local time, which is what Qt uses when no time
// zone is passed.
QString dateText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// Recurses through toString(true) for each member. A list prints as {1, "a"}, named members as {x
// : 1}, an empty object as {object}, and an object whose single element leads back to itself as
// {{...}}.
void appendObjectText(QString &out, const CScriptObject *object)
{
    out += u'{';
    bool seen = false;
    for (const CScriptObject *o : t_printing)
        seen = seen || o == object;
    if (seen || t_printDepth >= kMaxPrintDepth) {
        out += QStringLiteral("...");
    } else {
        t_printing.push_back(object);
        ++t_printDepth;
        // Undoes both steps even when the length check throws; otherwise the next print on this
        // thread would start with a stale path and depth.
        struct Guard {
            ~Guard()
            {
                --t_printDepth;
                t_printing.pop_back();
            }
        } guard;
        // Once an object has names, just the named members are printed, in index order; elements
        // without a name are left out.
        if (object->hasNames()) {
            bool first = true;
            for (const auto &entry : object->namesInOrder()) {
                if (!first)
                    out += QStringLiteral(", ");
                first = false;
                out += entry.second;
                out += QStringLiteral(" : ");
                if (const CScriptValue *e = object->elements.at(entry.first))
                    out += e->toString(true);
                else
                    out += QStringLiteral("(null)");
            }
        } else if (object->count() == 0) {
            out += QStringLiteral("object");
        } else {
            for (int i = 0; i < object->count(); ++i) {
                if (i)
                    out += QStringLiteral(", ");
                out += object->elements.at(i)->toString(true);
                // Checked after each element, because an object shared by many elements is written
                // out each time and the text can far outgrow the data.
                checkScriptStringLength(out.size());
            }
        }
    }
    out += u'}';
}
}  // namespace

// With quote, strings are wrapped in quotation marks with their content unchanged; other types
// ignore it at this level. Members of an object are quoted either way, since appendObjectText asks
// for it.
QString CScriptValue::toString(bool quote) const
{
    const CScriptValue *v = deref();
    if (!v)
        return QStringLiteral("(null)");
    switch (v->tag) {
    case ST_NULL:
        return QStringLiteral("(null)");
    case ST_INT:
        return QString::number(v->i);
    case ST_REAL:
        return scriptFormatReal(v->d);
    case ST_STRING:
        if (quote)
            return u'"' + *v->s + u'"';
        return *v->s;
    case ST_OBJECT: {
        QString out;
        if (v->o)
            appendObjectText(out, v->o);
        else
            out = QStringLiteral("{object}");
        return out;
    }
    case ST_FUNCTION:
        return QStringLiteral("(function)");
    case ST_BUILTIN:
        return QStringLiteral("(bltin function)");
    case ST_DATE:
        return dateText(v->t);
    case ST_VIEW:
        return QStringLiteral("(view)");
    case ST_DOCUMENT:
        return QStringLiteral("(document)");
    case ST_TYPESETTINGS:
        return QStringLiteral("(typeSettings)");
    case ST_FILE:
        return QStringLiteral("(file)");
    case ST_REGEXP:
        return QStringLiteral("(regexp)");
    default:
        return QStringLiteral("(?\?\?)");
    }
}

namespace {
// Settles a pair of simple values at once and queues a pair of objects in work. For objects, true
// therefore means "not unequal so far", and the caller must still run equalsObjects on the list.
bool equalsFlat(const CScriptValue &a, const CScriptValue &b,
                std::vector<std::pair<const CScriptObject *, const CScriptObject *>> &work)
{
    const CScriptValue *pa = a.deref();
    const CScriptValue *pb = b.deref();
    static const CScriptValue nullValue;
    if (!pa)
        pa = &nullValue;
    if (!pb)
        pb = &nullValue;
    const int ta = pa->tag, tb = pb->tag;
    // Null equals null and the empty string, but not 0 or an empty object. This must precede the
    // text comparison below, where null would read as "(null)".
    if (ta == ST_NULL)
        return tb == ST_NULL || (tb == ST_STRING && pb->s->isEmpty());
    if (tb == ST_NULL)
        return ta == ST_STRING && pa->s->isEmpty();
    if (ta == ST_OBJECT) {
        if (tb != ST_OBJECT)
            return false;
        if (pa->o != pb->o)
            work.emplace_back(pa->o, pb->o);
        return true;
    }
    if (tb == ST_OBJECT)
        return false;
    if (ta == ST_FUNCTION || tb == ST_FUNCTION)
        return ta == tb && pa->f == pb->f;
    if (ta == ST_FILE || tb == ST_FILE)
        return ta == tb && pa->counted == pb->counted;
    // If one side is a string, both are compared as text: 5 equals "5" but not "05". A real is
    // rounded to six digits on the way, so 0.1234567 equals "0.123457".
    if (ta == ST_STRING || tb == ST_STRING)
        return pa->toString() == pb->toString();
    if (ta == ST_REAL || tb == ST_REAL)
        return pa->toReal() == pb->toReal();
    return pa->toInt() == pb->toInt();
}

// Compares two objects member by member with an explicit work list, so
// deeply nested arrays do not deepen the native stack.
bool equalsObjects(std::vector<std::pair<const CScriptObject *, const CScriptObject *>> &work)
{
    while (!work.empty()) {
        // The pair is copied out and popped first, since equalsFlat may append to the same vector
        // and move its contents.
        const auto [x, y] = work.back();
        work.pop_back();
        // With equal counts it is enough to find each name of x in y; y cannot have extra names
        // then. It also means that y has no names when x has none.
        if (x->count() != y->count() || x->nameCount() != y->nameCount())
            return false;
        if (x->hasNames()) {
            for (const auto &entry : x->namesInOrder()) {
                const CScriptValue *ex = x->elements.at(entry.first);
                // Matched by name, not by index, so members declared in a different order still
                // compare equal.
                const CScriptValue *ey = y->memberPtr(entry.second);
                if (!ey)
                    return false;
                static const CScriptValue nullValue;
                if (!equalsFlat(ex ? *ex : nullValue, *ey, work))
                    return false;
            }
        } else {
            for (int i = 0; i < x->count(); ++i) {
                if (!equalsFlat(*x->elements.at(i), *y->elements.at(i), work))
                    return false;
            }
        }
    }
    return true;
}
}  // namespace

bool CScriptValue::equals(const CScriptValue &a, const CScriptValue &b)
{
    std::vector<std::pair<const CScriptObject *, const CScriptObject *>> work;
    if (!equalsFlat(a, b, work))
        return false;
    return equalsObjects(work);
}

bool CScriptObject::equals(const CScriptObject &other) const
{
    if (this == &other)
        return true;
    std::vector<std::pair<const CScriptObject *, const CScriptObject *>> work;
    work.emplace_back(this, &other);
    return equalsObjects(work);
}

// ---- object operations on a value ----

void CScriptValue::makeObject()
{
    // Allocated before the release, so a failed allocation leaves the value as it was.
    CScriptObject *object = new CScriptObject;
    release();
    tag = ST_OBJECT;
    o = object;
}

// Discards whatever else was there: writing a member into the integer 5 turns it into an object. A
// reference would be overwritten as well, which is why the writers below resolve references first.
void CScriptValue::ensureObject()
{
    if (tag != ST_OBJECT)
        makeObject();
}

// The copy-on-write step, needed before each change of an object. With a count of 3, this value
// gets its own copy and the other two holders keep the original. Only the top level is duplicated;
// nested objects become shared and are split when they are written themselves. An object held
// without a count is changed in place.
void CScriptValue::unshare()
{
    if (tag == ST_REFERENCE) {
        if (CScriptValue *target = const_cast<CScriptValue *>(derefSlow()))
            target->unshare();
        return;
    }
    if (tag != ST_OBJECT || (flags & 0x01) || !o || o->refCount < 2)
        return;
    CScriptObject *copy = new CScriptObject;
    copy->copyFrom(*o);
    // A plain decrement will do: the count was at least 2, so it cannot reach zero here.
    --o->refCount;
    o = copy;
}

// Through a reference the write lands in the referred element, or is dropped with a null result if
// that is gone. The returned pointer leads into the element array and lasts until the array next
// grows.
CScriptValue *CScriptValue::setMember(const QString &name, const CScriptValue &v)
{
    if (tag == ST_REFERENCE) {
        CScriptValue *target = const_cast<CScriptValue *>(derefSlow());
        return target ? target->setMember(name, v) : nullptr;
    }
    CScriptValue copy(v);  // v may live inside the object being unshared
    ensureObject();
    unshare();
    return o->setMember(name, copy);
}

void CScriptValue::setElement(int index, const CScriptValue &v)
{
    if (tag == ST_REFERENCE) {
        if (CScriptValue *target = const_cast<CScriptValue *>(derefSlow()))
            target->setElement(index, v);
        return;
    }
    // The copy also raises the count when v is this very object. For a[0] = a the count becomes 2,
    // unshare splits off a new object, and the old one is stored inside it, so no cycle arises.
    CScriptValue copy(v);
    ensureObject();
    unshare();
    o->elements.set(index, copy);
}

void CScriptValue::push(const CScriptValue &v)
{
    if (tag == ST_REFERENCE) {
        if (CScriptValue *target = const_cast<CScriptValue *>(derefSlow()))
            target->push(v);
        return;
    }
    CScriptValue copy(v);
    ensureObject();
    unshare();
    o->elements.set(o->elements.count(), copy);
}

// A missing element gives null, while indexing something that is not an object gives 0. The local
// copy is needed because out may be the value that keeps the object alive.
void CScriptValue::getElement(int index, CScriptValue &out) const
{
    const CScriptValue *v = deref();
    if (v && v->tag == ST_OBJECT) {
        CScriptValue copy;
        v->o->elements.get(index, copy);
        out = std::move(copy);
    } else {
        out.setInt(0);
    }
}

// Points into the live array without unsharing, so a write through it shows up in each value that
// shares the object. Use setElement to change one value alone.
CScriptValue *CScriptValue::elementPtr(int index) const
{
    CScriptObject *object = asObject();
    return object ? object->elements.at(index) : nullptr;
}

CScriptValue *CScriptValue::memberPtr(const QString &name) const
{
    CScriptObject *object = asObject();
    return object ? object->memberPtr(name) : nullptr;
}

// Tests the name, not the content: a member that holds null still counts as present.
bool CScriptValue::hasMember(const QString &name) const
{
    CScriptObject *object = asObject();
    return object && object->indexOf(name) >= 0;
}

// A member of the object hides a method of the same name. Values that are not objects have no
// members and go straight to the method table; an unknown name gives 0.
void CScriptValue::getMemberOrMethod(const QString &name, CScriptValue &out) const
{
    if (CScriptValue *member = memberPtr(name)) {
        // out may be the object that contains the member, so the member is copied before out is
        // overwritten.
        CScriptValue copy(*member);
        out = std::move(copy);
        return;
    }
    if (CScriptValue *method = scriptMethodTable().memberPtr(name)) {
        out = *method;
        return;
    }
    out.setInt(0);
}

// Writes to the element a reference stands for, where a plain assignment would replace the
// reference itself. If the element no longer exists the value is dropped.
void CScriptValue::assignThrough(const CScriptValue &v)
{
    if (tag == ST_REFERENCE) {
        if (CScriptValue *target = const_cast<CScriptValue *>(derefSlow()))
            *target = CScriptValue(v);
        return;
    }
    *this = CScriptValue(v);
}

// Joins elements and leaves names behind: {1, 2} and {3} give {1, 2, 3}. Unless both sides are
// objects, result is not touched. Building in out lets result be one of the operands.
void CScriptValue::concat(const CScriptValue &other, CScriptValue &result) const
{
    CScriptObject *l = asObject();
    CScriptObject *r = other.asObject();
    if (!l || !r)
        return;
    CScriptValue out;
    out.makeObject();
    out.o->elements.appendAll(l->elements);
    out.o->elements.appendAll(r->elements);
    result = std::move(out);
}

// ---------------------------------------------------------------------------
// CScriptValueVector

CScriptValueVector::CScriptValueVector()
{
    grow(8);
}

CScriptValueVector::~CScriptValueVector()
{
    clear(true);
    ::operator delete(m_data);
}

// Moves the elements into a block of needed slots. Slots from m_count up to the capacity are kept
// constructed as null, which lets ensureSlow extend the count without initialising anything.
void CScriptValueVector::grow(int needed)
{
    if (needed > kMaxScriptElements + 8)
        throw std::bad_alloc();
    // Values hold no pointer to themselves, so they move by their bytes.
    CScriptValue *data = static_cast<CScriptValue *>(::operator new(sizeof(CScriptValue) * size_t(needed)));
    // The bytes carry strings and counts over to the new block. The old block is then freed as raw
    // memory, with no destructors, or they would be released twice.
    if (m_count)
        memcpy(static_cast<void *>(data), m_data, sizeof(CScriptValue) * size_t(m_count));
    for (int i = m_count; i < needed; ++i)
        new (data + i) CScriptValue;
    ::operator delete(m_data);
    m_data = data;
    m_capacity = needed;
}

void CScriptValueVector::get(int i, CScriptValue &out) const
{
    if (const CScriptValue *v = at(i))
        out = *v;
    else
        out.release();
}

// Makes index i exist and returns its slot; a negative index gives null and one past the limit
// throws. With capacity 8, index 8 grows to 16 and index 100 to 108. Skipped indexes in between
// read as null.
CScriptValue *CScriptValueVector::ensureSlow(int i)
{
    if (i < 0)
        return nullptr;
    if (i >= kMaxScriptElements)
        throw std::bad_alloc();
    if (i >= m_capacity)
        grow(std::max(i + 8, m_capacity * 2));
    if (i >= m_count)
        m_count = i + 1;
    return m_data + i;
}

// Ignores a negative index. Growing frees the old block, so v is copied first in that case; within
// the capacity nothing moves and v stays valid.
void CScriptValueVector::set(int i, const CScriptValue &v)
{
    if (i < 0)
        return;
    if (i >= m_capacity) {
        CScriptValue copy(v);  // v may be one of our elements
        *ensure(i) = std::move(copy);
        return;
    }
    *ensure(i) = v;
}

void CScriptValueVector::assign(const CScriptValueVector &other)
{
    // Without this test the clear below would empty the source as well.
    if (&other == this)
        return;
    clear(true);
    if (other.m_count > m_capacity)
        grow(other.m_count);
    for (int i = 0; i < other.m_count; ++i)
        m_data[i] = other.m_data[i];
    m_count = other.m_count;
}

void CScriptValueVector::appendAll(const CScriptValueVector &other)
{
    // The length is fixed up front, so appending a vector to itself ends: {1, 2} becomes {1, 2, 1,
    // 2}. Each element is copied before set, which may free the block it sits in.
    const int n = other.m_count;
    for (int i = 0; i < n; ++i)
        set(m_count, CScriptValue(other.m_data[i]));
}

// Frees the block without releasing elements, so m_count must already be 0; grow would otherwise
// copy from the null pointer set here.
void CScriptValueVector::shrink()
{
    ::operator delete(m_data);
    m_data = nullptr;
    m_capacity = 0;
    grow(8);
}

// ---------------------------------------------------------------------------
// CScriptObject

CScriptObject::CScriptObject() = default;
CScriptObject::~CScriptObject() = default;

CScriptValue *CScriptObject::memberPtr(const QString &name) const
{
    const int index = indexOf(name);
    return index >= 0 ? elements.at(index) : nullptr;
}

CScriptValue *CScriptObject::setMember(const QString &name, const CScriptValue &v)
{
    int index;
    return declare(name, v, index);
}

// A known name keeps its index and gets the new value; a new one takes the index after the last
// element, named or not. Both maps are filled together so that lookup works from either side.
CScriptValue *CScriptObject::declare(const QString &name, const CScriptValue &v, int &index)
{
    index = indexOf(name);
    if (index < 0) {
        index = elements.count();
        m_names.insert(name, index);
        m_indexNames.insert(index, name);
    }
    // ensure may move the array, and v may be one of its elements.
    CScriptValue copy(v);
    CScriptValue *slot = elements.ensure(index);
    *slot = std::move(copy);
    return slot;
}

bool CScriptObject::nameOfIndex(int index, QString &name) const
{
    auto it = m_indexNames.constFind(index);
    // The count is checked as well because mapName can name an index before its element exists.
    if (index < 0 || index >= count() || it == m_indexNames.constEnd()) {
        name.clear();
        return false;
    }
    name = it.value();
    return true;
}

// Keeps names and indexes one to one. With a at 0 and b at 1, mapping a to 1 first drops the entry
// for index 0, then the name b, and then records a at 1. It creates no element.
void CScriptObject::mapName(const QString &name, int index)
{
    const int old = indexOf(name);
    if (old >= 0)
        m_indexNames.remove(old);
    const auto it = m_indexNames.constFind(index);
    if (it != m_indexNames.constEnd())
        m_names.remove(it.value());
    m_names.insert(name, index);
    m_indexNames.insert(index, name);
}

QList<QPair<int, QString>> CScriptObject::namesInOrder() const
{
    QList<QPair<int, QString>> list;
    list.reserve(m_indexNames.size());
    for (auto it = m_indexNames.constBegin(); it != m_indexNames.constEnd(); ++it)
        list.append({it.key(), it.value()});
    // Sorted by index, so members come out in element order whatever order the map yields. A name
    // may be listed before its element exists, so callers check the element for null.
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return list;
}

// Writes one line per integer or string member, such as $x = 5 after two spaces, and returns the
// number of lines. The tag is tested without following references, so those are skipped.
int CScriptObject::dumpSimpleMembers(QString &out, bool dollar) const
{
    int lines = 0;
    for (const auto &entry : namesInOrder()) {
        const CScriptValue *v = elements.at(entry.first);
        if (!v || (v->tag != ST_INT && v->tag != ST_STRING))
            continue;
        out += QStringLiteral("  ");
        if (dollar)
            out += u'$';
        out += entry.second;
        out += QStringLiteral(" = ");
        out += v->toString(true);
        out += QStringLiteral("\r\n");
        ++lines;
    }
    return lines;
}

void CScriptObject::clear()
{
    m_names.clear();
    m_indexNames.clear();
    elements.clear(false);
}

void CScriptObject::copyFrom(const CScriptObject &other)
{
    if (&other == this)
        return;
    m_names = other.m_names;
    m_indexNames = other.m_indexNames;
    elements.assign(other.elements);
}

// ---------------------------------------------------------------------------
// Arithmetic

int scriptIntDivide(int l, int r)
{
    if (r == 0)
        return 2147483647;
    if (r == -1)
        return int(0u - uint32_t(l));
    return l / r;
}

int scriptIntModulo(int l, int r)
{
    if (r == 0)
        return 2147483647;
    // The remainder is 0 for any l, but computing -2147483648 % -1 directly is undefined.
    if (r == -1)
        return 0;
    return l % r;
}

namespace {
// Goes through unsigned because signed overflow is undefined: 2147483647 + 1 becomes -2147483648.
inline int wrapAdd(int a, int b)
{
    return int(uint32_t(a) + uint32_t(b));
}
inline int wrapSub(int a, int b)
{
    return int(uint32_t(a) - uint32_t(b));
}
inline int wrapMul(int a, int b)
{
    return int(uint32_t(a) * uint32_t(b));
}
}  // namespace

// The order of the tests is the rule: null yields the other operand, then come objects, text,
// dates, reals and integers. So 1 + "2" is the text "12", and a date plus a number moves by whole
// seconds. If one of two objects has names, the left one is the result.
void scriptAdd(CScriptValue &result, const CScriptValue &lv, const CScriptValue &rv)
{
    if (lv.tag == ST_INT && rv.tag == ST_INT) {
        result.setInt(wrapAdd(lv.i, rv.i));
        return;
    }
    const CScriptValue *pl = lv.deref();
    const CScriptValue *pr = rv.deref();
    const CScriptValue nullValue;
    const CScriptValue &l = pl ? *pl : nullValue;
    const CScriptValue &r = pr ? *pr : nullValue;
    if (l.tag == ST_NULL) {
        // result may be one of the operands, so the source is copied before result is overwritten.
        CScriptValue copy(r);
        result = std::move(copy);
    } else if (r.tag == ST_NULL) {
        CScriptValue copy(l);
        result = std::move(copy);
    } else if (l.tag == ST_OBJECT && r.tag == ST_OBJECT) {
        if (!l.o->hasNames() && !r.o->hasNames()) {
            CScriptValue out;
            l.concat(r, out);
            result = std::move(out);
        } else {
            CScriptValue copy(l);
            result = std::move(copy);
        }
    } else if (l.tag == ST_STRING || r.tag == ST_STRING) {
        QString text = l.toString();
        const QString right = r.toString();
        checkScriptStringLength(text.size() + right.size());
        text += right;
        result.setString(text);
    } else if (l.tag == ST_DATE && r.tag != ST_DATE) {
        result.setDate(l.t + r.toInt());
    } else if (r.tag == ST_DATE && l.tag != ST_DATE) {
        result.setDate(r.t + l.toInt());
    } else if (l.tag == ST_REAL || r.tag == ST_REAL) {
        result.setReal(l.toReal() + r.toReal());
    } else {
        result.setInt(wrapAdd(l.toInt(), r.toInt()));
    }
}

// Two dates give their distance in seconds, cut to 32 bits, and a date minus a number gives an
// earlier date. Strings count as numbers here, so "10" - 3 is 7.
void scriptSubtract(CScriptValue &result, const CScriptValue &lv, const CScriptValue &rv)
{
    if (lv.tag == ST_INT && rv.tag == ST_INT) {
        result.setInt(wrapSub(lv.i, rv.i));
        return;
    }
    const int tl = lv.tagOf(), tr = rv.tagOf();
    if (tl == ST_DATE && tr == ST_DATE)
        result.setInt(int(uint32_t(uint64_t(lv.asTime() - rv.asTime()))));
    else if (tl == ST_DATE)
        result.setDate(lv.asTime() - rv.toInt());
    else if (tl == ST_REAL || tr == ST_REAL)
        result.setReal(lv.toReal() - rv.toReal());
    else
        result.setInt(wrapSub(lv.toInt(), rv.toInt()));
}

// The types choose the arithmetic, not the content of a string: "1.5" * 2 reads the text as 1 and
// gives 2, while "1.5" * 2.0 gives 3. Integer products wrap, so 65536 * 65536 is 0.
void scriptMultiply(CScriptValue &result, const CScriptValue &l, const CScriptValue &r)
{
    const int tl = l.tagOf(), tr = r.tagOf();
    if (tl == ST_REAL || tr == ST_REAL)
        result.setReal(l.toReal() * r.toReal());
    else
        result.setInt(wrapMul(l.toInt(), r.toInt()));
}

void scriptDivide(CScriptValue &result, const CScriptValue &l, const CScriptValue &r)
{
    const int tl = l.tagOf(), tr = r.tagOf();
    if (tl == ST_REAL || tr == ST_REAL) {
        const double divisor = r.toReal();
        // A real division by zero gives the largest finite double, not infinity, whatever the sign
        // of l.
        if (divisor == 0)
            result.setReal(std::numeric_limits<double>::max());
        else
            result.setReal(l.toReal() / divisor);
    } else {
        result.setInt(scriptIntDivide(l.toInt(), r.toInt()));
    }
}

// ---------------------------------------------------------------------------
// Number text

namespace {
bool isSpaceUnit(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}
bool isDigitUnit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
bool isHexUnit(char16_t c)
{
    return isDigitUnit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
// Compares a prefix without regard to case; word must be lower case. What follows is not examined,
// so "info" matches "inf".
bool matchWord(const QChar *p, const QChar *e, const char *word)
{
    for (; *word; ++word, ++p) {
        if (p >= e || p->toLower().unicode() != char16_t(*word))
            return false;
    }
    return true;
}
}  // namespace

// Reads a leading number independently of the locale. consumed counts from first, spaces and sign
// included, and is 0 when there is no number: "  -12.5e3x" gives -12500 with 9 consumed.
double scriptParseReal(const QChar *first, const QChar *last, int *consumed)
{
    if (consumed)
        *consumed = 0;
    const QChar *p = first;
    while (p < last && isSpaceUnit(p->unicode()))
        ++p;
    bool negative = false;
    if (p < last && (*p == u'+' || *p == u'-')) {
        negative = *p == u'-';
        ++p;
    }
    const QChar *numStart = p;
    double value = 0;
    if (matchWord(p, last, "infinity") || matchWord(p, last, "inf")) {
        // The longer word is tried first, or "infinity" would end after three characters.
        p += matchWord(p, last, "infinity") ? 8 : 3;
        value = std::numeric_limits<double>::infinity();
    } else if (matchWord(p, last, "nan")) {
        p += 3;
        value = std::numeric_limits<double>::quiet_NaN();
    } else {
        std::string ascii;
        bool hex = false;
        // The prefix counts only when a hex digit follows, directly or after a point. Otherwise
        // "0x" is read as a decimal 0 that ends before the x. from_chars does not accept the
        // prefix, so it is skipped.
        if (last - p >= 2 && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')
            && ((last - p > 2 && isHexUnit(p[2].unicode()))
                || (last - p > 3 && p[2] == u'.' && isHexUnit(p[3].unicode())))) {
            hex = true;
            p += 2;
        }
        auto digit = hex ? isHexUnit : isDigitUnit;
        const QChar *mantissa = p;
        int digits = 0;
        while (p < last && digit(p->unicode())) {
            ascii += char(p->unicode());
            ++p;
            ++digits;
        }
        if (p < last && *p == u'.') {
            const QChar *dot = p;
            ascii += '.';
            ++p;
            while (p < last && digit(p->unicode())) {
                ascii += char(p->unicode());
                ++p;
                ++digits;
            }
            // A point needs a digit on at least one side: ".5" and "5." are numbers, a lone "." is
            // not.
            if (!digits)
                p = dot;
        }
        if (!digits) {
            if (hex) {  // "0x" alone converts the 0
                if (consumed)
                    *consumed = int(mantissa - 1 - first);
                return negative ? -0.0 : 0.0;
            }
            return 0;
        }
        const char expChar = hex ? 'p' : 'e';
        if (p < last && QChar(p->toLower()).unicode() == char16_t(expChar)) {
            // Looks ahead with q so that a letter without digits after it is left unread: "2em"
            // gives 2 with one character consumed. Hex uses p because e is a digit there; 0x1p4 is
            // 1 * 2^4 = 16.
            const QChar *q = p + 1;
            std::string exp(1, expChar);
            if (q < last && (*q == u'+' || *q == u'-'))
                exp += char((q++)->unicode());
            if (q < last && isDigitUnit(q->unicode())) {
                while (q < last && isDigitUnit(q->unicode()))
                    exp += char((q++)->unicode());
                ascii += exp;
                p = q;
            }
        }
        const auto result = std::from_chars(ascii.data(),
                                            ascii.data() + ascii.size(),
                                            value,
                                            hex ? std::chars_format::hex : std::chars_format::general);
        // from_chars leaves value unchanged in this case, so the result is set by hand: 1e999
        // becomes infinity and 1e-999 becomes 0.
        if (result.ec == std::errc::result_out_of_range) {
            // Overflow gives HUGE_VAL, underflow 0, as the C library does.
            bool big = false;
            const auto e = ascii.find_first_of("eEpP");
            big = e == std::string::npos || ascii[e + 1] != '-';
            value = big ? std::numeric_limits<double>::infinity() : 0.0;
        }
    }
    (void)numStart;
    if (consumed)
        *consumed = int(p - first);
    return negative ? -value : value;
}

QString scriptFormatReal(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    std::string text(buffer, result.ptr);
    if (text == "-nan")
        text = "-nan";
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}
