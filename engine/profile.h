#pragma once
// The application profile and the "registry" on QSettings.
//
// Two stores: the profile (the application's sections such as "Settings"
// and the history lists) and the registry (per-type keys, key maps, menus),
// which stays in the native store even when the profile lives in the ini
// file. The application chooses at start-up: QSettings' native format under
// organisation "Kelto", application "zuno4", or the ini file "zuno.ini"
// beside the executable. Tests point both stores at temporary ini files.
//
// Used from the user-interface thread only.

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <memory>
#include <vector>

// Ends a view of a store (CProfileStore::viewOf).
struct SProfileViewEnd {
    void operator()(QSettings *view) const;
};
using ProfileView = std::unique_ptr<QSettings, SProfileViewEnd>;

class CProfileStore {
public:
    static CProfileStore &instance();

    // Both stores in the native format (the default until told otherwise).
    void useNative(const QString &organization = QStringLiteral("Kelto"),
                   const QString &application = QStringLiteral("zuno4"));
    // Ini mode: the profile in that file, the registry native.
    void useIni(const QString &iniPath);
    // Both stores in files of their own (tests).
    void useFiles(const QString &profileIni, const QString &registryIni);
    // Ini mode when "zuno.ini" lies in programDir and useRegistryOption was
    // not given; returns whether ini mode was chosen.
    bool chooseAtStartup(const QString &programDir, bool useRegistryOption);

    bool iniMode() const { return m_iniMode; }
    QString iniPath() const { return m_iniPath; }

    QSettings &profile();
    QSettings &registry();
    // Writes pending changes of both stores; false when a store reports an error.
    bool sync();
    // Writes pending changes of both stores; empty when they were written,
    // else "<file>: <reason>" for the first store that could not be
    // written (the system's error text, such as a full disk).
    QString syncFailure();

    // A settings object of its own on the file of `store` (one of the two
    // stores), whose current group is its own; the views of one file share
    // its contents, unsaved changes included.
    ProfileView viewOf(const QSettings &store);
    // Writes a view's changes (a view goes with its changes written too).
    void syncView(QSettings &view);

    // Holding the writes (the program's start, until its window is first
    // painted: each rewrite of the file costs milliseconds). While a hold
    // is taken nothing rewrites the stores' files: sync and syncFailure
    // write nothing and report success, syncView writes nothing, a view
    // that goes is kept until the release, and the writes the stores'
    // objects would make of themselves from the event loop wait. Every
    // value set meanwhile is read back at once, from this process. The last
    // release writes it all, once. Holds are counted.
    void holdWrites();
    void releaseWrites();
    bool writesHeld() const { return m_holds > 0; }

private:
    CProfileStore() = default;
    friend struct SProfileViewEnd;
    std::unique_ptr<QSettings> makeStore(std::unique_ptr<QSettings> s);
    void endView(QSettings *view);
    std::unique_ptr<QSettings> m_profile;
    std::unique_ptr<QSettings> m_registry;
    int m_holds = 0;
    std::vector<std::unique_ptr<QSettings>> m_keptViews;
    struct SHeldView {
        std::unique_ptr<QSettings> view;
        bool lent = false;
    };
    std::vector<SHeldView> m_heldViews;
    bool m_iniMode = false;
    QString m_iniPath;
};

// Empty when the store can be written and its last write succeeded, else "<file>: <reason>" with
// the system's reason (a full disk, a folder that cannot be written).
QString settingsWriteFailure(const QSettings &s);
// The message shown when settings could not be written: "設定を保存できません
// でした。" and the failure above on the next line.
QString settingsNotSavedMessage(const QString &failure);

// ---- Profile values (section, entry) ----

int getProfileInt(const QString &section, const QString &entry, int fallback);
QString getProfileString(const QString &section, const QString &entry, const QString &fallback = QString());
bool getProfileBinary(const QString &section, const QString &entry, QByteArray &out);
bool writeProfileInt(const QString &section, const QString &entry, int value);
bool writeProfileString(const QString &section, const QString &entry, const QString &value);
bool writeProfileBinary(const QString &section, const QString &entry, const QByteArray &value);
void removeProfileEntry(const QString &section, const QString &entry);
// Writes an integer entry of the profile on a thread of its own, where the
// profile's file is written and flushed to the disk: for a value written
// while a save keeps the disk busy, which the window must not wait for. The
// value shows in the profile once written (the profile's objects of one
// file share their values); writes queued before the stores are switched
// or synced (CProfileStore::sync, at exit) or before a writeProfileInt are
// written first. While the store's writes are held the value is set in the
// profile at once and written with the rest at the release.
void writeProfileIntAside(const QString &section, const QString &entry, int value);
// Waits until every write of writeProfileIntAside is in the profile's file.
void waitForProfileWritesAside();

// ---- Registry keys and typed values ----

// An open key: a group path inside the registry store ("Settings",
// "Settings/CPP"). Windows-style paths ("Software\Kelto\zuno4\Settings")
// are accepted and reduced to the same group.
struct CRegKey {
    QString path;
    bool isOpen() const { return !path.isEmpty(); }
};
QString regKeyPath(const QString &path);
// Opens a key; without create, false when the key holds nothing yet.
bool regOpenKey(const QString &path, CRegKey &key, bool create);
bool regKeyExists(const QString &path);
void regDeleteKey(const QString &path);
// Deletes the key parent/name with every key below it; false when it is
// missing or could not be dropped.
bool deleteRegistryTree(const QString &parent, const QString &name);

// Reads leave out unchanged on failure (missing value or another type).
bool regReadString(const CRegKey &key, const QString &name, QString &out);
bool regReadBinary(const CRegKey &key, const QString &name, QByteArray &out);
bool regReadDword(const CRegKey &key, const QString &name, quint32 &out);
bool regWriteString(const CRegKey &key, const QString &name, const QString &text);
bool regWriteBinary(const CRegKey &key, const QString &name, const QByteArray &data);
bool regWriteDword(const CRegKey &key, const QString &name, quint32 value);
