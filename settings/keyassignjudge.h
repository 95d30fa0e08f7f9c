#pragma once
// The provenance of the key assignments (engine/plantedkeys.h), one per
// binding: the judge that was installed when the binding was placed or
// changed by the key customisation or a settings file (a script's request
// that opened the dialog or named the file), none for a binding the user
// made. A command a key of the key maps runs goes under the judge of the
// binding that key hit.
//
// The settings store keeps beside each map the bindings that had a judge when
// it was saved ("keyScriptListEx" + the map's name, in the records of the
// map's own list); reading the store gives each of them savedScriptJudge()
// (engine/plantedkeys.h) and every other binding none.
//
// A change of the maps names them before and after: a binding that is new
// or binds another command takes the change's judge, an unchanged one
// keeps its own, a removed one drops it. A binding changed by any other
// way (not noted) has no judge once its command differs from the noted one.

#include "engine/effectgate.h"
#include "settings/keymap.h"

#include <QByteArray>

class CPlantedStore;

// The store the key bindings are (replayed when a key runs a command).
CPlantedStore &keyAssignmentStore();

// The judge of the binding of map mapIndex (null: the user's, or none).
EffectJudgeRef keyBindingJudge(int mapIndex, const SKeyBinding *binding);

// The maps changed from before to after while judge was installed.
void noteKeyAssignmentChange(const CKeyMapSet &before, const CKeyMapSet &after, const EffectJudgeRef &judge);

// The bindings of map mapIndex that have a judge, as records
// (SKeyMap::toRecords), for the store.
QByteArray judgedKeyBindingRecords(int mapIndex, const SKeyMap &map);

// The maps were read from the store: the bindings each map's records name
// take judge, every other binding has none.
void restoreKeyAssignmentJudges(const CKeyMapSet &maps, const QByteArray (&records)[KeyMapCount],
                                const EffectJudgeRef &judge);

// Every binding the user's (tests, a fresh set of maps).
void clearKeyAssignmentJudges();
