#pragma once
// The global abbreviation table of a set of global values (filled by the ex
// command "ab"), for code that needs no other part of the values.

#include "engine/plantedkeys.h"

#include <QString>

#include <map>

class CGlobalValues;

bool lookupGlobalAbbreviation(const CGlobalValues &values, const QString &word, QString &out);
// The provenance of the entry (engine/plantedkeys.h): null when the user made it.
// The keys after an expansion's Esc replay from this store, under it.
CPlantedStore &globalAbbreviationStore();
EffectJudgeRef globalAbbreviationJudge(const CGlobalValues &values, const QString &word);
void setGlobalAbbreviation(CGlobalValues &values, const QString &word, const QString &expansion);
bool removeGlobalAbbreviation(CGlobalValues &values, const QString &word);
const std::map<QString, QString> &globalAbbreviations(const CGlobalValues &values);
int globalAbbreviationCount(const CGlobalValues &values);
