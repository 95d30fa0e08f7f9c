#pragma once
// A type's value by setting name as the application services read it: the
// fallback when there is no type or no such setting; a separator of 0 reads
// as ','.

#include <QString>

class CTypeSettings;

bool typeBoolByName(const CTypeSettings *ts, const QString &name);
int typeEnumByName(const CTypeSettings *ts, const QString &name, int fallback);
int typeIntByName(const CTypeSettings *ts, const QString &name, int fallback);
QString typeStringByName(const CTypeSettings *ts, const QString &name, const QString &fallback);
char16_t cellSeparatorOf(const CTypeSettings *ts);
