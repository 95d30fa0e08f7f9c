// The command registry: features' binders by scope, run in order.
#include "frame/cmdregistry.h"

#include <QtGlobal>

#include <algorithm>

// Keeps one slot per scope with the scope's context type and its binders, sorted as they are
// inserted, so that binding is a plain walk. The first registration fixes the type. Binding
// compares types before it hands over the untyped object, because the binders cast it back without
// a check of their own. The instance is built on first use, so registration objects in other files
// can reach it during static initialisation.
CCommandRegistry &CCommandRegistry::instance()
{
    static CCommandRegistry registry;
    return registry;
}

CCommandRegistry::SScope &CCommandRegistry::slot(ECmdScope scope)
{
    const size_t i = size_t(scope);
    // Growing may move the slots, so a reference from an earlier call must not be kept.
    if (m_scopes.size() <= i)
        m_scopes.resize(i + 1);
    return m_scopes[i];
}

const CCommandRegistry::SScope *CCommandRegistry::find(ECmdScope scope) const
{
    const size_t i = size_t(scope);
    return i < m_scopes.size() ? &m_scopes[i] : nullptr;
}

bool CCommandRegistry::addErased(ECmdScope scope, int order, const char *feature, std::type_index context, Binder bind)
{
    const std::string name = feature ? feature : "";
    SScope &s = slot(scope);
    if (s.typed && s.context != context) {
        qWarning("command registry: \"%s\" registers with another context type than its scope's", name.c_str());
        return false;
    }
    for (const SBinder &b : s.binders)
        if (b.feature == name) {
            qWarning("command registry: \"%s\" registers twice in one scope", name.c_str());
            return false;
        }
    s.typed = true;
    s.context = context;
    SBinder binder{scope, order, name, std::move(bind)};
    // With (10, a) and (20, c) present, (20, b) goes in before c.
    auto at = std::upper_bound(s.binders.begin(), s.binders.end(), binder, [](const SBinder &a, const SBinder &b) {
        return a.order != b.order ? a.order < b.order : a.feature < b.feature;
    });
    s.binders.insert(at, std::move(binder));
    return true;
}

bool CCommandRegistry::bindErased(ECmdScope scope, std::type_index context, CCommandMap &map, void *object) const
{
    const SScope *s = find(scope);
    if (!s || !s->typed)
        return true;  // nobody serves the scope: nothing to bind
    if (s->context != context)
        return false;
    for (const SBinder &b : s->binders)
        b.bind(map, object);
    return true;
}

std::vector<const CCommandRegistry::SBinder *> CCommandRegistry::bindersOf(ECmdScope scope) const
{
    std::vector<const SBinder *> out;
    if (const SScope *s = find(scope))
        for (const SBinder &b : s->binders)
            out.push_back(&b);
    // The pointers lead into the scope's own vector; adding or removing a binder there can
    // invalidate them.
    return out;
}

void CCommandRegistry::remove(ECmdScope scope, const char *feature)
{
    const size_t i = size_t(scope);
    if (i >= m_scopes.size())
        return;
    SScope &s = m_scopes[i];
    const std::string name = feature ? feature : "";
    std::erase_if(s.binders, [&](const SBinder &b) { return b.feature == name; });
    // Without binders the type is free again, and the next registration may bring another.
    if (s.binders.empty())
        s.typed = false;
}
