#pragma once
// The value model of the script language.
//
// Contract:
// - A CScriptValue is 16 bytes: tag, flags, a 32-bit side word and an 8-byte
//   payload read by tag. It is copied by value everywhere.
// - Strings and dates are owned by the value (a string copy is a new heap
//   holder of the same text); objects, functions, files, regular
//   expressions and classes are shared and counted; views and documents are
//   ids, never pointers (a stale id fails the receiver checks of built-ins).
// - Objects and arrays are one type, copied on write: a change made through
//   a value first unshares its object when the count is 2 or more. The one
//   exception, member assignment through `this`, lives in the evaluator.
// - Releasing, comparing and printing never recurse without bound: deep
//   nesting (`a = [a]` in a loop) is released from a work list, compared
//   with an explicit stack and printed up to a fixed depth.
// - Growth beyond kMaxScriptElements elements or kMaxScriptStringLength
//   units throws std::bad_alloc, which ends a run with status 253.
// - Counts are not atomic: a value is used by one thread at a time (the
//   script thread, or the user-interface thread while the run is paused).

#include <QString>
#include <QHash>
#include <cstdint>
#include <cstring>
#include <vector>

class CScriptObject;
class CScriptFunction;
class CScriptClass;
class CScriptRunner;
class CScriptValue;
class CScriptValueVector;
class CSearchPattern;

constexpr int kMaxScriptElements = 1 << 24;
constexpr qsizetype kMaxScriptStringLength = qsizetype(1) << 27;

// Signature of every built-in function.
using BuiltinFunction = void (*)(CScriptRunner *runner, CScriptValue &result, CScriptValueVector &args);

enum EScriptTag : uint8_t {
    ST_NULL = 0,
    ST_INT = 1,
    ST_REAL = 2,
    ST_STRING = 3,
    ST_OBJECT = 4,
    ST_FUNCTION = 5,
    ST_BUILTIN = 6,
    ST_DATE = 7,
    ST_VIEW = 8,
    ST_DOCUMENT = 9,
    ST_OUTLINEBAR = 10,
    ST_TYPESETTINGS = 11,
    ST_FILE = 12,
    ST_REGEXP = 13,
    ST_MATH = 14,
    ST_REFERENCE = 15,
    ST_EXTFUNCTION = 16,
    ST_CLASS = 17,
};

// Shared payloads counted by the values that hold them. Files are given
// their body by the host layer; the core only counts and releases them.
class CScriptCounted {
public:
    virtual ~CScriptCounted() = default;
    int refCount = 1;
};

class CScriptRegexp : public CScriptCounted {
public:
    CScriptRegexp();
    ~CScriptRegexp() override;
    CSearchPattern *pattern;
};

class CScriptFileBase : public CScriptCounted {};

class CScriptValue;

class CScriptValue {
public:
    uint8_t tag = ST_NULL;
    uint8_t flags = 0;
    uint16_t spare = 0;
    int32_t aux = 0;  // element index of a reference, library index of an extension function
    union {
        int32_t i;
        double d;
        QString *s;
        CScriptObject *o;
        CScriptFunction *f;
        CScriptClass *c;
        CScriptCounted *counted;
        qint64 t;
        BuiltinFunction fn;
        void *p;
        quint64 bits;
    };

    CScriptValue() : bits(0) {}
    explicit CScriptValue(int v) : tag(ST_INT), bits(0) { i = v; }
    explicit CScriptValue(double v) : tag(ST_REAL), d(v) {}
    explicit CScriptValue(const QString &text) : tag(ST_STRING), s(new QString(text)) {}
    explicit CScriptValue(const char16_t *text) : tag(ST_STRING), s(new QString(QString::fromUtf16(text))) {}
    CScriptValue(const QChar *text, qsizetype length) : tag(ST_STRING), s(new QString(text, length)) {}
    CScriptValue(const CScriptValue &other) : bits(0)
    {
        if (other.tag <= ST_REAL) {
            tag = other.tag;
            flags = other.flags;
            aux = other.aux;
            bits = other.bits;
        } else if (other.tag == ST_FUNCTION && other.counted) {
            tag = other.tag;
            flags = other.flags;
            aux = other.aux;
            bits = other.bits;
            ++countedRef();
        } else {
            copyFromSlow(other);
        }
    }
    CScriptValue(CScriptValue &&other) noexcept
        : tag(other.tag), flags(other.flags), spare(0), aux(other.aux), bits(other.bits)
    {
        other.tag = ST_NULL;
        other.flags = 0;
        other.bits = 0;
    }
    ~CScriptValue()
    {
        if (tag > ST_REAL)
            releaseSlow();
    }
    int &countedRef() const;
    __attribute__((always_inline)) CScriptValue &operator=(const CScriptValue &other)
    {
        if (tag <= ST_REAL && other.tag <= ST_REAL) {
            tag = other.tag;
            flags = other.flags;
            aux = other.aux;
            bits = other.bits;
        } else if (this != &other) {
            assignSlow(other);
        }
        return *this;
    }
    CScriptValue &operator=(CScriptValue &&other) noexcept
    {
        if (this != &other) {
            CScriptValue moved(std::move(other));
            swap(moved);
        }
        return *this;
    }
    // Takes other's value while this one is null; other becomes null.
    __attribute__((always_inline)) void swapWithNull(CScriptValue &other) noexcept
    {
        tag = other.tag;
        flags = other.flags;
        aux = other.aux;
        bits = other.bits;
        other.tag = ST_NULL;
        other.flags = 0;
        other.aux = 0;
        other.bits = 0;
    }
    void swap(CScriptValue &other) noexcept
    {
        std::swap(tag, other.tag);
        std::swap(flags, other.flags);
        std::swap(aux, other.aux);
        std::swap(bits, other.bits);
    }

    // ---- setters (each releases the old payload first) ----
    __attribute__((always_inline)) void release()
    {
        if (tag > ST_REAL)
            releaseSlow();
        tag = ST_NULL;
        flags = 0;
        aux = 0;
        bits = 0;
    }
    void setNull() { release(); }
    // Makes a null value (nothing to release) the integer v.
    __attribute__((always_inline)) void initInt(int v)
    {
        tag = ST_INT;
        flags = 0;
        spare = 0;
        aux = 0;
        bits = 0;
        i = v;
    }
    __attribute__((always_inline)) void setInt(int v)
    {
        if (tag > ST_REAL)
            releaseSlow();
        tag = ST_INT;
        flags = 0;
        aux = 0;
        bits = 0;
        i = v;
    }
    void setReal(double v)
    {
        if (tag > ST_REAL)
            releaseSlow();
        tag = ST_REAL;
        flags = 0;
        aux = 0;
        d = v;
    }
    void setString(const QString &text);
    void setString(const QChar *text, qsizetype length) { setString(QString(text, length)); }
    void setDate(qint64 seconds);
    void setTagged(uint8_t newTag, void *pointer);  // tags 4, 5, 11, 14, 17 (pointer shared, not counted up)
    void setId(uint8_t newTag, int id);             // tags 8, 9, 10: a view, document or outline-bar id
    void setRegexp(CScriptRegexp *re);              // takes over one count
    void setFile(CScriptFileBase *file);            // takes over one count
    void setExtensionFunction(int libraryIndex, void *address);
    void setBuiltin(BuiltinFunction function);
    void setReference(CScriptObject *object, int index);

    // ---- accessors (look through references, except textLength) ----
    const CScriptValue *deref() const { return tag == ST_REFERENCE ? derefSlow() : this; }
    int tagOf() const
    {
        const CScriptValue *v = deref();
        return v ? int(v->tag) : int(ST_NULL);
    }
    CScriptObject *asObject() const;
    CScriptFunction *asFunction() const;
    qint64 asTime() const;
    int asView() const;
    int asDocument() const;
    int asOutlineBar() const;
    QString text() const;
    int textLength() const { return tag == ST_STRING ? int(s->size()) : 0; }
    bool isObject() const { return tag == ST_OBJECT; }

    int toInt() const
    {
        if (tag == ST_INT)
            return i;
        return toIntSlow();
    }
    double toReal() const;
    QString toString(bool quote = false) const;
    void toString(QString &out, bool quote = false) const { out = toString(quote); }
    bool isTrue() const { return toInt() != 0; }
    static bool equals(const CScriptValue &a, const CScriptValue &b);

    // ---- object operations ----
    void makeObject();
    void unshare();
    CScriptValue *setMember(const QString &name, const CScriptValue &v);
    void setElement(int index, const CScriptValue &v);
    void push(const CScriptValue &v);
    void getElement(int index, CScriptValue &out) const;
    CScriptValue *elementPtr(int index) const;
    CScriptValue *memberPtr(const QString &name) const;
    bool hasMember(const QString &name) const;
    void getMemberOrMethod(const QString &name, CScriptValue &out) const;
    void assignThrough(const CScriptValue &v);
    void concat(const CScriptValue &other, CScriptValue &result) const;

private:
    void copyFromSlow(const CScriptValue &other);
    void assignSlow(const CScriptValue &other);
    void releaseSlow();
    const CScriptValue *derefSlow() const;
    int toIntSlow() const;
    void ensureObject();
};
static_assert(sizeof(CScriptValue) == 16, "script values are 16 bytes");
inline int &CScriptValue::countedRef() const
{
    return counted->refCount;
}

class CScriptValueVector {
public:
    CScriptValueVector();
    ~CScriptValueVector();
    CScriptValueVector(const CScriptValueVector &) = delete;
    CScriptValueVector &operator=(const CScriptValueVector &) = delete;

    int count() const { return m_count; }
    int capacity() const { return m_capacity; }
    __attribute__((always_inline)) CScriptValue *at(int i) const
    {
        return uint32_t(i) < uint32_t(m_count) ? m_data + i : nullptr;
    }
    CScriptValue *data() const { return m_data; }
    void get(int i, CScriptValue &out) const;
    void set(int i, const CScriptValue &v);
    // Element i, created null (count grows) when missing; negative: none.
    CScriptValue *ensure(int i)
    {
        if (i >= 0 && i < m_capacity) {
            if (i >= m_count)
                m_count = i + 1;
            return m_data + i;
        }
        return ensureSlow(i);
    }
    CScriptValue *ensureSlow(int i);
    // The first n elements (n > 0) of an empty vector, created null.
    __attribute__((always_inline)) CScriptValue *startWith(int n)
    {
        if (n > m_capacity)
            return ensureSlow(n - 1) - (n - 1);
        m_count = n;
        return m_data;
    }
    void assign(const CScriptValueVector &other);
    void appendAll(const CScriptValueVector &other);
    // Releases every element and keeps the capacity.
    __attribute__((always_inline)) void clearKeepingCapacity()
    {
        CScriptValue *const end = m_data + m_count;
        for (CScriptValue *v = m_data; v != end; ++v) {
            if (v->tag > ST_REAL)
                v->release();
            else
                memset(static_cast<void *>(v), 0, sizeof(CScriptValue));  // a null value is all zero bits
        }
        m_count = 0;
    }
    // Releases every element; keeps the capacity when keepCapacity is set,
    // else returns to count 0 and capacity 8.
    void clear(bool keepCapacity = false)
    {
        for (int i = 0; i < m_count; ++i)
            m_data[i].release();
        m_count = 0;
        if (!keepCapacity && m_capacity != 8)
            shrink();
    }

private:
    void shrink();
    void grow(int needed);
    int m_count = 0;
    int m_capacity = 0;
    CScriptValue *m_data = nullptr;
};

class CScriptObject {
public:
    CScriptObject();
    ~CScriptObject();
    CScriptObject(const CScriptObject &) = delete;
    CScriptObject &operator=(const CScriptObject &) = delete;

    int refCount = 1;
    CScriptValueVector elements;

    int count() const { return elements.count(); }
    int nameCount() const { return int(m_names.size()); }
    bool hasNames() const { return !m_names.isEmpty(); }
    int indexOf(const QString &name) const { return m_names.value(name, -1); }
    CScriptValue *memberPtr(const QString &name) const;
    CScriptValue *setMember(const QString &name, const CScriptValue &v);
    CScriptValue *declare(const QString &name, const CScriptValue &v, int &index);
    bool nameOfIndex(int index, QString &name) const;
    // Names an existing element (object literals with labels).
    void mapName(const QString &name, int index);
    int dumpSimpleMembers(QString &out, bool dollar) const;
    bool equals(const CScriptObject &other) const;
    void clear();
    void copyFrom(const CScriptObject &other);
    // Names in index order (the iteration order of the name table).
    QList<QPair<int, QString>> namesInOrder() const;

private:
    QHash<QString, int> m_names;
    QHash<int, QString> m_indexNames;
};

// Drops one count of an object; the last frees it (and whatever it alone
// held) without deep recursion.
void releaseScriptObject(CScriptObject *object);

// ---- arithmetic helpers (always succeed) ----
void scriptAdd(CScriptValue &result, const CScriptValue &l, const CScriptValue &r);
void scriptSubtract(CScriptValue &result, const CScriptValue &l, const CScriptValue &r);
void scriptMultiply(CScriptValue &result, const CScriptValue &l, const CScriptValue &r);
void scriptDivide(CScriptValue &result, const CScriptValue &l, const CScriptValue &r);
// Integer quotient and remainder with the language's rules (x / 0 and x % 0
// are 2147483647; -2147483648 / -1 is -2147483648 and % -1 is 0).
int scriptIntDivide(int l, int r);
int scriptIntModulo(int l, int r);

// ---- number text, independent of the locale ----
// The C library's wcstod rules: leading white space, sign, decimal or
// exponent form, hexadecimal form, inf and nan. *consumed receives the
// units read (0 when nothing converts, and the result is 0).
double scriptParseReal(const QChar *first, const QChar *last, int *consumed = nullptr);
// "%g" (six significant digits), as the C locale prints it.
QString scriptFormatReal(double value);
// A string length check used wherever a script grows a text.
void checkScriptStringLength(qsizetype length);

// The method table: method name to built-in function value (filled by the
// built-in registry; read by getMemberOrMethod).
CScriptObject &scriptMethodTable();
