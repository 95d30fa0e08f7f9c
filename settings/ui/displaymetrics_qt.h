#pragma once
// The display's answers for the settings, and the font a type's settings
// describe.

#include "settings/displaymetrics.h"

#include <QFont>

// The font of a type's settings: the face, fixed pitch, normal weight and,
// when given, the pixel size.
QFont fontOfSpec(const SFontSpec &spec);
