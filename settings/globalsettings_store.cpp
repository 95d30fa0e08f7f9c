// The settings store: native QSettings or the ini file beside the program.

#include "settings/globalsettings_store.h"

#include "engine/profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

CSettingsStore &CSettingsStore::instance()
{
    static CSettingsStore store;
    return store;
}

void CSettingsStore::chooseAtStartup(const QString &programDir, bool useRegistryOption)
{
    // The folder is set first because both the profile's choice and typeSettingsDir() read
    // m_programDir with its trailing slash.
    setProgramDir(programDir);
    if (CProfileStore::instance().chooseAtStartup(m_programDir, useRegistryOption))
        QDir().mkpath(typeSettingsDir());
}

bool CSettingsStore::iniMode() const
{
    return CProfileStore::instance().iniMode();
}

void CSettingsStore::setProgramDir(const QString &dir)
{
    m_programDir = dir;
    // An empty folder stays empty, which makes typeSettingsDir() a relative path instead of one at
    // the root.
    if (!m_programDir.isEmpty() && !m_programDir.endsWith(u'/'))
        m_programDir += u'/';
}

QString CSettingsStore::typeSettingsDir() const
{
    return m_programDir + QStringLiteral("typeSettings/");
}

QSettings &CSettingsStore::profile() const
{
    return CProfileStore::instance().profile();
}

QSettings &CSettingsStore::registry() const
{
    return CProfileStore::instance().registry();
}

bool storedInt(const QVariant &v, int &out)
{
    if (!v.isValid() || v.isNull())
        return false;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (ok) {
        // Only the low 32 bits are kept, so a number stored as unsigned returns with the same bit
        // pattern: 4294967295 gives -1.
        out = int(uint32_t(quint64(n)));
        return true;
    }
    // Reached when the value as a whole is no integer: "12px" gives 12, while "px" has no leading
    // digit and fails.
    const QString s = v.toString().trimmed();
    qsizetype i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        neg = s[i] == u'-';
        ++i;
    }
    qlonglong val = 0;
    bool any = false;
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) {
        val = val * 10 + (s[i].unicode() - u'0');
        // Capping after each digit keeps val * 10 within 64 bits however long the text is.
        if (val > 0xFFFFFFFFLL)
            val = 0xFFFFFFFFLL;
        any = true;
        ++i;
    }
    if (!any)
        return false;
    out = int(uint32_t(quint64(neg ? -val : val)));
    return true;
}
