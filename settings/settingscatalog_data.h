#pragma once
// The written-out part of the settings catalogue (see settingscatalog.h).

#include "settings/settingscatalog.h"

struct SCatalogueSource {
    uint8_t level;
    uint8_t source;
    const char *name;  // null for headings
    const char16_t *label;
    const char16_t *description;  // null: filled in from the settings core
};

extern const SCatalogueSource catalogueSource[];
extern const int catalogueSourceCount;
