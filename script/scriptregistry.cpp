// The built-in registry: families of rows, refused when they clash or come
// after the tables were filled.
#include "script/scriptregistry.h"

#include <QtGlobal>

#include <algorithm>

// Holds the built-in names in one list of rows under one lock and copies them into the script's
// tables as function values. Rows enter through add, which screens them against those already
// held. Each fill closes its own tables and then copies, so fill calls must follow the last
// registration.
CScriptBuiltinRegistry &CScriptBuiltinRegistry::instance()
{
    // Built on the first call, so static registrations in other files find it ready whatever order
    // those files start in.
    static CScriptBuiltinRegistry *registry = new CScriptBuiltinRegistry;  // kept to the end of the process
    return *registry;
}

int CScriptBuiltinRegistry::add(EScriptTable table, const char *feature, std::span<const SScriptBuiltinRow> rows,
                                const char16_t *object)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const std::string featureName = feature ? feature : "";
    // Kept only for Object rows; elsewhere it stays empty, so the clash test below compares two
    // empty names.
    const QString objectName = table == EScriptTable::Object && object ? QString::fromUtf16(object) : QString();
    const bool filled = table == EScriptTable::Methods ? m_methodsFilled : m_globalsFilled;
    int refused = 0;
    for (const SScriptBuiltinRow &row : rows) {
        const QString name = row.name ? QString::fromUtf16(row.name) : QString();
        bool ok =
            !filled && row.function && !name.isEmpty() && (table != EScriptTable::Object || !objectName.isEmpty());
        // Rows pushed earlier in this same call are compared too. For {f, &a}, {f, &b} in one
        // family the first goes in, the second is refused and add returns 1.
        for (const SRow &r : m_rows)
            if (ok && r.table == table && r.object == objectName && r.name == name && r.function != row.function)
                ok = false;
        if (!ok) {
            qWarning("script built-ins: \"%s\" of \"%s\" refused", qPrintable(name), featureName.c_str());
            ++refused;
            continue;
        }
        m_rows.push_back({table, objectName, name, row.function, featureName});
    }
    return refused;
}

void CScriptBuiltinRegistry::fillMethods(CScriptObject &methods)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Set under the lock that also covers the copy, so no row can be accepted after it and miss
    // the table.
    m_methodsFilled = true;
    for (const SRow &r : m_rows)
        if (r.table == EScriptTable::Methods) {
            CScriptValue v;
            v.setBuiltin(r.function);
            methods.setMember(r.name, v);
        }
}

void CScriptBuiltinRegistry::fillGlobals(CScriptObject &symbols)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_globalsFilled = true;
    // The host objects first, each in the order its first row came, then the
    // global functions.
    std::vector<QString> objects;
    for (const SRow &r : m_rows)
        if (r.table == EScriptTable::Object && std::find(objects.begin(), objects.end(), r.object) == objects.end())
            objects.push_back(r.object);
    for (const QString &name : objects) {
        CScriptValue object;
        // Members are gathered from the whole list, so several families can add to one host
        // object.
        for (const SRow &r : m_rows)
            if (r.table == EScriptTable::Object && r.object == name) {
                CScriptValue v;
                v.setBuiltin(r.function);
                object.setMember(r.name, v);
            }
        symbols.setMember(name, object);
    }
    for (const SRow &r : m_rows)
        if (r.table == EScriptTable::Globals) {
            CScriptValue v;
            v.setBuiltin(r.function);
            symbols.setMember(r.name, v);
        }
}

std::vector<CScriptBuiltinRegistry::SRow> CScriptBuiltinRegistry::rows(EScriptTable table) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<SRow> out;
    for (const SRow &r : m_rows)
        if (r.table == table)
            out.push_back(r);
    return out;
}

int CScriptBuiltinRegistry::rowCount(EScriptTable table) const
{
    // Must not hold m_lock here: rows takes it, and std::mutex is not recursive.
    return int(rows(table).size());
}

// The first matching row wins. The object counts only for the Object table, where an empty one
// finds nothing because add refuses such rows.
BuiltinFunction CScriptBuiltinRegistry::find(EScriptTable table, const QString &name, const QString &object) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (const SRow &r : m_rows)
        if (r.table == table && r.name == name && (table != EScriptTable::Object || r.object == object))
            return r.function;
    return nullptr;
}
