// Open documents by opaque id.
#include "document/docregistry.h"

CDocRegistry &CDocRegistry::instance()
{
    static CDocRegistry registry;
    return registry;
}

quint64 CDocRegistry::add(QObject *document)
{
    const quint64 id = m_next++;
    m_docs[id] = document;
    return id;
}

void CDocRegistry::remove(quint64 id)
{
    m_docs.erase(id);
}

QObject *CDocRegistry::find(quint64 id) const
{
    const auto it = m_docs.find(id);
    // A document destroyed without leaving the registry is gone too.
    return it == m_docs.end() ? nullptr : it->second.data();
}

std::vector<quint64> CDocRegistry::ids() const
{
    std::vector<quint64> out;
    for (const auto &[id, doc] : m_docs)
        if (doc)
            out.push_back(id);
    return out;
}
