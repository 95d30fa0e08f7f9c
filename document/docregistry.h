#pragma once
// Open documents by opaque id. Script requests, private messages and other
// processes name a document by its id; a closed document's id finds
// nothing, and ids are never reused within a run.

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <map>
#include <vector>

class CDocRegistry {
public:
    // The process-wide registry.
    static CDocRegistry &instance();

    // Enters a document and returns its new id (never 0).
    quint64 add(QObject *document);
    // Takes the id out; later lookups of it find nothing.
    void remove(quint64 id);
    // The document of an id, or null for 0, an unknown or a removed id.
    QObject *find(quint64 id) const;
    template <class T> T *findAs(quint64 id) const { return qobject_cast<T *>(find(id)); }
    // Ids of the open documents in the order they were entered.
    std::vector<quint64> ids() const;
    bool contains(quint64 id) const { return find(id) != nullptr; }
    size_t size() const { return m_docs.size(); }

private:
    quint64 m_next = 1;
    std::map<quint64, QPointer<QObject>> m_docs;
};
