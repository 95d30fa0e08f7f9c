#pragma once
// A scriptable stand-in for the application services, for tests: global
// settings and type settings come from maps the test fills, status texts and
// freed type settings are recorded. CAppServicesScope installs one for the
// life of a scope and restores the headless default afterwards.

#include "engine/appservices.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

class CFakeAppServices : public CNullAppServices {
public:
    QMap<QString, bool> globalBools;
    QMap<QString, int> globalEnums;
    QMap<QString, int> globalInts;
    QMap<QString, QString> globalStrings;
    QMap<QString, CTypeSettings *> types;  // by name; "" for the manager's default
    QMap<QString, bool> typeBools;         // one map for every type
    QMap<QString, QString> typeStrings;    // one map for every type
    char16_t separator = u',';
    QStringList statusTexts;
    std::vector<CTypeSettings *> destroyed;
    bool settingsManager = false;

    CTypeSettings *typeSettings(const QString &name) override { return types.value(name, nullptr); }
    void destroyTypeSettings(CTypeSettings *ts) override { destroyed.push_back(ts); }
    bool typeBool(const CTypeSettings *, const QString &name) override { return typeBools.value(name, false); }
    QString typeString(const CTypeSettings *, const QString &name, const QString &fallback) override
    {
        return typeStrings.value(name, fallback);
    }
    char16_t cellSeparator(const CTypeSettings *) override { return separator; }
    bool globalBool(const QString &name, bool fallback) override { return globalBools.value(name, fallback); }
    int globalEnum(const QString &name, int fallback) override { return globalEnums.value(name, fallback); }
    int globalInt(const QString &name, int fallback) override { return globalInts.value(name, fallback); }
    QString globalString(const QString &name, const QString &fallback) override
    {
        return globalStrings.value(name, fallback);
    }
    bool hasSettingsManager() override { return settingsManager; }
    void setStatusText(const QString &text) override { statusTexts << text; }
};

class CAppServicesScope {
public:
    explicit CAppServicesScope(IAppServices *services) { setAppServices(services); }
    ~CAppServicesScope() { setAppServices(nullptr); }
    CAppServicesScope(const CAppServicesScope &) = delete;
    CAppServicesScope &operator=(const CAppServicesScope &) = delete;
};
