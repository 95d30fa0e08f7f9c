#pragma once
// The provenance of the key assignments (engine/plantedkeys.h), one per
// binding: the judge that was installed when the binding was placed or
// changed by the key customisation or a settings file (a script's request
// that opened the dialog or named the file), none for a binding the user
// made. A command a key of the key maps runs goes under the judge of the
// binding that key hit.
//
// A change of the maps names them before and after: a binding that is new
// or binds another command takes the change's judge, an unchanged one
// keeps its own, a removed one drops it. A binding changed by any other
// way (not noted) has no judge once its command differs from the noted one.

#include "engine/effectgate.h"

class CKeyMapSet;
class CPlantedStore;
struct SKeyBinding;

// The store the key bindings are (replayed when a key runs a command).
CPlantedStore &keyAssignmentStore();

// The judge of the binding of map mapIndex (null: the user's, or none).
EffectJudgeRef keyBindingJudge(int mapIndex, const SKeyBinding *binding);

// The maps changed from before to after while judge was installed.
void noteKeyAssignmentChange(const CKeyMapSet &before, const CKeyMapSet &after, const EffectJudgeRef &judge);

// Every binding the user's (tests, a fresh set of maps).
void clearKeyAssignmentJudges();
