#pragma once
// The by-name accessors shared by the global and the type settings. A
// settings class derives from CNamedSettingsAccess<itself> and provides the
// static lookups boolIndex, intIndex, stringIndex and enumIndex (-1 for an
// unknown name), the value arrays bools, ints and strings, and
// enumValueName, setStringByIndex and setEnumByValueName. An unknown name
// reads as false, 0 or an empty string and is not written.

#include <QString>

template <typename D> class CNamedSettingsAccess {
public:
    bool getBoolByName(const QString &name) const
    {
        const int i = D::boolIndex(name);
        return i >= 0 && self().bools[i] != 0;
    }
    // The index written, or -1.
    int setBoolByName(const QString &name, bool value)
    {
        const int i = D::boolIndex(name);
        if (i >= 0)
            self().bools[i] = value ? 1 : 0;
        return i;
    }
    int getIntByName(const QString &name) const
    {
        const int i = D::intIndex(name);
        return i >= 0 ? self().ints[i] : 0;
    }
    // The index written, or -1.
    int setIntByName(const QString &name, int value)
    {
        const int i = D::intIndex(name);
        if (i >= 0)
            self().ints[i] = value;
        return i;
    }
    QString getStringByName(const QString &name) const
    {
        const int i = D::stringIndex(name);
        return i >= 0 ? self().strings[i] : QString();
    }
    void setStringByName(const QString &name, const QString &text)
    {
        const int i = D::stringIndex(name);
        if (i >= 0)
            self().setStringByIndex(i, text);
    }
    QString getEnumValueNameByName(const QString &name) const
    {
        const int i = D::enumIndex(name);
        return i >= 0 ? self().enumValueName(i) : QString();
    }
    void setEnumByName(const QString &name, const QString &valueName)
    {
        const int i = D::enumIndex(name);
        if (i >= 0)
            self().setEnumByValueName(i, valueName);
    }

private:
    const D &self() const { return static_cast<const D &>(*this); }
    D &self() { return static_cast<D &>(*this); }
};
