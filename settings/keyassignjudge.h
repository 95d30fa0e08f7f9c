#pragma once
// The provenance of the key assignments (engine/plantedkeys.h): the judge
// that was installed when the program's key maps were last taken from the
// key customisation or a settings file (a script's request that opened the
// dialog or named the file), null when the user took them. A command a key
// of the key maps runs goes under it.

#include "engine/effectgate.h"

EffectJudgeRef &keyAssignmentJudge();
