#pragma once
// Application services for the built-in suites under GoogleTest: type
// settings by name from real objects, their values read as the application
// reads them.

#include "engine/appservices_fake.h"
#include "settings/typesettings.h"

class CRealTypeServices : public CFakeAppServices {
public:
    bool typeBool(const CTypeSettings *ts, const QString &name) override { return typeBoolByName(ts, name); }
    int typeEnum(const CTypeSettings *ts, const QString &name, int fallback) override
    {
        return typeEnumByName(ts, name, fallback);
    }
    int typeInt(const CTypeSettings *ts, const QString &name, int fallback) override
    {
        return typeIntByName(ts, name, fallback);
    }
    QString typeString(const CTypeSettings *ts, const QString &name, const QString &fallback) override
    {
        return typeStringByName(ts, name, fallback);
    }
    char16_t cellSeparator(const CTypeSettings *ts) override { return cellSeparatorOf(ts); }
};
