// The file-type manager's rules (see typemanager.h).

#include "settings/typemanager.h"

#include "settings/typename.h"
#include "settings/typesettingsmgr.h"

CTypeManagerRules::CTypeManagerRules(CTypeSettingsMgr &mgr) : m_mgr(mgr) {}

// The map yields a type once per extension, so duplicates are dropped before sorting; the first
// spelling met is the one kept.
QStringList CTypeManagerRules::typeNames() const
{
    QStringList all, names;
    m_mgr.collectTypeNames(all);
    // One entry per name, case ignored ("Default" and a mapped "DEFAULT").
    for (const QString &n : all) {
        if (!names.contains(n, Qt::CaseInsensitive))
            names.append(n);
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

QStringList CTypeManagerRules::aliasesOf(const QString &typeName) const
{
    QStringList out;
    for (const auto &[ext, type] : m_mgr.typeMap) {
        if (type.compare(typeName, Qt::CaseInsensitive) == 0)
            out.append(ext);
    }
    out.sort(Qt::CaseInsensitive);
    return out;
}

// Keys of the map are lower case, so the extension is lowered before the look-up, as in addAlias
// and removeAlias.
QString CTypeManagerRules::typeOfAlias(const QString &ext) const
{
    const auto it = m_mgr.typeMap.find(ext.toLower());
    return it == m_mgr.typeMap.end() ? QString() : it->second;
}

// An empty extension gets no message here, so an empty result alone does not prove that there is
// something to register.
QString CTypeManagerRules::checkRegister(const QString &ext) const
{
    const QString name = ext.toLower();
    if (name.isEmpty())
        return QString();
    QString msg;
    if (!isSafeTypeName(name, &msg))
        return msg;
    if (m_mgr.hasTypeName(name) || typeNames().contains(name, Qt::CaseInsensitive))
        return QStringLiteral("タイプ %1 は既に登録されています。").arg(name);
    return QString();
}

// The mapping has to exist before typeSettingsForExt is asked, since the settings are looked up
// through the extension. The result is read back from the map, so it shows what was really
// registered.
QString CTypeManagerRules::registerType(const QString &ext)
{
    const QString name = ext.toLower();
    m_mgr.mapExtensions(name, name);
    CTypeSettings *ts = m_mgr.typeSettingsForExt(name);
    if (ts)
        ts->save();
    return typeOfAlias(name);
}

QString CTypeManagerRules::checkAlias(const QString &ext) const
{
    if (typeNames().contains(ext, Qt::CaseInsensitive))
        return QStringLiteral("指定拡張子はタイプ登録されています．");
    return QString();
}

void CTypeManagerRules::addAlias(const QString &ext, const QString &typeName)
{
    const QString key = ext.toLower();
    // The old entry goes first, so setExtType meets no earlier mapping of this extension.
    m_mgr.typeMap.erase(key);
    m_mgr.setExtType(key, typeName);
}

void CTypeManagerRules::removeAlias(const QString &ext)
{
    m_mgr.typeMap.erase(ext.toLower());
}

QString CTypeManagerRules::checkDeleteType(const QString &typeName) const
{
    if (typeName.compare(QStringLiteral("Default"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Default タイプは削除できません。");
    // typeInUse is optional; while it is unset, no type counts as being in use.
    if (typeInUse && typeInUse(typeName))
        return QStringLiteral("タイプ %1 は使用中ですので、削除できません。").arg(typeName);
    return QString();
}

void CTypeManagerRules::deleteType(const QString &typeName)
{
    m_mgr.removeType(typeName);
}

QString CTypeManagerRules::typeText(const QString &typeName)
{
    CTypeSettings *ts = m_mgr.typeSettings(typeName);
    QString text;
    if (ts)
        ts->toText(text);
    return text;
}

// The target is saved only after fromText accepted the text; an unknown type and a refused text
// both give false.
bool CTypeManagerRules::pasteText(const QString &typeName, const QString &text)
{
    CTypeSettings *ts = m_mgr.typeSettings(typeName);
    if (!ts || !ts->fromText(text))
        return false;
    ts->save();
    return true;
}

QString typeMapPrompt(const QString &ext)
{
    return QStringLiteral("拡張子 '%1' の設定ﾀｲﾌﾟ名を選択・入力してください。")
        .arg(ext.isEmpty() ? QStringLiteral(".") : ext);
}
