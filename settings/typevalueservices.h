#pragma once
// The type half of the application services over real type settings: the
// values read by setting name and the cell separator, as the application
// reads them. Base is IAppServices or one of its fakes.

#include "settings/typebyname.h"

#include <QString>

template <class Base> class CTypeValueServices : public Base {
public:
    using Base::Base;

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
