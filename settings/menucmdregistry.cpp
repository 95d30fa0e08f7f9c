// The menu-command registry: features' catalogue rows and default-menu
// places, refused when they clash with the built-in commands or each other.
#include "settings/menucmdregistry.h"

#include "settings/cmdcatalog.h"
#include "settings/cmdids.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>

namespace {

// Collects the menu commands that features register, checks each row against the built-in commands
// and the rows already held, and hands the accepted ones out in ascending id. A row passes through
// add(), which either files it or logs and returns the first reason against it. seal() closes the
// registry and returns the rows in one step; entries() reads them without closing it. One mutex
// guards the rows and the sealed flag throughout.
constexpr int kFirstMenuCommandId = 0x8000;
constexpr int kLastMenuCommandId = 0xdfff;

// Catalogue ids are compared by their low 16 bits, so an entry numbered 0x18005 would block
// 0x8005. Both ends of a dynamic range count as taken.
bool isBuiltinId(int id)
{
    for (const SCommandCategory &cat : builtinCommandCatalogue())
        for (const SCommandEntry &e : cat.commands())
            if (int(e.id & 0xffff) == id)
                return true;
    for (int outside : kCommandIdsOutsideCatalogue)
        if (outside == id)
            return true;
    for (const SCommandIdRange &r : kDynamicMenuIdRanges)
        if (id >= r.first && id <= r.last)
            return true;
    return false;
}

bool isBuiltinName(QStringView name)
{
    for (const SCommandCategory &cat : builtinCommandCatalogue())
        for (const SCommandEntry &e : cat.commands())
            if (name == QStringView(e.name))
                return true;
    return false;
}

}  // namespace

CMenuCommandRegistry &CMenuCommandRegistry::instance()
{
    // Built on the first call, so registrations at namespace scope can use it whatever order the
    // source files are initialised in.
    static CMenuCommandRegistry *registry = new CMenuCommandRegistry;  // kept to the end of the process
    return *registry;
}

EMenuCommandRefusal CMenuCommandRegistry::add(const char *feature, const SMenuCommandRow &row,
                                              const SMenuCommandPlace &place)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A std::string must not be built from a null pointer, so a null feature becomes an empty
    // name.
    const std::string featureName = feature ? feature : "";
    const QStringView name = row.name ? QStringView(row.name) : QStringView();
    EMenuCommandRefusal refusal = EMenuCommandRefusal::None;
    // The first failing test decides the reason: a late row with a bad id reports Late. The cast
    // to int below also catches negative group values.
    if (m_sealed)
        refusal = EMenuCommandRefusal::Late;
    else if (row.id < kFirstMenuCommandId || row.id > kLastMenuCommandId)
        refusal = EMenuCommandRefusal::IdOutOfRange;
    else if (isBuiltinId(row.id))
        refusal = EMenuCommandRefusal::BuiltinId;
    else if (std::any_of(m_entries.begin(), m_entries.end(), [&](const SEntry &e) { return e.row.id == row.id; }))
        refusal = EMenuCommandRefusal::RegisteredId;
    else if (name.isEmpty() || isBuiltinName(name)
             || std::any_of(
                 m_entries.begin(), m_entries.end(), [&](const SEntry &e) { return name == QStringView(e.row.name); }))
        refusal = EMenuCommandRefusal::Name;
    else if (int(row.group) < 0 || row.group >= ECmdGroup::Count)
        refusal = EMenuCommandRefusal::Group;
    if (refusal != EMenuCommandRefusal::None) {
        qWarning("menu commands: %d of \"%s\" refused", row.id, featureName.c_str());
        return refusal;
    }
    SEntry entry{row, place, featureName};
    // Finds the first row with a larger id, which keeps the list sorted: 34003 goes between 34001
    // and 34005.
    auto at = std::upper_bound(m_entries.begin(), m_entries.end(), entry, [](const SEntry &a, const SEntry &b) {
        return a.row.id < b.row.id;
    });
    m_entries.insert(at, std::move(entry));
    return EMenuCommandRefusal::None;
}

std::vector<CMenuCommandRegistry::SEntry> CMenuCommandRegistry::seal()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Set under the same lock as the copy, so no row can be accepted yet missing from what the
    // caller gets. Calling again returns the same rows.
    m_sealed = true;
    return m_entries;
}

std::vector<CMenuCommandRegistry::SEntry> CMenuCommandRegistry::entries() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_entries;
}

// The id keeps several commands of one feature apart: "outline heading" and 34001 give "outline
// heading:34001".
std::string CMenuCommandRegistration::binderName(const char *feature, int id)
{
    return std::string(feature ? feature : "") + ':' + std::to_string(id);
}
