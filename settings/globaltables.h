#pragma once
// The constant tables of the global settings, in index order: each setting's
// name and built-in default.

#include "settings/globalindex.h"
#include "settings/namedtable.h"

extern const SNamedBool globalBoolTable[GB::COUNT];
extern const SNamedInt globalIntTable[GI::COUNT];
extern const SNamedString globalStringTable[GS::COUNT];
extern const SNamedEnum globalEnumTable[GE::COUNT];
