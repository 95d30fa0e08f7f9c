// The settings store: native QSettings or the ini file beside the program.

#include "settings/globalsettings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

CSettingsStore::CSettingsStore() = default;

CSettingsStore &CSettingsStore::instance()
{
    static CSettingsStore store;
    return store;
}

void CSettingsStore::useNative(const QString &organization, const QString &application)
{
    m_ini = false;
    m_iniPath.clear();
    m_org = organization;
    m_app = application;
}

void CSettingsStore::useIni(const QString &iniPath)
{
    m_ini = true;
    m_iniPath = iniPath;
}

void CSettingsStore::chooseAtStartup(const QString &programDir, bool useRegistryOption)
{
    setProgramDir(programDir);
    const QString ini = m_programDir + QStringLiteral("zuno.ini");
    if (!useRegistryOption && QFileInfo::exists(ini)) {
        useIni(ini);
        QDir().mkpath(typeSettingsDir());
    } else {
        useNative();
    }
}

void CSettingsStore::setProgramDir(const QString &dir)
{
    m_programDir = dir;
    if (!m_programDir.isEmpty() && !m_programDir.endsWith(u'/'))
        m_programDir += u'/';
}

QString CSettingsStore::typeSettingsDir() const
{
    return m_programDir + QStringLiteral("typeSettings/");
}

std::unique_ptr<QSettings> CSettingsStore::open() const
{
    if (m_ini)
        return std::make_unique<QSettings>(m_iniPath, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, m_org, m_app);
}

bool CSettingsStore::contains(const QString &group, const QString &name) const
{
    auto s = open();
    s->beginGroup(group);
    return s->contains(name);
}

QVariant CSettingsStore::value(const QString &group, const QString &name) const
{
    auto s = open();
    s->beginGroup(group);
    return s->value(name);
}

bool storedInt(const QVariant &v, int &out)
{
    if (!v.isValid() || v.isNull())
        return false;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (ok) {
        out = int(uint32_t(quint64(n)));
        return true;
    }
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

int CSettingsStore::readInt(const QString &group, const QString &name, int fallback) const
{
    int v = fallback;
    if (!storedInt(value(group, name), v))
        return fallback;
    return v;
}

QString CSettingsStore::readString(const QString &group, const QString &name, const QString &fallback) const
{
    const QVariant v = value(group, name);
    if (!v.isValid())
        return fallback;
    return v.toString();
}

void CSettingsStore::writeInt(const QString &group, const QString &name, int v)
{
    auto s = open();
    s->beginGroup(group);
    s->setValue(name, v);
}

void CSettingsStore::writeString(const QString &group, const QString &name, const QString &text)
{
    auto s = open();
    s->beginGroup(group);
    s->setValue(name, text);
}

void CSettingsStore::removeGroup(const QString &group)
{
    auto s = open();
    s->remove(group);
}

bool CSettingsStore::hasGroup(const QString &group) const
{
    auto s = open();
    s->beginGroup(group);
    return !s->childKeys().isEmpty() || !s->childGroups().isEmpty();
}
