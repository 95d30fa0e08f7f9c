#pragma once
// Where settings live: QSettings in its native format under "Kelto"/"zuno4",
// or the ini file "zuno.ini" beside the executable. In ini mode each file type
// keeps its own text file in the folder "typeSettings" of the program folder.

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

class CSettingsStore {
public:
    CSettingsStore();

    // The store the application chose at start-up (native until told otherwise).
    static CSettingsStore &instance();

    void useNative(const QString &organization = QStringLiteral("Kelto"),
                   const QString &application = QStringLiteral("zuno4"));
    void useIni(const QString &iniPath);
    // Ini mode when "zuno.ini" lies in the program folder and the option
    // "useRegistory" was not given; creates the "typeSettings" folder then.
    void chooseAtStartup(const QString &programDir, bool useRegistryOption);

    bool iniMode() const { return m_ini; }
    QString iniPath() const { return m_iniPath; }
    // Program folder with its trailing '/'.
    void setProgramDir(const QString &dir);
    QString programDir() const { return m_programDir; }
    // programDir + "typeSettings/".
    QString typeSettingsDir() const;

    // A QSettings on the whole store; the caller positions it with beginGroup.
    std::unique_ptr<QSettings> open() const;

    // Values of one group ("Settings", "Settings/CPP", ...).
    bool contains(const QString &group, const QString &name) const;
    QVariant value(const QString &group, const QString &name) const;
    int readInt(const QString &group, const QString &name, int fallback) const;
    QString readString(const QString &group, const QString &name, const QString &fallback) const;
    void writeInt(const QString &group, const QString &name, int value);
    void writeString(const QString &group, const QString &name, const QString &text);
    void removeGroup(const QString &group);
    bool hasGroup(const QString &group) const;

private:
    bool m_ini = false;
    QString m_iniPath;
    QString m_org = QStringLiteral("Kelto");
    QString m_app = QStringLiteral("zuno4");
    QString m_programDir;
};

// Integer from a stored value: numbers as they are, texts by their leading
// number; false when the value is absent or holds no number at all.
bool storedInt(const QVariant &v, int &out);
