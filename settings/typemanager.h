#pragma once
// The rules of the file-type manager without its window: the registered
// types and the extensions mapped to them (aliases), registering a type from
// an extension, moving an extension between types, deleting types and
// aliases, and copying a type's settings as text. Each check returns the
// message that refuses an action, or an empty text.

#include <QString>
#include <QStringList>

#include <functional>

class CTypeSettingsMgr;
class CTypeSettings;

class CTypeManagerRules {
public:
    explicit CTypeManagerRules(CTypeSettingsMgr &mgr);

    // Whether an open document uses a type (case ignored); set by the caller.
    std::function<bool(const QString &typeName)> typeInUse;

    // The type names (every type of the type map, "Default" and "OUTPUT"),
    // sorted; the extensions mapped to one type, sorted.
    QStringList typeNames() const;
    QStringList aliasesOf(const QString &typeName) const;
    // The type an extension maps to (empty: none).
    QString typeOfAlias(const QString &ext) const;

    // Registering a type named after an extension.
    QString checkRegister(const QString &ext) const;
    // Maps the extension (lower case) to a type of its name and saves the
    // type's settings; returns the type's name.
    QString registerType(const QString &ext);

    QString checkAlias(const QString &ext) const;
    // Maps the extension to the type (moving it from another type).
    void addAlias(const QString &ext, const QString &typeName);
    void removeAlias(const QString &ext);

    QString checkDeleteType(const QString &typeName) const;
    void deleteType(const QString &typeName);

    // The clipboard form of a type's settings, and reading it into another
    // type (saved); false when the text was refused.
    QString typeText(const QString &typeName);
    bool pasteText(const QString &typeName, const QString &text);

private:
    CTypeSettingsMgr &m_mgr;
};

// "拡張子 '%s' の設定ﾀｲﾌﾟ名を選択・入力してください。" for an extension ("." when empty).
QString typeMapPrompt(const QString &ext);
