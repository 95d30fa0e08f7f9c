#pragma once
// What the text engine needs from the rest of the application: the settings
// (type settings by name, global settings by name, column measuring), the
// main frame's status text and notifications. The application installs its
// implementation with setAppServices(); until then a headless default
// answers with built-in defaults, so the engine works in tests and tools.

#include <QString>

class CTypeSettings;
class CEditEngine;

class IAppServices {
public:
    virtual ~IAppServices() = default;

    // ---- type settings (owned by the settings manager) ----
    // The settings of a type by name; an empty name asks for the manager's
    // default settings. May return null when there is no settings manager.
    virtual CTypeSettings *typeSettings(const QString &name) = 0;
    // Frees type settings that an engine owns.
    virtual void destroyTypeSettings(CTypeSettings *ts) = 0;
    // Number of characters of [first, last) that lie wholly before the
    // 1-based display column under the type's column rule (tabs to the next
    // tab stop, wide characters two columns).
    virtual int indexAtColumn(const CTypeSettings *ts, const QChar *first, const QChar *last, int column) = 0;
    // A boolean setting of a type by name ("ViewCSVMode"); false when unknown.
    virtual bool typeBool(const CTypeSettings *ts, const QString &name) = 0;

    // ---- global settings by name ----
    virtual bool globalBool(const QString &name, bool fallback) = 0;
    // Index of the value of an enumerated setting ("defaultCharCode": 0 SJIS … 5 UTF-8).
    virtual int globalEnum(const QString &name, int fallback) = 0;

    // ---- main frame ----
    virtual void setStatusText(const QString &text) = 0;

    // ---- loading and saving (defaults: no settings manager) ----
    // Whether a type-settings manager exists; without one the loader reads
    // everything at once and the saver applies no save-time rules.
    virtual bool hasSettingsManager() { return false; }
    // An integer, or a string, global setting by name ("delayedReadSize", "diffLogExt").
    virtual int globalInt(const QString &name, int fallback)
    {
        (void)name;
        return fallback;
    }
    virtual QString globalString(const QString &name, const QString &fallback)
    {
        (void)name;
        return fallback;
    }
    // The type settings chosen by a path's extension; null without a manager.
    virtual CTypeSettings *typeSettingsForPath(const QString &path)
    {
        (void)path;
        return nullptr;
    }
    // Index of the value of an enumerated type setting ("diffLogUpdate").
    virtual int typeEnum(const CTypeSettings *ts, const QString &name, int fallback)
    {
        (void)ts;
        (void)name;
        return fallback;
    }
    // An integer type setting by name ("tabWidth").
    virtual int typeInt(const CTypeSettings *ts, const QString &name, int fallback)
    {
        (void)ts;
        (void)name;
        return fallback;
    }
    // A string type setting by name ("CSVHeaderStartChar").
    virtual QString typeString(const CTypeSettings *ts, const QString &name, const QString &fallback)
    {
        (void)ts;
        (void)name;
        return fallback;
    }
    // The type's cell separator (',' without settings).
    virtual char16_t cellSeparator(const CTypeSettings *ts)
    {
        (void)ts;
        return u',';
    }
    // The generation-backup log path of a file (empty: no backup).
    virtual QString diffLogPathOf(const QString &path)
    {
        (void)path;
        return QString();
    }
    // A message the user must see (a message box in the application).
    virtual void showMessage(const QString &text) { (void)text; }
    // File size from which a file opened for a window is read in the
    // background ("delayedReadSize" MB; 0 or less: never).
    virtual qint64 delayedReadThreshold()
    {
        const qint64 mb = globalInt(QStringLiteral("delayedReadSize"), 5);
        return mb <= 0 ? 0 : mb << 20;
    }
    // Bytes converted in one piece by a load read at once ("bufferUnitSize" MB).
    virtual qint64 bufferUnitBytes()
    {
        const qint64 mb = globalInt(QStringLiteral("bufferUnitSize"), 4);
        return (mb <= 0 ? 4 : mb) << 20;
    }
};

// The headless default: no settings manager (null type settings, fallbacks
// for global settings, one column per UTF-16 unit), status text ignored.
class CNullAppServices : public IAppServices {
public:
    CTypeSettings *typeSettings(const QString &) override { return nullptr; }
    // Frees them through the settings' own deleter (there is no manager
    // here to keep any).
    void destroyTypeSettings(CTypeSettings *ts) override;
    int indexAtColumn(const CTypeSettings *, const QChar *first, const QChar *last, int column) override;
    bool typeBool(const CTypeSettings *, const QString &) override { return false; }
    bool globalBool(const QString &, bool fallback) override { return fallback; }
    int globalEnum(const QString &, int fallback) override { return fallback; }
    void setStatusText(const QString &) override {}
};

// The engine cannot see the settings' type: the settings library names how
// to free an object of it (each one it makes does), for the headless default.
void setTypeSettingsDeleter(void (*deleter)(CTypeSettings *));

// The installed services; never null (the headless default until one is set).
IAppServices &appServices();
// Installs the application's services; null restores the headless default.
// The caller keeps ownership and keeps the object alive while it is installed.
void setAppServices(IAppServices *services);
