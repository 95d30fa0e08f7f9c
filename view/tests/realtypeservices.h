#pragma once
// Application services for the built-in suites under GoogleTest: type
// settings by name from real objects, their values read as the application
// reads them.

#include "engine/appservices_fake.h"
#include "settings/typesettings.h"

class CRealTypeServices : public CFakeAppServices {
public:
    bool typeBool(const CTypeSettings *ts, const QString &name) override
    {
        return ts && CTypeSettings::boolIndex(name) >= 0 && ts->getBoolByName(name);
    }
    int typeEnum(const CTypeSettings *ts, const QString &name, int fallback) override
    {
        const int n = CTypeSettings::enumIndex(name);
        return ts && n >= 0 ? ts->getEnum(n) : fallback;
    }
    int typeInt(const CTypeSettings *ts, const QString &name, int fallback) override
    {
        return ts && CTypeSettings::intIndex(name) >= 0 ? ts->getIntByName(name) : fallback;
    }
    QString typeString(const CTypeSettings *ts, const QString &name, const QString &fallback) override
    {
        return ts && CTypeSettings::stringIndex(name) >= 0 ? ts->getStringByName(name) : fallback;
    }
    char16_t cellSeparator(const CTypeSettings *ts) override
    {
        const char16_t c = ts ? ts->cellSeparator() : u',';
        return c ? c : u',';
    }
};
