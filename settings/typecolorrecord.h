#pragma once
// Working record of the colour dialog: a type's numbers (the colours among
// them) and the texts of its three colouring rule lists.

#include "settings/typeindex.h"

#include <QStringList>

#include <cstdint>

struct STypeColorRecord {
    int32_t ints[TI::COUNT] = {};
    QStringList ruleTexts[3];
};
