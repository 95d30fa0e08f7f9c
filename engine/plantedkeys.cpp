#include "engine/plantedkeys.h"

#include <mutex>

namespace {

struct SStoreList {
    std::mutex lock;
    std::vector<const CPlantedStore *> stores;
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

std::vector<const CPlantedStore *> plantedStores()
{
    SStoreList &list = storeList();
    std::lock_guard guard(list.lock);
    return list.stores;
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
