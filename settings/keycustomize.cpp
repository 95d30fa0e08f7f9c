// The key customisation dialog's rules (see keycustomize.h).

#include "settings/keycustomize.h"

const QString kAllTargetsOffMessage = QStringLiteral("全てのチェックをOFFにすることはできません。");

const int CKeyCustomizeModel::preferenceOrder[KeyMapCount][KeyMapCount] = {
    {0, 1, 2, 3, 4},
    {1, 0, 3, 2, 4},
    {2, 3, 0, 1, 4},
    {3, 2, 1, 0, 4},
    {4, 0, 2, 1, 3},
};

CKeyCustomizeModel::CKeyCustomizeModel()
{
    maps.nameStandardMaps();
}

void CKeyCustomizeModel::setDisplay(int mode, bool ruledLine)
{
    m_mode = std::clamp(mode, 0, 2);
    m_ruled = m_mode == 2 ? false : ruledLine;
    m_targets[shownMap()] = true;
}

bool CKeyCustomizeModel::setTarget(int map, bool on, QString *message)
{
    if (map < 0 || map >= KeyMapCount)
        return false;
    if (!on) {
        bool other = false;
        for (int i = 0; i < KeyMapCount; ++i)
            other = other || (i != map && m_targets[i]);
        if (!other) {
            if (message)
                *message = kAllTargetsOffMessage;
            m_targets[map] = true;
            return false;
        }
    }
    m_targets[map] = on;
    if (!on && map == shownMap()) {
        for (int next : preferenceOrder[map]) {
            if (m_targets[next]) {
                setDisplay(next / 2, next == 1 || next == 3);
                break;
            }
        }
    }
    return true;
}

quint8 CKeyCustomizeModel::strokeFlags(const SKeyName &key) const
{
    return quint8(m_modifiers | (key.isVirtual() ? FVIRTKEY : 0) | FNOINVERT);
}

quint16 CKeyCustomizeModel::commandOfKey(const SKeyName &key) const
{
    return maps[shownMap()].commandOfKey(strokeFlags(key), key.code);
}

QStringList CKeyCustomizeModel::keysOfSelectedCommand() const
{
    QStringList out;
    if (m_command)
        maps[shownMap()].keyTextsOfCommand(m_command, out);
    return out;
}

bool CKeyCustomizeModel::assign()
{
    if (!canAssign())
        return false;
    for (int i = 0; i < KeyMapCount; ++i) {
        if (m_targets[i])
            maps[i].setBinding(strokeFlags(*m_key), m_key->code, m_command);
    }
    m_modified = true;
    return true;
}

bool CKeyCustomizeModel::remove()
{
    if (!m_key)
        return false;
    for (int i = 0; i < KeyMapCount; ++i) {
        if (m_targets[i])
            maps[i].removeBinding(strokeFlags(*m_key), m_key->code);
    }
    m_modified = true;
    return true;
}

void CKeyCustomizeModel::reset(bool unixViLayout)
{
    maps.resetKeyMapsToDefault(unixViLayout);
    m_command = 0;
    m_modified = true;
}
