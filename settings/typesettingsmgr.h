#pragma once
// The application's entry to all settings: owns the global settings, keeps
// the type map (file extension -> type name), creates the settings of a type
// the first time it is asked for, stores the type map and reads and writes
// settings files (".stg").

#include "engine/profile.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class CTypeSettingsMgr {
public:
    CTypeSettingsMgr();
    ~CTypeSettingsMgr();
    CTypeSettingsMgr(const CTypeSettingsMgr &) = delete;
    CTypeSettingsMgr &operator=(const CTypeSettingsMgr &) = delete;

    // Extension (lower case, no dot) -> type name (upper case).
    std::map<QString, QString> typeMap;
    // Type name (upper case) -> settings; owned by the manager.
    std::map<QString, CTypeSettings *> types;

    // The settings of a type, created and loaded on first use. A name that
    // could leave the settings folder is refused (the message goes to the
    // message sink) and the settings of "Default" are given instead.
    CTypeSettings *typeSettings(const QString &name, int resolution = 100);
    // The settings for an extension: a null string (no extension at all) gives
    // "Default", an empty one is looked up as ".", an unmapped one "Default".
    CTypeSettings *typeSettingsForExt(const QString &ext, int resolution = 100);
    bool typeOfExt(const QString &ext, QString &out) const;
    bool firstExtOfType(const QString &typeName, QString &out) const;
    bool hasTypeName(const QString &name) const;
    // A type some extension maps to, or "Default" or "OUTPUT" (any case).
    bool isTypeDefined(const QString &name) const;
    void collectTypeNames(QStringList &list) const;
    void setExtType(const QString &ext, const QString &type);
    void mapExtensions(const QString &exts, const QString &type);
    void typeMapText(std::map<QString, QString> &out, const QString &onlyType = QString()) const;
    QString typeMapProfileText() const;

    void loadTypeMap();
    void saveToRegistry();
    void loadAllTypes();
    void refreshAllFonts();
    void removeType(const QString &name);
    void forgetTypeObject(CTypeSettings *settings);
    // Enters an object made elsewhere (the type dialogs) under a name; owned
    // from then on (deleted at once when the name is refused).
    // The registry key "Settings" (created when needed).
    CRegKey openSettingsKey() const;
    CGlobalSettings *globalSettings() { return m_global.get(); }
    const CGlobalSettings *globalSettings() const { return m_global.get(); }

    // Settings files. importStg: false when the file cannot be opened.
    // exportStg: which = 1 the given type, 2 every loaded type, 3 every type
    // of the type map; false when the file cannot be written.
    bool importStg(const QString &path);
    bool exportStg(const QString &path, bool withGlobal, int which, CTypeSettings *type, bool withTypemap);

    // Where refusals are reported (a message box in the application).
    void setMessageSink(std::function<void(const QString &)> sink) { m_messageSink = std::move(sink); }

private:
    void report(const QString &message) const;
    void readTypemapSection(class StdioFile &file);
    std::unique_ptr<CGlobalSettings> m_global;
    std::function<void(const QString &)> m_messageSink;
};

// Privileged global settings in a parsed "[GlobalSettings]" section whose
// values differ from the current ones ("name = value" each).
QStringList privilegedGlobalChanges(const CGlobalSettings &gs, const QMap<QString, QString> &map);
