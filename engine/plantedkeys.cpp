#include "engine/plantedkeys.h"

#include <QFileInfo>

#include <mutex>

namespace {

struct SStoreList {
    std::mutex lock;
    std::vector<const CPlantedStore *> stores;
    std::vector<const CPlantedFiles *> files;
};

SStoreList &storeList()
{
    static SStoreList list;
    return list;
}

// Allows what both of its judges allow; the first that refuses answers
// (and logs its refusal), the other is not asked.
class CJoinedJudge : public IEffectJudge {
public:
    CJoinedJudge(EffectJudgeRef outer, EffectJudgeRef inner) : m_outer(std::move(outer)), m_inner(std::move(inner)) {}
    bool allowEffect(EEffect effect, const QString &what) override
    {
        return m_inner->allowEffect(effect, what) && m_outer->allowEffect(effect, what);
    }
    bool holds(const IEffectJudge *j) const
    {
        if (j == m_outer.get() || j == m_inner.get())
            return true;
        for (const EffectJudgeRef &part : {m_outer, m_inner})
            if (auto *joined = dynamic_cast<const CJoinedJudge *>(part.get()); joined && joined->holds(j))
                return true;
        return false;
    }

private:
    EffectJudgeRef m_outer, m_inner;
};

std::function<EffectJudgeRef()> &savedJudgeMaker()
{
    static std::function<EffectJudgeRef()> maker;
    return maker;
}

// Makes its judge when first asked, from any thread.
class CSavedScriptJudge : public IEffectJudge {
public:
    bool allowEffect(EEffect effect, const QString &what) override
    {
        std::call_once(m_made, [this] {
            if (savedJudgeMaker())
                m_judge = savedJudgeMaker()();
        });
        return m_judge && m_judge->allowEffect(effect, what);
    }

private:
    std::once_flag m_made;
    EffectJudgeRef m_judge;
};

bool contains(const EffectJudgeRef &a, const EffectJudgeRef &b)
{
    if (a == b)
        return true;
    auto *joined = dynamic_cast<const CJoinedJudge *>(a.get());
    return joined && joined->holds(b.get());
}

}  // namespace

CPlantedStore::CPlantedStore(const char *name) : m_name(name)
{
    SStoreList &list = storeList();
    std::lock_guard guard(list.lock);
    list.stores.push_back(this);
}

CPlantedFiles::CPlantedFiles(const char *name, std::function<QStringList()> paths)
    : m_name(name), m_paths(std::move(paths))
{
    SStoreList &list = storeList();
    std::lock_guard guard(list.lock);
    list.files.push_back(this);
}

bool isPlantedFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    std::vector<const CPlantedFiles *> files;
    {
        SStoreList &list = storeList();
        std::lock_guard guard(list.lock);
        files = list.files;
    }
    // Both by the path as written and through its links.
    const QFileInfo target(path);
    const QString absolute = target.absoluteFilePath(), canonical = target.canonicalFilePath();
    for (const CPlantedFiles *f : files)
        for (const QString &p : f->paths()) {
            if (p.isEmpty())
                continue;
            // A folder (ending in '/') holds its whole tree.
            if (p.endsWith(u'/')) {
                const QFileInfo folder(p.chopped(1));
                const QString dir = folder.absoluteFilePath() + u'/', canonicalDir = folder.canonicalFilePath() + u'/';
                if (absolute.startsWith(dir)
                    || (!canonical.isEmpty() && canonicalDir.size() > 1 && canonical.startsWith(canonicalDir)))
                    return true;
                continue;
            }
            const QFileInfo planted(p);
            if (planted.absoluteFilePath() == absolute
                || (!canonical.isEmpty() && planted.canonicalFilePath() == canonical))
                return true;
        }
    return false;
}

std::vector<const CPlantedStore *> plantedStores()
{
    SStoreList &list = storeList();
    std::lock_guard guard(list.lock);
    return list.stores;
}

EffectJudgeRef savedScriptJudge()
{
    return std::make_shared<CSavedScriptJudge>();
}

void setSavedScriptJudgeMaker(std::function<EffectJudgeRef()> maker)
{
    savedJudgeMaker() = std::move(maker);
}

EffectJudgeRef joinedEffectJudge(const EffectJudgeRef &a, const EffectJudgeRef &b)
{
    if (!b || contains(a, b))
        return a;
    if (!a || contains(b, a))
        return b;
    return std::make_shared<CJoinedJudge>(a, b);
}

CReplayScope::CReplayScope(CPlantedStore &store, const EffectJudgeRef &provenance)
    : m_scope(provenance ? joinedEffectJudge(heldEffectJudge(), provenance) : heldEffectJudge())
{
    ++store.m_replays;
}
