#pragma once
// Who provides the script's built-in names. Each feature registers, from its
// own folder, a family of rows (name → function) in one of the tables: the
// methods any value can be called with ("s.trim()", "view.copy()"), the
// global functions ("format(...)") or the members of a host object
// ("console.write(...)"). The runner fills its tables from the registry once,
// before the first compile (installScriptBuiltins), so a family is a static
// object in the feature's file (the programs and tests link every library
// whole):
//
//   const SScriptBuiltinRow kRows[] = {{u"trim", &bTrim}, {u"ltrim", &bLTrim}};
//   const CScriptBuiltinRegistration kStrings(EScriptTable::Methods, "strings", kRows);
//
// A name belongs to one function: a row that names a function already
// registered under that name in the same table (and object) is refused and
// the first stays; the same function under the same name again is allowed
// (the tables have aliases such as a method listed under two families).
// Registrations after the tables were filled are refused: a family that
// came too late would be silently missing from every script.

#include "script/scriptvalue.h"

#include <QString>

#include <initializer_list>
#include <mutex>
#include <span>
#include <string>
#include <vector>

enum class EScriptTable {
    Methods,  // called on a value: v.name(...)
    Globals,  // called by name: name(...)
    Object,   // a member of a host object: object.name(...)
};

struct SScriptBuiltinRow {
    const char16_t *name;
    BuiltinFunction function;
};

class CScriptBuiltinRegistry {
public:
    struct SRow {
        EScriptTable table = EScriptTable::Methods;
        QString object;  // the host object of an Object row
        QString name;
        BuiltinFunction function = nullptr;
        std::string feature;
    };

    // The program's registry.
    static CScriptBuiltinRegistry &instance();

    // A feature's family; object names the host object of an Object family.
    // Returns the number of rows refused (0 when all went in).
    int add(EScriptTable table, const char *feature, std::span<const SScriptBuiltinRow> rows,
            const char16_t *object = nullptr);

    // Fills a method table or the global symbols (globals and the host
    // objects); afterwards the registry takes no more rows.
    void fillMethods(CScriptObject &methods);
    void fillGlobals(CScriptObject &symbols);

    // The rows of a table in the order they went in (an alias counts).
    std::vector<SRow> rows(EScriptTable table) const;
    int rowCount(EScriptTable table) const;
    // The function a name calls in a table (null: none).
    BuiltinFunction find(EScriptTable table, const QString &name, const QString &object = QString()) const;

private:
    mutable std::mutex m_lock;
    std::vector<SRow> m_rows;
    bool m_methodsFilled = false;
    bool m_globalsFilled = false;  // the globals and the host objects
};

// Registers a family with the program's registry when the program starts.
class CScriptBuiltinRegistration {
public:
    CScriptBuiltinRegistration(EScriptTable table, const char *feature, std::span<const SScriptBuiltinRow> rows,
                               const char16_t *object = nullptr)
        : m_refused(CScriptBuiltinRegistry::instance().add(table, feature, rows, object))
    {
    }
    int refused() const { return m_refused; }

private:
    int m_refused = 0;
};
