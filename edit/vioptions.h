#pragma once
// CViOptions: the global settings as the vi engine reads them, by index of
// the settings tables (GB::, GE::, GI::, GS::). Without a settings object
// the program's instance is read, else the tables' defaults. A non-virtual
// base of CViEngine; viOptions() hands it out where the engine is known by
// name only.

#include <QString>

class CGlobalSettings;
class CGlobalValues;
class CViEngine;

class CViOptions {
public:
    explicit CViOptions(CGlobalSettings *settings);

    bool gbool(int index) const;
    int genum(int index) const;
    int gint(int index) const;
    QString gstring(int index) const;
    CGlobalSettings *globalSettings() const { return settings; }
    // Their values (null when no settings object was given).
    CGlobalValues *settingValues() const { return values; }
    // The values the reads above use: the given ones, else the program's
    // instance (null before it exists).
    const CGlobalValues *readValues() const;

    // The reads of an engine given no settings object.
    static bool defaultBool(int index);
    static int defaultInt(int index);
    static QString defaultString(int index);

protected:
    // Only the engine is one; nothing is deleted through this base.
    ~CViOptions() = default;

    CGlobalSettings *settings = nullptr;
    CGlobalValues *values = nullptr;  // the values of settings
};

// The engine's settings reader (null for a null engine).
const CViOptions *viOptions(const CViEngine *vi);
