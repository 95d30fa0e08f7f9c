/*
 * Remembers which judge each key binding was made under, in one process-wide table keyed by map,
 * flags and key. A change of the maps or a load from the store builds a fresh table and swaps it
 * in, so bindings that are gone drop out. Lookups trust an entry only while the binding still runs
 * the command noted with it.
 */
#include "settings/keyassignjudge.h"

#include "engine/plantedkeys.h"
#include "settings/keymap.h"

#include <QHash>

namespace {

CPlantedStore g_keyAssignmentStore("key assignments");

struct SBindingJudge {
    quint16 cmd = 0;
    EffectJudgeRef judge;
};

// A binding's identity within the set: its map, whole flag byte and key.
quint32 bindingId(int mapIndex, const SKeyBinding &b)
{
    // Map 2, flags 0x09 and key 0x41 give 0x02090041.
    return (quint32(mapIndex) << 24) | (quint32(b.fVirt) << 16) | b.key;
}

QHash<quint32, SBindingJudge> &judges()
{
    static QHash<quint32, SBindingJudge> table;
    return table;
}

}  // namespace

CPlantedStore &keyAssignmentStore()
{
    return g_keyAssignmentStore;
}

EffectJudgeRef keyBindingJudge(int mapIndex, const SKeyBinding *binding)
{
    if (!binding)
        return nullptr;
    const auto it = judges().constFind(bindingId(mapIndex, *binding));
    // A binding since given another command without being noted counts as having no judge.
    return it != judges().cend() && it->cmd == binding->cmd ? it->judge : nullptr;
}

void noteKeyAssignmentChange(const CKeyMapSet &before, const CKeyMapSet &after, const EffectJudgeRef &judge)
{
    // Built aside because keyBindingJudge() still reads the old table for unchanged bindings
    // during the loop.
    QHash<quint32, SBindingJudge> next;
    for (int i = 0; i < KeyMapCount; ++i) {
        const SKeyMap &old = before.map(i);
        for (const SKeyBinding &b : after.map(i).bindings) {
            const bool unchanged = old.commandOfKey(b.fVirt, b.key) == b.cmd;
            const EffectJudgeRef own = unchanged ? keyBindingJudge(i, &b) : judge;
            if (own)
                next.insert(bindingId(i, b), {b.cmd, own});
        }
    }
    judges() = std::move(next);
}

QByteArray judgedKeyBindingRecords(int mapIndex, const SKeyMap &map)
{
    SKeyMap judged;
    for (const SKeyBinding &b : map.bindings)
        if (keyBindingJudge(mapIndex, &b))
            judged.bindings.append(b);
    return judged.toRecords();
}

void restoreKeyAssignmentJudges(const CKeyMapSet &maps, const QByteArray (&records)[KeyMapCount],
                                const EffectJudgeRef &judge)
{
    QHash<quint32, SBindingJudge> next;
    for (int i = 0; i < KeyMapCount; ++i) {
        SKeyMap marked;
        // A map with empty or unreadable records gets no judges at all.
        if (records[i].isEmpty() || !marked.fromRecords(records[i]))
            continue;
        // A record counts only if the map still binds that key to the same, non-zero command.
        for (const SKeyBinding &b : marked.bindings)
            if (maps.map(i).commandOfKey(b.fVirt, b.key) == b.cmd && b.cmd)
                next.insert(bindingId(i, b), {b.cmd, judge});
    }
    judges() = std::move(next);
}

void clearKeyAssignmentJudges()
{
    judges().clear();
}
