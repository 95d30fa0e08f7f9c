#pragma once
// Where settings live. The profile and the registry stores themselves are the
// application profile's (engine/profile.h): the global settings go to the
// profile section "Settings", the type settings to the registry group
// "Settings/<type>". This adds the program folder and the ini mode's
// per-type files in the folder "typeSettings" beside the program.

#include <QSettings>
#include <QString>
#include <QVariant>

class CSettingsStore {
public:
    static CSettingsStore &instance();

    // Chooses the storage (ini mode when "zuno.ini" lies in the program folder
    // and the option "useRegistory" was not given) and, in ini mode, creates
    // the "typeSettings" folder.
    void chooseAtStartup(const QString &programDir, bool useRegistryOption);

    bool iniMode() const;
    // Program folder with its trailing '/'.
    void setProgramDir(const QString &dir);
    QString programDir() const { return m_programDir; }
    // programDir + "typeSettings/".
    QString typeSettingsDir() const;

    QSettings &profile() const;
    QSettings &registry() const;

private:
    QString m_programDir;
};

// Integer from a stored value: numbers as they are, texts by their leading
// number; false when the value is absent or holds no number at all.
bool storedInt(const QVariant &v, int &out);
